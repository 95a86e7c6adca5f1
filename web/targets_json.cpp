// Prints the table of targets as JSON, for the page's build to embed: each
// target's name, its label, its extractor's file, whether names in its
// archives must be DOS names and whether the archive must be named NAME.EXE.
#include <cstdio>

#include "cli/json_writer.h"

namespace {

// Until the shared table of targets is in: the two that are built today.
struct Target {
    const char* name;
    const char* label;
    const char* file;
    bool dosNames, exeName;
};
const Target table[] = {
    {"linux-x86_64", "Linux x86-64", "molv", false, false},
    {"dos", "MS-DOS", "MOLV.EXE", true, true},
};

} // namespace

int main() {
    cli::JsonWriter json;
    json.open('[');
    for (const Target& t : table) {
        json.open('{').key("name").str(t.name).key("label").str(t.label).key("file").str(t.file);
        json.key("dosNames").raw(t.dosNames ? "true" : "false");
        json.key("exeName").raw(t.exeName ? "true" : "false").close('}');
    }
    std::puts(json.close(']').done());
}
