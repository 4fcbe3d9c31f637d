/*
 * Writes the new content to a temporary file beside the target and renames it over the target, so
 * a failed write leaves the old content in place. Links are resolved first; then what stands at
 * the target picks the route: a folder is refused, a device or pipe is written directly, and a
 * regular or new file takes the temporary one.
 */
#include "model/ReplaceFile.h"

#include "model/Exceptions.h"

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

namespace {

[[noreturn]] void CannotCreate(const std::string& path) {
    throw Exception(ErrorKind::CannotCreate, "Cannot create file " + path);
}
[[noreturn]] void WriteError() {
    throw Exception(ErrorKind::WriteError, "Stream write error");
}

bool WriteAll(int fd, std::span<const ByteSpan> pieces) {
    std::vector<iovec> iov;
    iov.reserve(pieces.size());
    // Empty pieces are left out, so each call asks for at least one byte and a zero return means
    // no progress.
    for (const ByteSpan& p : pieces)
        if (!p.empty())
            iov.push_back({const_cast<std::uint8_t*>(p.data()), p.size()});
    std::size_t first = 0;
    while (first < iov.size()) {
        // writev refuses more than IOV_MAX entries, so a longer list goes out in several rounds.
        const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd, iov.data() + first, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        // Step over what went out; a short write leaves the rest of a piece for the next round.
        auto left = std::size_t(n);
        // With pieces of 10 and 20 bytes and n = 15, the first is passed, left drops to 5, and the
        // second resumes 5 bytes in with 15 to go.
        while (first < iov.size() && left >= iov[first].iov_len)
            left -= iov[first++].iov_len;
        if (left > 0) {
            iov[first].iov_base = static_cast<std::uint8_t*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
    return true;
}

// A device or pipe cannot be replaced by renaming: it is written as it stands.
void WriteInPlace(const std::string& path, const std::string& target,
                  std::span<const ByteSpan> bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        CannotCreate(path);
    const bool written = WriteAll(fd, bytes);
    // close comes first in the test so that the descriptor is released even after a failed write.
    if (::close(fd) != 0 || !written)
        WriteError();
}

// Without this, renaming over a link would replace the link and leave the file it points to
// unchanged.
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

void ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    const ByteSpan whole[] = {bytes};
    ReplaceFile(path, whole);
}

void ReplaceFile(const std::string& path, std::span<const ByteSpan> bytes) {
    if (path.empty())
        CannotCreate(path);
    const std::string target = ResolveLink(path);

    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            CannotCreate(path);
        if (!S_ISREG(st.st_mode))
            return WriteInPlace(path, target, bytes);
        // Renaming would replace a file we may not write: refuse as opening it would.
        if (::access(target.c_str(), W_OK) != 0)
            CannotCreate(path);
    }

    // The folder keeps its slash: "a/b.bmp" splits into "a/" and "b.bmp". The temporary file must
    // share it because rename cannot cross file systems.
    const std::size_t slash = target.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const mode_t mode = exists ? (st.st_mode & 07777) : 0666; // new files: 0666 less the umask

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "." + name + ".tidemoor-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter++);
        // O_EXCL refuses a name already in use, and the counter gives the next attempt another.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        CannotCreate(path);
    // open applies the umask, so the old mode is set again: 0664 under umask 022 would otherwise
    // become 0644.
    if (exists)
        (void)::fchmod(fd, mode);

    const bool written = WriteAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        WriteError();
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        CannotCreate(path);
    }
}

} // namespace tidemoor
