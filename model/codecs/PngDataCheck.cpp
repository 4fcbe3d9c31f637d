#include "model/codecs/PngDataCheck.h"

#include "model/codecs/ByteSource.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace tidemoor {

namespace {

constexpr std::uint64_t kSignatureBytes = 8;
constexpr std::size_t kPieceBytes = std::size_t(64) << 10;

std::uint32_t LoadU32Big(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A zlib stream inflated into a scratch buffer only to reach its end and its checksum.
class Inflater {
public:
    Inflater() {
        if (inflateInit(&stream_) != Z_OK)
            throw std::bad_alloc();
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater() { inflateEnd(&stream_); }

    // Feeds n bytes; returns true once the stream has ended (what follows it is ignored).
    bool Feed(const std::uint8_t* data, std::size_t n) {
        stream_.next_in = data;
        stream_.avail_in = static_cast<uInt>(n);
        while (stream_.avail_in != 0) {
            stream_.next_out = scratch_.data();
            stream_.avail_out = static_cast<uInt>(scratch_.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                return true;
            if (result == Z_MEM_ERROR)
                throw std::bad_alloc();
            if (result != Z_OK && result != Z_BUF_ERROR)
                ThrowNotValid();
        }
        return false;
    }

private:
    z_stream stream_{};
    std::vector<std::uint8_t> scratch_ = std::vector<std::uint8_t>(kPieceBytes);
};

} // namespace

void CheckPngImageData(ByteSource& source) {
    const std::uint64_t size = source.Size();
    Inflater inflater;
    std::vector<std::uint8_t> piece(kPieceBytes);
    bool inImageData = false, ended = false;
    for (std::uint64_t at = kSignatureBytes;;) {
        if (at == size) {
            // The file ends after a whole chunk: read without its end chunk, when the image data
            // is whole.
            if (!ended)
                ThrowReadError();
            return;
        }
        std::uint8_t head[8];
        if (size - at < sizeof head || source.ReadAt(at, head, sizeof head) != sizeof head)
            ThrowReadError();
        const std::uint64_t length = LoadU32Big(head);
        if (size - at - sizeof head < length + 4)
            ThrowReadError(); // the file ends inside this chunk or its CRC
        if (std::memcmp(head + 4, "IEND", 4) == 0) {
            if (!ended)
                ThrowNotValid();
            return;
        }
        const bool imageData = std::memcmp(head + 4, "IDAT", 4) == 0;
        if (inImageData && !imageData && !ended)
            ThrowNotValid(); // the image data stops before its stream does
        inImageData = imageData;
        for (std::uint64_t done = 0; imageData && !ended && done < length;) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), length - done));
            if (source.ReadAt(at + sizeof head + done, piece.data(), n) != n)
                ThrowReadError();
            ended = inflater.Feed(piece.data(), n);
            done += n;
        }
        at += sizeof head + length + 4;
    }
}

} // namespace tidemoor
