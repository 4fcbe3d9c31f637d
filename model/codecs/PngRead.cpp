// The PNG reader: libspng decodes, one scanline at a time; this file checks the picture against
// the editor's limits, puts the scanlines into a raster in the editor's formats and turns the
// library's failures into the reader's two messages.
#include "model/codecs/PngCodec.h"

#include "model/codecs/ByteSource.h"
#include "model/codecs/PngDataCheck.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace tidemoor {

namespace {

// Chunks the library keeps (text, profiles) are never used here: its limits on one of them and
// on all of them together bound what they may cost.
constexpr std::size_t kChunkSizeLimit = std::size_t(16) << 20;
constexpr std::size_t kChunkCacheLimit = std::size_t(64) << 20;

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Where the library's reads go. A failure of the medium cannot cross the library's C frames: it
// is kept here and thrown again once the library has returned.
struct StreamState {
    ByteSource* source = nullptr;
    std::uint64_t offset = 0;
    bool ended = false;
    std::exception_ptr failure;
};

int ReadFromSource(spng_ctx*, void* user, void* dest, std::size_t length) {
    auto& state = *static_cast<StreamState*>(user);
    try {
        const std::size_t got =
            state.source->ReadAt(state.offset, static_cast<std::uint8_t*>(dest), length);
        state.offset += got;
        if (got < length) {
            state.ended = true;
            return SPNG_IO_EOF;
        }
        return 0;
    } catch (...) {
        state.failure = std::current_exception();
        return SPNG_IO_ERROR;
    }
}

// The columns a scanline of an Adam7 pass holds: the first one and the step between them.
struct PassColumns {
    std::int64_t first;
    std::int64_t step;
};
PassColumns ColumnsOf(bool interlaced, int pass) {
    static constexpr PassColumns kAdam7[7] = {{0, 8}, {4, 8}, {0, 4}, {2, 4},
                                              {0, 2}, {1, 2}, {0, 1}};
    return interlaced && pass >= 0 && pass < 7 ? kAdam7[pass] : PassColumns{0, 1};
}

// What the headers say, in the terms of the raster the picture becomes.
struct PngShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int rasterBits = 24;
    int pngBits = 8; // the palette's index size in the file
    bool indexed = false;
    bool interlaced = false;
    int format = SPNG_FMT_RGB8; // what the library decodes to
    std::size_t scanlineBytes = 0;
    std::vector<TColor> table;
};

// Index i of a scanline of packed indices (high bits first).
std::uint32_t PackedIndex(const std::uint8_t* s, int bits, std::int64_t i) {
    if (bits == 8)
        return s[i];
    const std::int64_t bit = i * bits;
    const int shift = 8 - bits - int(bit & 7);
    return (s[bit >> 3] >> shift) & ((1u << bits) - 1);
}

// The colour of pixel i of a decoded scanline, as the raster it goes into reads it.
TColor ScanlineColor(const PngShape& shape, const std::uint8_t* s, std::int64_t i) {
    if (shape.indexed) {
        const std::uint32_t index = PackedIndex(s, shape.pngBits, i);
        return index < shape.table.size() ? shape.table[index] : clBlack;
    }
    const std::uint8_t* p = s + i * (shape.format == SPNG_FMT_RGBA8 ? 4 : 3);
    return MakeColor(p[0], p[1], p[2]);
}

class PngReader {
public:
    PngReader(ByteSource& source, std::uint64_t maxPixelBytes) : ctx_(spng_ctx_new(0)) {
        if (!ctx_)
            throw std::bad_alloc();
        state_.source = &source;
        spng_ctx* ctx = ctx_.get();
        // The library's own default drops an ancillary chunk whose CRC is wrong and reads on;
        // a damaged chunk of any kind makes the file one that is not valid.
        if (spng_set_png_stream(ctx, ReadFromSource, &state_) != 0 ||
            spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR) != 0 ||
            spng_set_image_limits(ctx, RasterImage::kMaxSide, RasterImage::kMaxSide) != 0 ||
            spng_set_chunk_limits(ctx, kChunkSizeLimit, kChunkCacheLimit) != 0)
            throw std::bad_alloc();

