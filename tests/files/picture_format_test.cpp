// The one format check that every reader of picture files goes through: the PNG signature, whole,
// means PNG; everything else is the BMP reader's to accept or reject.
#include "BmpBuilder.h"

#include "model/codecs/ByteSource.h"
#include "model/codecs/PictureFormat.h"
#include "model/codecs/PngCodec.h"
#include "model/core/Exceptions.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace tidemoor {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Signature() {
    return Bytes(kPngSignature.begin(), kPngSignature.end());
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PictureFormat, IsTheSignatureAlone) {
    using Case = std::tuple<const char*, Bytes, PictureFormat>;
    Bytes wrongByte = Cat(Signature(), {0, 0, 0, 13});
    wrongByte[7] = '\r';
    const std::vector<Case> cases{
        {"a BMP",
         testing::Bmp(
             {.header = testing::InfoHeader({.width = 1, .height = 1}), .pixels = Bytes(4)}),
         PictureFormat::Bmp},
        {"a PNG's first bytes", Cat(Signature(), {0, 0, 0, 13, 'I', 'H', 'D', 'R'}),
         PictureFormat::Png},
        {"the signature alone", Signature(), PictureFormat::Png},
        {"the signature cut by a byte", Bytes(kPngSignature.begin(), kPngSignature.end() - 1),
         PictureFormat::Bmp},
        {"the signature with its last byte wrong", wrongByte, PictureFormat::Bmp},
        {"an empty file", {}, PictureFormat::Bmp},
        {"another format", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, PictureFormat::Bmp},
    };
    for (const auto& [name, bytes, format] : cases) {
        SCOPED_TRACE(name);
        SpanSource source(bytes);
        EXPECT_EQ(DetectPictureFormat(source), format);
    }
}

// A medium that fails fails the check with the read error, not a guess of BMP.
TEST(PictureFormat, AFailingMediumIsTheReadError) {
    struct Failing final : ByteSource {
        std::uint64_t Size() const override { return 100; }
        std::size_t ReadAt(std::uint64_t, std::uint8_t*, std::size_t) override { ThrowReadError(); }
    } source;
    try {
        DetectPictureFormat(source);
        FAIL() << "checked";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::ReadError);
    }
}

} // namespace
} // namespace tidemoor
