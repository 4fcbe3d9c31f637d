#include "model/BmpImport.h"

#include "model/BmpCodec.h"
#include "model/Exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemoor {

namespace {

class FileSource final : public ByteSource {
public:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd_, dst + done, n - done, off_t(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                ThrowReadError();
            }
            if (r == 0)
                break;
            done += std::size_t(r);
        }
        return done;
    }

private:
    int fd_;
    std::uint64_t size_;
};

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

void ReadBmp(std::span<const std::uint8_t> file, RasterImage& raster) {
    SpanSource source(file);
    DecodeBmp(source, true, raster);
}

void ReadDib(std::span<const std::uint8_t> dib, RasterImage& raster) {
    SpanSource source(dib);
    DecodeBmp(source, false, raster);
}

void ImportWaterImage(const std::string& path, RasterImage& raster) {
    raster = RasterImage{};
    ReadBmpFile(path, [&](ByteSource& source) { DecodeBmp(source, true, raster); });
}

void ReadBmpFile(const std::string& path, const std::function<void(ByteSource&)>& read) {
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // Only a regular file has a length to read up to; a folder or a device is no picture file.
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Exception(ErrorKind::CannotOpen, "Cannot open file " + path);
    FileSource source(file.Get(), std::uint64_t(st.st_size));
    read(source);
}

} // namespace tidemoor
