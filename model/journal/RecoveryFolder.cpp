/*
 * Works out where recovery journals are kept, creates that folder with its missing parents, and
 * hands it out as an open descriptor. Ownership and mode are read from the descriptor itself, so
 * they hold for the very folder the caller goes on to use. A folder that fails a check ends in a
 * CannotCreate exception, while the journal check just answers false.
 */
#include "model/journal/RecoveryFolder.h"

#include "model/core/Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemoor {
namespace {

[[noreturn]] void Refuse(const std::string& folder, const std::string& reason) {
    throw Exception(ErrorKind::CannotCreate, folder + ": " + reason);
}

// Makes the folder at path with mode 0700 whatever the umask; false when it was there already.
bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0) {
        // EEXIST also covers a file or a symbolic link at path; for the last folder, the open in
        // OpenRecoveryFolder finds that out.
        if (errno == EEXIST)
            return false;
        Refuse(path, std::string("cannot create the folder: ") + SystemReason(errno));
    }
    const Descriptor made(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (made.Get() >= 0 && ::fstat(made.Get(), &st) == 0 && st.st_uid == ::geteuid())
        ::fchmod(made.Get(), 0700);
    return true;
}

} // namespace

std::string RecoveryFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    // A relative XDG_STATE_HOME is ignored, as an unset one is.
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/state";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/tidemoor/recovery";
}

Descriptor OpenRecoveryFolder(const std::string& folder) {
    // The search starts at 1 to skip the root's slash: "/a/b/c" makes "/a", then "/a/b", and the
    // call after the loop makes the whole path. Parents already there keep their mode.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        MakeFolder(folder.substr(0, slash));
    MakeFolder(folder);
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        // Kept because the lstat calls below may overwrite errno.
        const int error = errno;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            Refuse(folder, "it is a symbolic link");
        if (::lstat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            Refuse(folder, "it is not a folder");
        Refuse(folder, SystemReason(error));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        Refuse(folder, SystemReason(errno));
    if (st.st_uid != ::geteuid())
        Refuse(folder, "it belongs to another user");
    // Only the permission bits count here, so an inherited setgid bit does not refuse the folder;
    // IsOwnJournal compares the special bits too.
    if ((st.st_mode & 0777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 0777));
        Refuse(folder, std::string("its mode is ") + mode + ", not 0700");
    }
    return fd;
}

bool IsOwnJournal(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == 0600;
}

Descriptor SameFolder(int folder) {
    // The duplicate is closed independently of the original, and is not inherited across exec.
    return Descriptor(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
}

} // namespace tidemoor
