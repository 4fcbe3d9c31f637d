// Little-endian fields: each width puts its bytes lowest first, touches no byte past its width
// and reads back what it stored.
#include "model/core/LittleEndian.h"

#include <gtest/gtest.h>

#include <array>

namespace tidemoor {
namespace {

TEST(LittleEndian, EachWidthStoresItsBytesLowestFirstAndNoMore) {
    // All eight bytes differ, so a swapped or skipped byte shows.
    constexpr std::uint64_t kValue = 0x8877665544332211;
    const std::array<std::uint8_t, 8> kBytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    for (std::size_t width = 1; width <= 4; ++width) {
        SCOPED_TRACE(width);
        std::array<std::uint8_t, 8> b;
        // The filler is none of the stored bytes, so a write past the width is seen: width 3 must
        // leave 11 22 33 and then EE.
        b.fill(0xEE);
        StoreLittle(b.data(), std::uint32_t(kValue), width);
        for (std::size_t i = 0; i < b.size(); ++i)
            EXPECT_EQ(b[i], i < width ? kBytes[i] : 0xEE) << i;
        // Width 4 is set apart because shifting a 32-bit value by 32 is undefined; width 3 gives
        // 0xFFFFFF.
        const std::uint32_t mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
        EXPECT_EQ(LoadLittle(kBytes.data(), width), std::uint32_t(kValue) & mask);
    }
    // The ninth byte stands guard behind the eight.
    std::array<std::uint8_t, 9> b;
    b.fill(0xEE);
    StoreU64(b.data(), kValue);
    EXPECT_TRUE(std::equal(kBytes.begin(), kBytes.end(), b.begin()));
    EXPECT_EQ(b[8], 0xEE);
    EXPECT_EQ(LoadU64(kBytes.data()), kValue);
    EXPECT_EQ(LoadU24(kBytes.data()), 0x332211u);
    // The top byte is 0x88, so the sign bit is set and the result must be negative.
    EXPECT_EQ(LoadI32(kBytes.data() + 4), std::int32_t(0x88776655));
}

TEST(LittleEndian, TheTopBitsSurviveTheRoundTrip) {
    for (const std::uint64_t v :
         {std::uint64_t(0), std::uint64_t(0xFFFFFFFFFFFFFFFF), std::uint64_t(0x8000000000000001),
          std::uint64_t(0x00000000FFFFFFFF), std::uint64_t(0xFFFFFFFF00000000)}) {
        std::uint8_t b[8];
        StoreU64(b, v);
        EXPECT_EQ(LoadU64(b), v);
        // The shift takes the middle bits: 0xFFFFFFFF00000000 becomes 0xFFFF0000.
        StoreU32(b, std::uint32_t(v >> 16));
        EXPECT_EQ(LoadU32(b), std::uint32_t(v >> 16));
    }
}

} // namespace
} // namespace tidemoor
