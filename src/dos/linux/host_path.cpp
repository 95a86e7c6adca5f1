#include "dos/linux/host_path.h"

#include "dos/common/name_match.h"
#include "dos/common/path_parts.h"
#include "dos/linux/system.h"

using namespace dos::common;

namespace dos::linuxhost {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Copies the first name of the directory `dir` that answers to `name`.
bool findAnswering(const char* dir, const char* name, char* found) {
    int fd = sys::openDirectory(sys::workingDirectory, dir, true, false);
    if (fd < 0) return false;
    sys::Listing listing;
    bool got = false;
    if (sys::startListing(listing, fd) == 0) {
        while (const char* e = sys::nextName(listing)) {
            if (!answersTo(e, name)) continue;
            for (size_t i = 0;; i++)
                if ((found[i] = e[i]) == 0) break;
            got = true;
            break;
        }
        sys::endListing(listing);
    }
    sys::close(fd);
    return got;
}

} // namespace

bool hostPath(const char* dosPath, char* out, size_t room) {
    const char* p = dosPath;
    if (isLetter(p[0]) && p[1] == ':') p += 2;
    size_t n = 0;
    if (isSeparator(*p)) out[n++] = '/';
    out[n] = 0;
    bool matching = true;
    while (*p != 0) {
        if (isSeparator(*p)) {
            p++;
            continue;
        }
        // The component goes behind a separator unless it is the first one.
        size_t dirEnd = n;
        if (n != 0 && out[n - 1] != '/') {
            if (n + 1 >= room) return false;
            out[n++] = '/';
        }
        size_t start = n;
        for (; *p != 0 && !isSeparator(*p); p++) {
            if (n + 1 >= room) return false;
            out[n++] = *p;
        }
        out[n] = 0;
        sys::Status st;
        if (!matching || sys::statusAt(sys::workingDirectory, out, false, &st) == 0) continue;
        // Its own directory, as far as the path is formed, is listed. An
        // answering name is as long as the component.
        char name[hostPathRoom], found[hostPathRoom];
        for (size_t i = start; i <= n; i++) name[i - start] = out[i];
        char saved = out[dirEnd];
        out[dirEnd] = 0;
        matching = findAnswering(dirEnd == 0 ? "." : out, name, found);
        out[dirEnd] = saved;
        for (size_t i = start; i < n; i++) out[i] = (matching ? found : name)[i - start];
    }
    if (n == 0 && dosPath[0] != 0) {
        out[n++] = '.';
        out[n] = 0;
    }
    return true;
}

} // namespace dos::linuxhost
