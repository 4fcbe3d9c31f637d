#include "model/files/LockedFile.h"

#include "model/files/Descriptor.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tidemoor {
namespace {

constexpr char kPrefix[] = ".tidemoor-";

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether path (relative to dirfd) still names the file open at fd.
bool StillNamed(int dirfd, const char* path, int fd) {
    struct stat named {
    }, open{};
    return ::fstatat(dirfd, path, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           SameFile(named, open);
}

} // namespace

bool LockWithinAMoment(int fd) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    return folder.back() == '/' ? folder : folder + "/";
}

bool IsOwnName(const std::string& name, const std::string& suffix) {
    const std::size_t prefix = sizeof kPrefix - 1;
    return name.size() > prefix + suffix.size() && name.compare(0, prefix, kPrefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int CreateLockedAt(int dirfd, const std::string& name, mode_t mode) {
    Descriptor fd(
        ::openat(dirfd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.Get() < 0)
        return -1;
    // Between the open and the lock a tidying run may have taken the new file for a left one and
    // removed it; the name is then given up. Another user who opened it meanwhile may hold its
    // lock for any length of time: the file is then given up too. Where the file system has no
    // locks, none can be taken by a tidying run either.
    if (!LockWithinAMoment(fd.Get())) {
        if (StillNamed(dirfd, name.c_str(), fd.Get()))
            ::unlinkat(dirfd, name.c_str(), 0);
        errno = EWOULDBLOCK;
        return -1;
    }
    if (!StillNamed(dirfd, name.c_str(), fd.Get())) {
        errno = EEXIST;
        return -1;
    }
    return fd.Release();
}

// A name of its own whatever the target's name: a target name near the folder's limit must not
// make the name too long.
int CreateLocked(int dirfd, const std::string& suffix, mode_t mode, std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = kPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + suffix;
        const int fd = CreateLockedAt(dirfd, name, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int OpenAbandoned(int dirfd, const std::string& name, int flags) {
    Descriptor fd(
        ::openat(dirfd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || !StillNamed(dirfd, name.c_str(), fd.Get()))
        return -1;
    return fd.Release();
}

} // namespace tidemoor
