#pragma once

#include "model/codecs/ByteSource.h"

#include <cstdint>
#include <string>

namespace tidemoor {

// A picture file open for reading: a regular file, opened without waiting on anything. A named
// pipe, a socket, a device or a folder is refused at once, so that no open can hang on a pipe
// without a writer. The import, a drop and the open dialog's preview all read through it.
class PictureFile final : public ByteSource {
public:
    PictureFile(PictureFile&& other) noexcept;
    PictureFile& operator=(PictureFile&& other) noexcept;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    ~PictureFile() override;

    int Descriptor() const { return fd_; }
    std::uint64_t Size() const override { return size_; }
    // Throws the reader's read error when the medium fails.
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override;

private:
    friend PictureFile OpenPictureFile(const std::string& path);
    PictureFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Opens the picture file at path. Fails with Exception of kind CannotOpen, "Cannot open file
// <path>", when it is missing, unreadable or not a regular file.
PictureFile OpenPictureFile(const std::string& path);

} // namespace tidemoor
