#pragma once

// PNG files for the tests, made with libspng's encoder (independent of the editor's reader):
// every colour type, bit depth and interlacing, with or without a palette, tRNS and text.

#include "model/core/Color.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tidemoor::testing {

struct PngLayout {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t colorType = SPNG_COLOR_TYPE_TRUECOLOR;
    std::uint8_t bitDepth = 8;
    bool interlaced = false;
    std::vector<TColor> palette; // indexed pictures
    bool transparency = false;   // a tRNS chunk fitting the colour type
    std::string text;            // a tEXt chunk before the image data when not empty
};

// Channels per pixel of a colour type.
inline int PngChannels(std::uint8_t colorType) {
    switch (colorType) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
        return 3;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// The image as libspng takes it: rows packed one after the other, samples of fewer than 8 bits
// high bits first, 16-bit samples in host order. sample(x, y, channel) is within the bit depth.
template <typename Sample>
std::vector<std::uint8_t> PngImage(const PngLayout& layout, Sample sample) {
    const int channels = PngChannels(layout.colorType);
    const std::size_t bitsPerPixel = std::size_t(channels) * layout.bitDepth;
    const std::size_t rowBytes = (layout.width * bitsPerPixel + 7) / 8;
    std::vector<std::uint8_t> image(rowBytes * layout.height, 0);
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        std::uint8_t* row = image.data() + y * rowBytes;
        for (std::uint32_t x = 0; x < layout.width; ++x)
            for (int c = 0; c < channels; ++c) {
                const std::uint32_t v = sample(x, y, c);
                const std::size_t bit = x * bitsPerPixel + std::size_t(c) * layout.bitDepth;
                if (layout.bitDepth == 16) {
                    const auto word = static_cast<std::uint16_t>(v);
                    std::memcpy(row + bit / 8, &word, 2);
                } else if (layout.bitDepth == 8) {
                    row[bit / 8] = static_cast<std::uint8_t>(v);
                } else {
                    row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - layout.bitDepth - bit % 8));
                }
            }
    }
    return image;
}

struct PngContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using PngEncoder = std::unique_ptr<spng_ctx, PngContextFree>;

inline void CheckPng(int result) {
    if (result != 0 && result != SPNG_EOI)
        throw std::runtime_error(std::string("test PNG encoder: ") + spng_strerror(result));
}

// An encoder with the layout's header and chunks set, writing to file.
inline PngEncoder StartPng(const PngLayout& layout, std::vector<std::uint8_t>& file) {
    PngEncoder owner(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ctx* ctx = owner.get();
    auto append = [](spng_ctx*, void* user, void* src, std::size_t length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(user);
        const auto* bytes = static_cast<const std::uint8_t*>(src);
        out->insert(out->end(), bytes, bytes + length);
        return 0;
    };
    CheckPng(spng_set_png_stream(ctx, append, &file));
    spng_ihdr ihdr{};
    ihdr.width = layout.width;
    ihdr.height = layout.height;
    ihdr.bit_depth = layout.bitDepth;
    ihdr.color_type = layout.colorType;
    ihdr.interlace_method = layout.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    CheckPng(spng_set_ihdr(ctx, &ihdr));
    if (!layout.palette.empty()) {
        spng_plte plte{};
        plte.n_entries = std::uint32_t(layout.palette.size());
        for (std::size_t i = 0; i < layout.palette.size(); ++i)
            plte.entries[i] = {RedOf(layout.palette[i]), GreenOf(layout.palette[i]),
                               BlueOf(layout.palette[i]), 0};
        CheckPng(spng_set_plte(ctx, &plte));
    }
    if (layout.transparency) {
        spng_trns trns{};
        if (layout.colorType == SPNG_COLOR_TYPE_INDEXED) {
            trns.n_type3_entries = std::uint32_t(layout.palette.size());
            for (std::size_t i = 0; i < layout.palette.size(); ++i)
                trns.type3_alpha[i] = std::uint8_t(i * 37);
        }
        // Grey and RGB: the colour 1 (1, 1, 1) transparent.
        trns.gray = 1;
        trns.red = trns.green = trns.blue = 1;
        CheckPng(spng_set_trns(ctx, &trns));
    }
    if (!layout.text.empty()) {
        spng_text text{};
        std::strncpy(text.keyword, "Comment", sizeof text.keyword - 1);
        text.type = SPNG_TEXT;
        text.length = layout.text.size();
        text.text = const_cast<char*>(layout.text.c_str());
        CheckPng(spng_set_text(ctx, &text, 1)); // copied by the library
    }
    return owner;
}

inline std::vector<std::uint8_t> EncodePng(const PngLayout& layout,
                                           const std::vector<std::uint8_t>& image) {
    std::vector<std::uint8_t> file;
    const PngEncoder ctx = StartPng(layout, file);
    CheckPng(spng_encode_image(ctx.get(), image.data(), image.size(), SPNG_FMT_PNG,
                               SPNG_ENCODE_FINALIZE));
    return file;
}

// A PNG made a row at a time, for pictures too big to hold whole in a test (not interlaced):
// row(y, bytes) fills the packed row y. Only the signature and the chunks before the image data
// when rows is false.
template <typename Row>
std::vector<std::uint8_t> EncodePngRows(const PngLayout& layout, Row row, bool rows = true) {
    std::vector<std::uint8_t> file;
    const PngEncoder owner = StartPng(layout, file);
    spng_ctx* ctx = owner.get();
    if (!rows) {
        CheckPng(spng_encode_chunks(ctx));
        return file;
    }
    const std::size_t rowBytes =
        (std::size_t(layout.width) * PngChannels(layout.colorType) * layout.bitDepth + 7) / 8;
    std::vector<std::uint8_t> bytes(rowBytes);
    CheckPng(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                               SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        std::fill(bytes.begin(), bytes.end(), std::uint8_t(0));
        row(y, bytes.data());
        CheckPng(spng_encode_row(ctx, bytes.data(), bytes.size()));
    }
    return file;
}

// Where each chunk of a PNG lies: its type, the start of its data and the end of its data
// (where its CRC begins).
struct PngChunk {
    std::string type;
    std::size_t dataStart = 0;
    std::size_t dataEnd = 0;
};
inline std::vector<PngChunk> PngChunks(const std::vector<std::uint8_t>& file) {
    std::vector<PngChunk> chunks;
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::size_t length = (std::size_t(file[at]) << 24) |
                                   (std::size_t(file[at + 1]) << 16) |
                                   (std::size_t(file[at + 2]) << 8) | file[at + 3];
        chunks.push_back({std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8),
                          at + 8, at + 8 + length});
        at += 12 + length;
    }
    return chunks;
}

