#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tidemoor {

// A running 64-bit digest of a stream of bytes, fed in pieces of any size: the same bytes give
// the same value however they are cut. It tells a file's bytes from changed ones; it is no
// defence against anyone who means to forge them.
class ByteDigest {
public:
    void Add(const std::uint8_t* p, std::size_t n) {
        length_ += n;
        while (n > 0 && pending_ != 0) {
            word_ |= std::uint64_t(*p++) << (8 * pending_);
            --n;
            if (++pending_ == 8) {
                Mix(word_);
                word_ = 0;
                pending_ = 0;
            }
        }
        for (; n >= 8; n -= 8, p += 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            Mix(w);
        }
        for (; n > 0; --n)
            word_ |= std::uint64_t(*p++) << (8 * pending_++);
    }
    // The digest of everything added so far; adding may go on.
    std::uint64_t Value() const {
        std::uint64_t h = state_ ^ (word_ * kMultiplier) ^ length_;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 33);
    }

private:
    static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    void Mix(std::uint64_t w) {
        state_ = (state_ ^ w) * kMultiplier;
        state_ ^= state_ >> 29;
    }
    std::uint64_t state_ = 0x243F6A8885A308D3ull;
    std::uint64_t word_ = 0;
    unsigned pending_ = 0; // bytes of word_ in use
    std::uint64_t length_ = 0;
};

} // namespace tidemoor
