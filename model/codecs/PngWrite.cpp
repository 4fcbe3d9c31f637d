// The writer of indexed PNGs (the PNG map), through libspng's encoder.
#include "model/codecs/PngCodec.h"

#include <spng.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace tidemoor {

namespace {

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// The encoded bytes, and whether they could not all be kept: the encoder then reports a state it
// cannot go on from, on this call or a later one, and the failure is the lack of memory.
struct Encoded {
    std::vector<std::uint8_t> bytes;
    bool outOfMemory = false;
};

int AppendToVector(spng_ctx*, void* user, void* src, std::size_t length) {
    auto& out = *static_cast<Encoded*>(user);
    const auto* bytes = static_cast<const std::uint8_t*>(src);
    try {
        out.bytes.insert(out.bytes.end(), bytes, bytes + length);
    } catch (...) {
        out.outOfMemory = true;
        return SPNG_IO_ERROR;
    }
    return 0;
}

void Check(int result, const Encoded& out) {
    if (out.outOfMemory || result == SPNG_EMEM || result == SPNG_IO_ERROR)
        throw std::bad_alloc();
    if (result != 0 && result != SPNG_EOI)
        throw std::runtime_error(std::string("PNG encoder: ") + spng_strerror(result));
}

} // namespace

std::vector<std::uint8_t> EncodeIndexedPng(const RasterImage& indexed,
                                           std::span<const TColor> table) {
    if (indexed.IsEmpty())
        return {};
    if (indexed.BitsPerPixel() != 8)
        throw std::invalid_argument("a map file is written from an 8-bit raster");
    if (table.empty() || table.size() > 256)
        throw std::invalid_argument("a PNG palette holds 1 to 256 entries");
    const std::unique_ptr<spng_ctx, ContextFree> owner(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!owner)
        throw std::bad_alloc();
    spng_ctx* ctx = owner.get();
    Encoded out;
    const auto check = [&out](int result) { Check(result, out); };
    check(spng_set_png_stream(ctx, AppendToVector, &out));

    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(indexed.Width());
    ihdr.height = static_cast<std::uint32_t>(indexed.Height());
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    check(spng_set_ihdr(ctx, &ihdr));
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        plte.entries[i] = {RedOf(table[i]), GreenOf(table[i]), BlueOf(table[i]), 0};
    check(spng_set_plte(ctx, &plte));
    check(spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, kPngMapCompressionLevel));
    // Filters help photographs, not palette indices: the usual advice for indexed pictures.
    check(spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING));

    // Row by row straight from the raster, whose rows are padded beyond the width.
    check(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    for (std::int32_t y = 0; y < indexed.Height(); ++y)
        check(spng_encode_row(ctx, indexed.Row(y), std::size_t(indexed.Width())));
    return std::move(out.bytes);
}

} // namespace tidemoor