// A chunk of the given type and data, with its length and a right CRC.
inline std::vector<std::uint8_t> PngChunkBytes(const std::string& type,
                                               const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    auto put32 = [&out](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(std::uint8_t(v >> shift));
    };
    put32(std::uint32_t(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put32(std::uint32_t(crc32(crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4), data.data(),
                              uInt(data.size()))));
    return out;
}

// The same PNG with chunk (whole, as PngChunkBytes gives it) put in before its first image data
// chunk or after its last one.
inline std::vector<std::uint8_t> WithPngChunk(const std::vector<std::uint8_t>& file,
                                              const std::vector<std::uint8_t>& chunk,
                                              bool beforeImageData) {
    std::size_t at = 0;
    for (const PngChunk& c : PngChunks(file))
        if (c.type == "IDAT" && (at == 0 || !beforeImageData))
            at = beforeImageData ? c.dataStart - 8 : c.dataEnd + 4;
    if (at == 0)
        throw std::runtime_error("test PNG without image data");
    std::vector<std::uint8_t> out(file.begin(), file.begin() + long(at));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), file.begin() + long(at), file.end());
    return out;
}

// The same PNG with its compressed image data (through change, when given) stored again as two
// image data chunks, the second holding the stream's last lastBytes bytes (one chunk when 0),
// every CRC right.
template <typename Change = void (*)(std::vector<std::uint8_t>&)>
std::vector<std::uint8_t> RechunkPng(
    const std::vector<std::uint8_t>& file, std::size_t lastBytes,
    Change change = [](std::vector<std::uint8_t>&) {}) {
    std::vector<std::uint8_t> stream, out(file.begin(), file.begin() + 8), after;
    bool seen = false;
    for (const PngChunk& chunk : PngChunks(file)) {
        const auto begin = file.begin() + long(chunk.dataStart) - 8;
        const auto end = file.begin() + long(chunk.dataEnd) + 4;
        if (chunk.type == "IDAT") {
            stream.insert(stream.end(), file.begin() + long(chunk.dataStart),
                          file.begin() + long(chunk.dataEnd));
            seen = true;
        } else {
            (seen ? after : out).insert((seen ? after : out).end(), begin, end);
        }
    }
    change(stream);
    const std::size_t split = stream.size() - std::min(lastBytes, stream.size());
    for (const auto& part :
         {std::vector<std::uint8_t>(stream.begin(), stream.begin() + long(split)),
          std::vector<std::uint8_t>(stream.begin() + long(split), stream.end())})
        if (!part.empty()) {
            const std::vector<std::uint8_t> chunk = PngChunkBytes("IDAT", part);
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

} // namespace tidemoor::testing