        spng_ihdr ihdr{};
        if (const int result = spng_get_ihdr(ctx, &ihdr); result != 0)
            Fail(false, result);
        shape_.width = static_cast<std::int32_t>(ihdr.width);
        shape_.height = static_cast<std::int32_t>(ihdr.height);
        shape_.interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
        shape_.indexed = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;
        const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                           ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        shape_.pngBits = ihdr.bit_depth;
        const std::int64_t w = shape_.width;
        if (shape_.indexed) {
            shape_.rasterBits = ihdr.bit_depth == 2 ? 4 : ihdr.bit_depth;
            shape_.format = SPNG_FMT_PNG;
            shape_.scanlineBytes = std::size_t((w * ihdr.bit_depth + 7) / 8);
        } else {
            shape_.rasterBits = alpha ? 32 : 24;
            shape_.format = alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
            shape_.scanlineBytes = std::size_t(w * (alpha ? 4 : 3));
        }
        // Before the library or this reader allocates anything for the pixels.
        CheckPictureSize(shape_.width, shape_.height, shape_.rasterBits, maxPixelBytes);

        // The chunks up to the image data, then the start of the image data itself (the decoder
        // reads into it as it starts): a cut in the first is before the image data.
        if (const int result = spng_decode_chunks(ctx); result != 0)
            Fail(false, result);
        if (const int result =
                spng_decode_image(ctx, nullptr, 0, shape_.format, SPNG_DECODE_PROGRESSIVE);
            result != 0)
            Fail(true, result);
        if (shape_.indexed) {
            spng_plte plte{};
            if (spng_get_plte(ctx, &plte) != 0 || plte.n_entries == 0 ||
                plte.n_entries > (1u << ihdr.bit_depth))
                Fail(false);
            shape_.table.reserve(plte.n_entries);
            for (std::uint32_t i = 0; i < plte.n_entries; ++i)
                shape_.table.push_back(
                    MakeColor(plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue));
        }
    }

    const PngShape& Shape() const { return shape_; }

    // Decodes every scanline into buffer (shape.scanlineBytes long), in file order, and hands
    // each to take(pass, row) with pass 0 for a picture without interlacing; then reads the file
    // to its end (FinishFile).
    template <typename Take> void Scanlines(std::uint8_t* buffer, Take take) {
        spng_ctx* ctx = ctx_.get();
        for (;;) {
            spng_row_info info{};
            if (const int result = spng_get_row_info(ctx, &info); result != 0)
                Fail(true, result);
            const int result = spng_decode_scanline(ctx, buffer, shape_.scanlineBytes);
            if (result != 0 && result != SPNG_EOI)
                Fail(true, result);
            take(info.pass, static_cast<std::int32_t>(info.row_num));
            if (result == SPNG_EOI) {
                FinishFile();
                return;
            }
        }
    }

private:
    // Past the last scanline: the chunks after it up to the end chunk, each with its CRC, then
    // the compressed stream to its end and its checksum, which the library leaves unread.
    void FinishFile() {
        const int result = spng_decode_chunks(ctx_.get());
        if (state_.failure)
            std::rethrow_exception(state_.failure);
        if (result == SPNG_EMEM)
            ThrowNoMemory();
        // Ending early is judged by where the file ends (CheckPngImageData).
        if (result != 0 && !state_.ended)
            ThrowNotValid();
        CheckPngImageData(*state_.source);
    }

    // A failure of the medium as the medium reported it; the library's want of memory as the
    // system's; the data ending inside the image data as the read error; anything else, result
    // among it, as a picture that is not valid.
    [[noreturn]] void Fail(bool inImageData, int result = 0) const {
        if (state_.failure)
            std::rethrow_exception(state_.failure);
        if (result == SPNG_EMEM)
            ThrowNoMemory();
        if (inImageData && state_.ended)
            ThrowReadError();
        ThrowNotValid();
    }

    StreamState state_;
    Context ctx_;
    PngShape shape_;
};

