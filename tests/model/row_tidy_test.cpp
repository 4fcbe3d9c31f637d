#include "model/core/RowTidy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tidemoor {
namespace {

// The rows as they should come out: turned over row by row, each row's padding zero.
std::vector<std::uint8_t> Expected(const std::vector<std::uint8_t>& rows, std::size_t stride,
                                   std::int32_t count, std::size_t used, bool flip) {
    std::vector<std::uint8_t> out(rows.size());
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t from = flip ? count - 1 - i : i;
        std::memcpy(out.data() + std::size_t(i) * stride, rows.data() + std::size_t(from) * stride,
                    stride);
        std::memset(out.data() + std::size_t(i) * stride + used, 0, stride - used);
    }
    return out;
}

// Every row width that has a fast path (4 and 8 bytes) and some that do not, each with its padding
// from none to all but a byte, turned over or not, for odd and even counts (the middle row of an
// odd count is padded too), counts on either side of the four-row steps of the 4-byte rows, and a
// single row.
TEST(TidyRows, TurnsRowsOverAndZeroesTheirPaddingWhateverTheirWidth) {
    for (std::size_t stride : {4u, 8u, 12u, 16u, 20u}) {
        for (std::size_t used = 1; used <= stride; ++used) {
            for (std::int32_t count : {1, 2, 5, 7, 8, 9, 12, 15, 16, 17, 64, 67}) {
                for (bool flip : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "stride " << stride << " used " << used
                                                      << " count " << count << " flip " << flip);
                    std::vector<std::uint8_t> rows(stride * std::size_t(count));
                    for (std::size_t k = 0; k < rows.size(); ++k)
                        rows[k] = static_cast<std::uint8_t>(k * 37 + 11) | 1; // no zero byte
                    const std::vector<std::uint8_t> expected =
                        Expected(rows, stride, count, used, flip);
                    TidyRows(rows.data(), stride, count, used, flip);
                    EXPECT_EQ(rows, expected);
                }
            }
        }
    }
}

TEST(TidyRows, NoRowsAreLeftAlone) {
    std::vector<std::uint8_t> rows{1, 2, 3, 4};
    TidyRows(rows.data(), 4, 0, 3, true);
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

} // namespace
} // namespace tidemoor
