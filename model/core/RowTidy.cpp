#include "model/core/RowTidy.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tidemoor {

namespace {

// The bits of a Word that hold its first used bytes.
template <typename Word> Word KeptBytes(std::size_t used) {
    std::uint8_t keepBytes[sizeof(Word)] = {};
    std::memset(keepBytes, 0xFF, std::min(used, sizeof(Word)));
    Word keep;
    std::memcpy(&keep, keepBytes, sizeof keep);
    return keep;
}

// Rows that are one Word each: swapped end for end (flip), the padding masked off on the way.
template <typename Word>
void TidyWords(std::uint8_t* rows, std::int32_t count, std::size_t used, bool flip) {
    const Word keep = KeptBytes<Word>(used);
    if (!flip) {
        for (std::int32_t i = 0; i < count; ++i) {
            Word a;
            std::memcpy(&a, rows + std::size_t(i) * sizeof(Word), sizeof a);
            a &= keep;
            std::memcpy(rows + std::size_t(i) * sizeof(Word), &a, sizeof a);
        }
        return;
    }
    for (std::int32_t i = 0, j = count - 1; i <= j; ++i, --j) {
        Word a, b;
        std::memcpy(&a, rows + std::size_t(i) * sizeof(Word), sizeof a);
        std::memcpy(&b, rows + std::size_t(j) * sizeof(Word), sizeof b);
        a &= keep;
        b &= keep;
        std::memcpy(rows + std::size_t(i) * sizeof(Word), &b, sizeof b);
        std::memcpy(rows + std::size_t(j) * sizeof(Word), &a, sizeof a);
    }
}

// Rows of 4 bytes turned over four at a time from each end, then the middle ones as above: a
// tall picture one pixel wide is almost nothing but such rows.
void TidyFourByteRows(std::uint8_t* rows, std::int32_t count, std::size_t used) {
    std::int32_t i = 0, j = count; // the rows [i, j) are left
#if defined(__SSE2__)
    const auto keep = static_cast<int>(KeptBytes<std::uint32_t>(used));
    const __m128i mask = _mm_set1_epi32(keep);
    for (; j - i >= 8; i += 4, j -= 4) {
        auto* front = reinterpret_cast<__m128i*>(rows + std::size_t(i) * 4);
        auto* back = reinterpret_cast<__m128i*>(rows + std::size_t(j - 4) * 4);
        // Last row first within each four.
        const __m128i a = _mm_and_si128(_mm_shuffle_epi32(_mm_loadu_si128(front), 0x1B), mask);
        const __m128i b = _mm_and_si128(_mm_shuffle_epi32(_mm_loadu_si128(back), 0x1B), mask);
        _mm_storeu_si128(front, b);
        _mm_storeu_si128(back, a);
    }
#endif
    TidyWords<std::uint32_t>(rows + std::size_t(i) * 4, j - i, used, true);
}

} // namespace

void TidyRows(std::uint8_t* rows, std::size_t stride, std::int32_t count, std::size_t used,
              bool flip) {
    if (count <= 0 || (!flip && used >= stride))
        return;
    if (stride == sizeof(std::uint32_t)) {
        if (flip)
            TidyFourByteRows(rows, count, used);
        else
            TidyWords<std::uint32_t>(rows, count, used, flip);
        return;
    }
    if (stride == sizeof(std::uint64_t)) {
        TidyWords<std::uint64_t>(rows, count, used, flip);
        return;
    }
    for (std::int32_t i = 0, j = count - 1; flip && i < j; ++i, --j)
        std::swap_ranges(rows + std::size_t(i) * stride, rows + std::size_t(i + 1) * stride,
                         rows + std::size_t(j) * stride);
    if (used < stride)
        for (std::int32_t i = 0; i < count; ++i)
            std::memset(rows + std::size_t(i) * stride + used, 0, stride - used);
}

} // namespace tidemoor
