#include "model/files/ReplaceFile.h"

#include "model/core/Exceptions.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tidemoor {

int FileCalls::Sync(int fd, const std::string&) {
    return ::fsync(fd);
}

int FileCalls::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}

int FileCalls::ChangeOwner(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

namespace {

FileCalls systemCalls;
FileCalls* calls = &systemCalls;

[[noreturn]] void CannotCreate(const std::string& path) {
    throw Exception(ErrorKind::CannotCreate, "Cannot create file " + path);
}
[[noreturn]] void WriteError() {
    throw Exception(ErrorKind::WriteError, "Stream write error");
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // False when closing reports an error (a delayed write error shows up here).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// Writes the pieces at the descriptor's position; written counts the bytes that went out.
// progress, when given, follows them (maximum 100).
bool WriteAll(int fd, std::span<const ByteSpan> pieces, Progress* progress,
              std::uint64_t& written) {
    written = 0;
    std::vector<iovec> iov;
    iov.reserve(pieces.size());
    std::uint64_t total = 0;
    for (const ByteSpan& p : pieces)
        if (!p.empty()) {
            iov.push_back({const_cast<std::uint8_t*>(p.data()), p.size()});
            total += p.size();
        }
    if (progress) {
        progress->SetMaximum(100);
        progress->SetPosition(0);
    }
    std::size_t first = 0;
    while (first < iov.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd, iov.data() + first, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        written += std::uint64_t(n);
        if (progress)
            progress->SetPosition(static_cast<int>(written * 100 / total));
        // Step over what went out; a short write leaves the rest of a piece for the next round.
        auto left = std::size_t(n);
        while (first < iov.size() && left >= iov[first].iov_len)
            left -= iov[first++].iov_len;
        if (left > 0) {
            iov[first].iov_base = static_cast<std::uint8_t*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
    return true;
}

bool WriteAll(int fd, std::span<const ByteSpan> pieces, Progress* progress) {
    std::uint64_t written = 0;
    return WriteAll(fd, pieces, progress, written);
}

// Copies the first n bytes of from to the same offsets of to.
bool CopyBytes(int from, int to, std::uint64_t n) {
    std::vector<std::uint8_t> buffer(std::size_t(1) << 16);
    for (std::uint64_t at = 0; at < n;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), n - at));
        const ssize_t got = ::pread(from, buffer.data(), want, off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.data() + done, std::size_t(got - done),
                                         off_t(at + std::uint64_t(done)));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
        at += std::uint64_t(got);
    }
    return true;
}

std::string FolderOf(const std::string& target) {
    const std::size_t slash = target.find_last_of('/');
    return slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
}

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    return folder.back() == '/' ? folder : folder + "/";
}

// A new file in folder under a short name of its own, whatever the target's name: a target name
// near the folder's limit must not make the temporary name too long. Returns -1 with errno set
// when none can be made.
int CreateBeside(const std::string& folder, const char* suffix, mode_t mode, std::string& made) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = folder + ".tidemoor-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter++) + suffix;
        const int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// After a rename the folder holds the new name; syncing it makes the name last. The file is in
// place by then, so a failure here is not the export's.
void SyncFolder(const std::string& folder) {
    const std::string name = folder.empty() ? "." : folder;
    Descriptor fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        (void)calls->Sync(fd.Get(), name);
}

// A device is written as it stands; a pipe or a socket would wait for a reader and is refused.
void WriteToDevice(const std::string& path, const std::string& target,
                   std::span<const ByteSpan> bytes, Progress* progress) {
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || S_ISFIFO(st.st_mode) ||
        S_ISSOCK(st.st_mode) || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ||
        ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
        CannotCreate(path);
    const bool written = WriteAll(fd.Get(), bytes, progress);
    if (!fd.Close() || !written)
        WriteError();
}

// Writes a new file, or replaces old, by a synced temporary file renamed over the target.
// Returns false, having changed nothing, when old's owner, group or mode cannot be given to a
// new file or the folder takes no new file while old exists.
bool ReplaceByRename(const std::string& path, const std::string& target, const struct stat* old,
                     std::span<const ByteSpan> bytes, Progress* progress) {
    const std::string folder = FolderOf(target);
    std::string temp;
    // New files get 0666 less the umask; a replacement stays private until it has its mode.
    Descriptor fd(CreateBeside(folder, ".tmp", old != nullptr ? 0600 : 0666, temp));
    if (fd.Get() < 0) {
        if (old != nullptr)
            return false;
        CannotCreate(path);
    }
    if (old != nullptr) {
        const mode_t mode = old->st_mode & 07777;
        struct stat made {};
        // The owner first: changing it clears the set-id bits that the mode then restores.
        bool kept = ::fstat(fd.Get(), &made) == 0;
        if (kept && (made.st_uid != old->st_uid || made.st_gid != old->st_gid))
            kept = calls->ChangeOwner(fd.Get(), old->st_uid, old->st_gid) == 0;
        kept = kept && ::fchmod(fd.Get(), mode) == 0 && ::fstat(fd.Get(), &made) == 0 &&
               made.st_uid == old->st_uid && made.st_gid == old->st_gid &&
               (made.st_mode & 07777) == mode;
        if (!kept) {
            fd.Close();
            ::unlink(temp.c_str());
            return false;
        }
    }
    const bool written = WriteAll(fd.Get(), bytes, progress) && calls->Sync(fd.Get(), temp) == 0;
    if (!fd.Close() || !written) {
        ::unlink(temp.c_str());
        WriteError();
    }
    if (calls->Rename(temp, target) != 0) {
        ::unlink(temp.c_str());
        CannotCreate(path);
    }
    SyncFolder(folder);
    return true;
}

// Writes over the regular file target itself, keeping its inode (owner, group, mode, other hard
// links). Its old bytes are first copied and synced beside it, or in the temporary folder; any
// failure puts them back, and the copy stays on disk until the file is whole again.
void WriteInPlace(const std::string& path, const std::string& target,
                  std::span<const ByteSpan> bytes, Progress* progress) {
    Descriptor fd(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        CannotCreate(path);
    const auto oldSize = std::uint64_t(st.st_size);

    std::string copy;
    int savedFd = CreateBeside(FolderOf(target), ".old", 0600, copy);
    if (savedFd < 0)
        savedFd = CreateBeside(TempFolder(), ".old", 0600, copy);
    Descriptor saved(savedFd);
    if (saved.Get() < 0)
        CannotCreate(path);
    if (!CopyBytes(fd.Get(), saved.Get(), oldSize) || calls->Sync(saved.Get(), copy) != 0) {
        saved.Close();
        ::unlink(copy.c_str());
        WriteError();
    }

    std::uint64_t reached = 0;
    std::uint64_t total = 0;
    for (const ByteSpan& p : bytes)
        total += p.size();
    const bool written = WriteAll(fd.Get(), bytes, progress, reached) &&
                         ::ftruncate(fd.Get(), off_t(total)) == 0 &&
                         calls->Sync(fd.Get(), target) == 0;
    if (!written) {
        // Only the bytes before reached were changed: putting those back stays within any limit
        // the failed write ran into.
        const bool restored = CopyBytes(saved.Get(), fd.Get(), std::min(reached, oldSize)) &&
                              ::ftruncate(fd.Get(), off_t(oldSize)) == 0 &&
                              calls->Sync(fd.Get(), target) == 0;
        if (restored)
            ::unlink(copy.c_str());
        WriteError();
    }
    if (!fd.Close())
        WriteError(); // the copy stays: the file may not hold what was written
    ::unlink(copy.c_str());
}

std::string ResolveLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path; // a dangling link: the rename then replaces the link itself
    std::string resolved(real);
    std::free(real);
    return resolved;
}

} // namespace

void SetFileCallsForTesting(FileCalls* replacement) {
    calls = replacement != nullptr ? replacement : &systemCalls;
}

void ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    const ByteSpan whole[] = {bytes};
    ReplaceFile(path, whole);
}

void ReplaceFile(const std::string& path, std::span<const ByteSpan> bytes, Progress* progress) {
    // Every way of writing below ends in WriteAll, which reports to progress.
    if (path.empty())
        CannotCreate(path);
    const std::string target = ResolveLink(path);

    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        ReplaceByRename(path, target, nullptr, bytes, progress);
        return;
    }
    if (S_ISDIR(st.st_mode))
        CannotCreate(path);
    if (!S_ISREG(st.st_mode))
        return WriteToDevice(path, target, bytes, progress);
    // Renaming would replace a file we may not write: refuse as opening it would.
    if (::access(target.c_str(), W_OK) != 0)
        CannotCreate(path);
    // Another hard link must see the new bytes, so the inode itself is written.
    if (st.st_nlink > 1 || !ReplaceByRename(path, target, &st, bytes, progress))
        WriteInPlace(path, target, bytes, progress);
}

} // namespace tidemoor
