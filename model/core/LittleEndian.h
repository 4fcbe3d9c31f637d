#pragma once

#include <cstddef>
#include <cstdint>

namespace tidemoor {

// File fields, journal and undo records and stored pixel values are little-endian whatever the
// machine: read and write them byte by byte. The fixed widths are spelled out so that the
// compiler makes each one a single load or store.
inline std::uint16_t LoadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU24(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
}
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline std::int32_t LoadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(LoadU32(p));
}
inline std::uint64_t LoadU64(const std::uint8_t* p) {
    return std::uint64_t(LoadU32(p)) | (std::uint64_t(LoadU32(p + 4)) << 32);
}

inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void StoreU24(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
}
inline void StoreU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}
inline void StoreU64(std::uint8_t* p, std::uint64_t v) {
    StoreU32(p, std::uint32_t(v));
    StoreU32(p + 4, std::uint32_t(v >> 32));
}

// A value of 1 to 4 bytes, the width known only at run time (a pixel's bytes).
inline std::uint32_t LoadLittle(const std::uint8_t* p, std::size_t bytes) {
    switch (bytes) {
    case 1:
        return p[0];
    case 2:
        return LoadU16(p);
    case 3:
        return LoadU24(p);
    default:
        return LoadU32(p);
    }
}
inline void StoreLittle(std::uint8_t* p, std::uint32_t v, std::size_t bytes) {
    switch (bytes) {
    case 1:
        p[0] = std::uint8_t(v);
        break;
    case 2:
        StoreU16(p, std::uint16_t(v));
        break;
    case 3:
        StoreU24(p, v);
        break;
    default:
        StoreU32(p, v);
        break;
    }
}

} // namespace tidemoor
