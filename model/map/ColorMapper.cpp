/*
 * Looks up the export's map index for single pixels or parts of a row. The constructor copies the
 * picture's format for Fits to compare and, if the picture is indexed, maps its table into lut_ in
 * advance. Direct colours are mapped on demand and remembered in cache_, which even the const
 * lookups write, so threads sharing one object need a lock.
 */
#include "model/map/ColorMapper.h"

namespace tidemoor {

PixelMapIndex::PixelMapIndex(const RasterImage& picture)
    : mapper_(BuildMapPalette()), bits_(picture.BitsPerPixel()), table_(picture.ColorTable()),
      masks_(picture.Masks()), hasOrigin_(picture.Origin() != nullptr) {
    if (hasOrigin_) {
        origin_ = *picture.Origin();
        // The origin goes in before the table is mapped below, since OfEntry chooses by it:
        // without it, colours new to an 8-bit table would map straight onto the map instead of
        // through the reduction.
        mapper_.TakeOrigin(origin_);
    }
    if (picture.IsIndexed()) {
        // As the export maps a table.
        for (std::size_t i = 0; i < lut_.size(); ++i)
            lut_[i] = mapper_.OfEntry(picture.TableColor(std::uint32_t(i)), bits_);
    }
}

bool PixelMapIndex::Fits(const RasterImage& picture) const {
    const IndexedOrigin* origin = picture.Origin();
    return picture.BitsPerPixel() == bits_ && picture.ColorTable() == table_ &&
           picture.Masks() == masks_ && (origin != nullptr) == hasOrigin_ &&
           (origin == nullptr || *origin == origin_);
}

std::uint8_t PixelMapIndex::At(const RasterImage& picture, std::int32_t x, std::int32_t y) const {
    if (picture.IsIndexed())
        return lut_[picture.ReadRaw(x, y) & 0xFF];
    const TColor c = picture.ReadPixel(x, y);
    return cache_.Get(static_cast<std::uint32_t>(c), [&] { return mapper_.OfDirect(c); });
}

void PixelMapIndex::Span(const RasterImage& picture, std::int32_t y, std::int32_t x0,
                         std::int32_t x1, std::uint8_t* out) const {
    if (bits_ == 8) {
        const std::uint8_t* row = picture.Row(y);
        for (std::int32_t x = x0; x < x1; ++x)
            *out++ = lut_[row[x]];
        return;
    }
    if (bits_ == 24) {
        // Three bytes a pixel, blue first: x0 = 10 starts at byte 30.
        const std::uint8_t* s = picture.Row(y) + std::size_t(x0) * 3;
        for (std::int32_t x = x0; x < x1; ++x, s += 3) {
            const TColor c = MakeColor(s[2], s[1], s[0]);
            *out++ = cache_.Get(static_cast<std::uint32_t>(c), [&] { return mapper_.OfDirect(c); });
        }
        return;
    }
    for (std::int32_t x = x0; x < x1; ++x)
        *out++ = At(picture, x, y);
}

} // namespace tidemoor
