#include "pack/temp_file.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pack/error.h"

namespace pack {

namespace {

const char tempMark[] = ".korval-";
const char tempPattern[] = "XXXXXX"; // as mkstemp fills it in

// Signals that end a program by default and can be caught. The handler
// removes the file and lets the signal end korval as it would have.
const int endingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM, SIGUSR1,
                             SIGUSR2, SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGABRT};
const size_t signalCount = sizeof endingSignals / sizeof endingSignals[0];
struct sigaction previous[signalCount];
bool installed[signalCount];

// Read by the handler, on whatever thread the signal finds: the path is
// complete before the flag says so.
char pendingPath[PATH_MAX + 1];
std::atomic<bool> pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void removePendingFile(int sig) {
    if (pending.load()) unlink(pendingPath);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigaction(sig, &dfl, nullptr);
    raise(sig); // delivered once this handler returns
}

void installHandlers() {
    struct sigaction sa = {};
    sa.sa_handler = removePendingFile;
    sigfillset(&sa.sa_mask);
    for (size_t i = 0; i < signalCount; i++) {
        struct sigaction old;
        installed[i] = sigaction(endingSignals[i], nullptr, &old) == 0 &&
                       !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL &&
                       sigaction(endingSignals[i], &sa, &previous[i]) == 0;
    }
}

void restoreHandlers() {
    for (size_t i = 0; i < signalCount; i++)
        if (installed[i]) sigaction(endingSignals[i], &previous[i], nullptr);
}

// The umask, which /proc tells without changing it. Without /proc it is set
// and set back, which no thread of korval's can see: none has started yet.
mode_t currentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return mode_t(mask);
    }
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

TempFile::TempFile(const std::string& target) : target_(target) {
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = realpath(target.c_str(), nullptr);
        if (real == nullptr)
            throw Error(target + ": a symbolic link that leads to no file (" +
                        std::strerror(errno) + "); not written");
        target_ = real;
        std::free(real);
    }
    replaces_ = stat(target_.c_str(), &old_) == 0 && S_ISREG(old_.st_mode);
    if (!replaces_) newMode_ = 0777 & ~currentUmask();
    size_t slash = target_.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    path_ = dir + "." + base + tempMark + tempPattern;
    if (path_.size() > PATH_MAX) throw Error(target + ": the path is too long");
    // Held back from before the file exists until the handler knows its
    // name, so that no moment leaves it behind. Other threads would take
    // them meanwhile: the file is made before any are started.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (int sig : endingSignals) sigaddset(&ending, sig);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    installHandlers();
    fd_.reset(mkstemp(path_.data()));
    const int error = errno;
    if (fd_.isOpen()) {
        std::memcpy(pendingPath, path_.c_str(), path_.size() + 1);
        pending.store(true);
    } else {
        restoreHandlers();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    if (!fd_.isOpen()) throw Error(systemError("cannot create a file beside " + target));
}

TempFile::~TempFile() {
    fd_.reset();
    if (!committed_) unlink(path_.c_str());
    pending.store(false);
    restoreHandlers();
}

void TempFile::takeOldMode() {
    mode_t mode;
    if (!replaces_) {
        mode = newMode_;
    } else {
        // The owner only root may give; the group, one the user is in.
        if (fchown(fd_.get(), old_.st_uid, old_.st_gid) != 0) {
            int groupOnly = fchown(fd_.get(), uid_t(-1), old_.st_gid);
            (void)groupOnly; // what did not take shows below
        }
        struct stat now;
        if (fstat(fd_.get(), &now) != 0) throw Error(systemError(target_));
        // A set-user or set-group bit only with the owner or group it was
        // set for.
        mode = old_.st_mode & 07777;
        if (now.st_uid != old_.st_uid) mode &= ~mode_t(S_ISUID);
        if (now.st_gid != old_.st_gid) mode &= ~mode_t(S_ISGID);
    }
    if (fchmod(fd_.get(), mode) != 0) throw Error(systemError(target_));
}

void TempFile::commit() {
    takeOldMode();
    if (!fd_.close()) throw Error(systemError(target_));
    if (rename(path_.c_str(), target_.c_str()) != 0) throw Error(systemError(target_));
    pending.store(false);
    committed_ = true;
}

bool isTempFileName(const std::string& name) {
    const size_t mark = sizeof tempMark - 1, rest = sizeof tempPattern - 1;
    if (name.size() < 1 + 1 + mark + rest || name[0] != '.') return false;
    if (name.compare(name.size() - rest - mark, mark, tempMark) != 0) return false;
    for (size_t i = name.size() - rest; i < name.size(); i++) {
        char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

} // namespace pack