// Puts a decoded scanline of the given pass into row y of raster (already sized and zeroed).
void PlaceScanline(const PngShape& shape, const std::uint8_t* s, int pass, std::int32_t y,
                   RasterImage& raster) {
    const PassColumns columns = ColumnsOf(shape.interlaced, pass);
    const std::int64_t w = shape.width;
    if (columns.first >= w)
        return;
    const std::int64_t count = (w - columns.first + columns.step - 1) / columns.step;
    std::uint8_t* row = raster.Row(y);
    if (shape.indexed) {
        if (columns.step == 1 && shape.pngBits == shape.rasterBits) {
            std::memcpy(row, s, shape.scanlineBytes);
            return;
        }
        for (std::int64_t i = 0; i < count; ++i)
            raster.WriteRaw(std::int32_t(columns.first + i * columns.step), y,
                            PackedIndex(s, shape.pngBits, i));
        return;
    }
    // Red, green, blue(, alpha) bytes to the raster's blue, green, red(, alpha).
    const int size = shape.format == SPNG_FMT_RGBA8 ? 4 : 3;
    for (std::int64_t i = 0; i < count; ++i, s += size) {
        std::uint8_t* d = row + (columns.first + i * columns.step) * size;
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        if (size == 4)
            d[3] = s[3];
    }
}

} // namespace

void DecodePng(ByteSource& source, RasterImage& raster, std::uint64_t maxPixelBytes) {
    raster = RasterImage{};
    try {
        PngReader reader(source, maxPixelBytes);
        const PngShape& shape = reader.Shape();
        RasterImage out(shape.width, shape.height, shape.rasterBits, shape.table, {},
                        RowOrder::TopDown);
        std::vector<std::uint8_t> scanline(shape.scanlineBytes);
        reader.Scanlines(scanline.data(), [&](int pass, std::int32_t y) {
            PlaceScanline(shape, scanline.data(), pass, y, out);
        });
        raster = std::move(out);
    } catch (const std::bad_alloc&) {
        // Within the size limits yet more than this machine can give.
        ThrowNoMemory();
    }
}

PicturePreview PreviewPng(ByteSource& source, std::int32_t side) {
    PngReader reader(source, RasterImage::kMaxPixelBytes);
    const PngShape& shape = reader.Shape();
    PicturePreview preview;
    preview.width = shape.width;
    preview.height = shape.height;
    const PreviewSamples samples = SamplesOf(shape.width, shape.height, side);
    const std::vector<std::int32_t>& xs = samples.xs;
    const std::vector<std::int32_t>& ys = samples.ys;

    RasterImage thumb(std::int32_t(xs.size()), std::int32_t(ys.size()), 24);
    std::vector<std::uint8_t> scanline(shape.scanlineBytes);
    // Every scanline is decoded (the filters chain them), only the sampled pixels are kept.
    reader.Scanlines(scanline.data(), [&](int pass, std::int32_t y) {
        const auto row = std::lower_bound(ys.begin(), ys.end(), y);
        if (row == ys.end() || *row != y)
            return;
        const auto j = static_cast<std::int32_t>(row - ys.begin());
        const PassColumns columns = ColumnsOf(shape.interlaced, pass);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const std::int64_t x = xs[i];
            if (x >= columns.first && (x - columns.first) % columns.step == 0)
                thumb.WritePixel(
                    std::int32_t(i), j,
                    ScanlineColor(shape, scanline.data(), (x - columns.first) / columns.step));
        }
    });
    preview.thumbnail = std::move(thumb);
    return preview;
}

} // namespace tidemoor
