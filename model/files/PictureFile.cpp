#include "model/files/PictureFile.h"

#include "model/core/Exceptions.h"
#include "model/core/FullIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tidemoor {

// The source is left with -1, so its destructor closes nothing.
PictureFile::PictureFile(PictureFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

PictureFile& PictureFile::operator=(PictureFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

PictureFile::~PictureFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t PictureFile::ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    const IoResult r = ReadFullAt(fd_, dst, n, offset);
    if (r.error != 0)
        ThrowReadError();
    return std::size_t(r.done);
}

PictureFile OpenPictureFile(const std::string& path) {
    // Without O_NONBLOCK opening a pipe waits for a writer; O_NOCTTY keeps a terminal from
    // becoming ours. What was opened is checked afterwards, so nothing can be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        // Taken before the close; st is still all zero when no fstat succeeded.
        const std::string reason = S_ISDIR(st.st_mode)                       ? SystemReason(EISDIR)
                                   : st.st_mode != 0 && !S_ISREG(st.st_mode) ? "Not a regular file"
                                                                             : SystemReason(errno);
        if (fd >= 0)
            ::close(fd);
        throw Exception(ErrorKind::CannotOpen, "Cannot open file " + path, reason);
    }
    return PictureFile(fd, std::uint64_t(st.st_size));
}

} // namespace tidemoor
