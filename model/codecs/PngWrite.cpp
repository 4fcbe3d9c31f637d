// The writer of indexed PNGs (the PNG map), through libspng's encoder.
#include "model/codecs/PngCodec.h"

#include <spng.h>

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace tidemoor {

namespace {

// Frees the context on each way out of EncodeIndexedPng, including when Check throws halfway.
struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Where the encoder's bytes go, and whether they could not all go for a lack of memory: the
// encoder then reports a state it cannot go on from, on this call or a later one, and the failure
// is the lack of memory.
struct Sink {
    IndexedPngEncoder::Out out;
    bool outOfMemory = false;
    std::exception_ptr failure;
};

int Give(spng_ctx*, void* user, void* src, std::size_t length) {
    auto& sink = *static_cast<Sink*>(user);
    try {
        sink.out({static_cast<const std::uint8_t*>(src), length});
    } catch (const std::bad_alloc&) {
        sink.outOfMemory = true;
        return SPNG_IO_ERROR;
    } catch (...) {
        sink.failure = std::current_exception();
        return SPNG_IO_ERROR;
    }
    return 0;
}

void Check(int result, const Sink& sink) {
    if (sink.outOfMemory || result == SPNG_EMEM)
        throw std::bad_alloc();
    if (sink.failure)
        std::rethrow_exception(sink.failure);
    if (result == SPNG_IO_ERROR)
        throw std::bad_alloc();
    if (result != 0 && result != SPNG_EOI)
        throw std::runtime_error(std::string("PNG encoder: ") + spng_strerror(result));
}

} // namespace

struct IndexedPngEncoder::State {
    std::unique_ptr<spng_ctx, ContextFree> context;
    Sink sink;
    std::size_t width = 0;
    void Check(int result) const { tidemoor::Check(result, sink); }
};

IndexedPngEncoder::IndexedPngEncoder(std::int32_t width, std::int32_t height,
                                     std::span<const TColor> table, Out out)
    : state_(std::make_unique<State>()) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("a PNG holds at least one pixel");
    if (table.empty() || table.size() > 256)
        throw std::invalid_argument("a PNG palette holds 1 to 256 entries");
    state_->context.reset(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!state_->context)
        throw std::bad_alloc();
    state_->sink.out = std::move(out);
    state_->width = std::size_t(width);
    spng_ctx* ctx = state_->context.get();
    state_->Check(spng_set_png_stream(ctx, Give, &state_->sink));

    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = static_cast<std::uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    state_->Check(spng_set_ihdr(ctx, &ihdr));
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        plte.entries[i] = {RedOf(table[i]), GreenOf(table[i]), BlueOf(table[i]), 0};
    state_->Check(spng_set_plte(ctx, &plte));
    state_->Check(spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, kPngMapCompressionLevel));
    // Filters help photographs, not palette indices: the usual advice for indexed pictures.
    state_->Check(spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING));
    state_->Check(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                                    SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
}

IndexedPngEncoder::~IndexedPngEncoder() = default;

void IndexedPngEncoder::Row(const std::uint8_t* indices) {
    state_->Check(spng_encode_row(state_->context.get(), indices, state_->width));
}

std::vector<std::uint8_t> EncodeIndexedPng(const RasterImage& indexed,
                                           std::span<const TColor> table) {
    if (indexed.IsEmpty())
        return {};
    if (indexed.BitsPerPixel() != 8)
        throw std::invalid_argument("a map file is written from an 8-bit raster");
    std::vector<std::uint8_t> out;
    // Row by row straight from the raster, whose rows are padded beyond the width.
    IndexedPngEncoder encoder(indexed.Width(), indexed.Height(), table,
                              [&out](std::span<const std::uint8_t> bytes) {
                                  out.insert(out.end(), bytes.begin(), bytes.end());
                              });
    for (std::int32_t y = 0; y < indexed.Height(); ++y)
        encoder.Row(indexed.Row(y));
    return out;
}

} // namespace tidemoor
