// Prints the table of targets as JSON, for the page's build to embed: each
// target's name, its label, its extractor's file, whether names in its
// archives must be DOS names and whether the archive must be named NAME.EXE,
// and where in the native build folder DIR its extractor is, or "".
//   node targets_json.js DIR
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/json_writer.h"
#include "mapped_file.h"
#include "pack/error.h"
#include "pack/targets.h"

namespace {

// As korval finds an extractor beside itself: its own file, or for a Linux
// target the build machine's own molv, when it is one for that target.
std::string extractorIn(const pack::Target& t, const std::string& dir) {
    const std::string own = dir + "/" + t.extractor, molv = dir + "/molv";
    if (access(own.c_str(), R_OK) == 0) return own;
    if (t.format != pack::ExecutableFormat::elf) return "";
    try {
        web::MappedFile file(molv);
        if (pack::isProgramFor(t, pack::Bytes(file.data(), file.data() + file.size()))) return molv;
    } catch (const pack::Error&) {}
    return "";
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    cli::JsonWriter json;
    json.open('[');
    for (const pack::Target& t : pack::targets()) {
        json.open('{').key("name").str(t.name).key("label").str(t.label);
        json.key("file").str(t.extractor).key("found").str(extractorIn(t, dir));
        json.key("dosNames").raw(t.dosNames ? "true" : "false");
        json.key("exeName").raw(t.exeName ? "true" : "false").close('}');
    }
    std::puts(json.close(']').done());
}
