#pragma once

#include "model/core/Color.h"
#include "model/core/ColorMatch.h"
#include "model/core/RasterImage.h"
#include "model/map/HalftonePalette.h"
#include "model/map/MapPalette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tidemoor {

// The map index of a colour: first the reduction to our halftone palette, then the nearest map
// palette entry of that halftone colour. The second step depends on the halftone index alone.
class ColorMapper {
public:
    explicit ColorMapper(const MapPaletteTable& map) : map_(map) {
        const HalftoneTable& halftone = HalftonePalette();
        for (std::size_t i = 0; i < halftone.size(); ++i)
            fromHalftone_[i] = MapIndexOf(halftone[i]);
    }
    // Nearest map entry to c itself (an 8-bit raster skips the reduction).
    std::uint8_t MapIndexOf(TColor c) const {
        return static_cast<std::uint8_t>(NearestColorIndex(map_.data(), map_.size(), c));
    }
    std::uint8_t Reduced(TColor c) const { return fromHalftone_[NearestHalftoneIndex(c)]; }

    // A picture made from an indexed one (24-bit, widened, or its table given new colours) maps
    // the colours of that one's table as the indexed picture would have (an 8-bit one straight
    // onto the map, a 1- or 4-bit one through the reduction); the colours an edit wrote since,
    // which that table lacked, map by their own.
    void TakeOrigin(const IndexedOrigin& origin) {
        hasOrigin_ = true;
        for (TColor c : origin.table)
            fromOrigin_.emplace_back(c, origin.bitsPerPixel == 8 ? MapIndexOf(c) : Reduced(c));
        std::sort(fromOrigin_.begin(), fromOrigin_.end());
    }
    std::uint8_t OfDirect(TColor c) const {
        const auto found = std::lower_bound(fromOrigin_.begin(), fromOrigin_.end(),
                                            std::pair<TColor, std::uint8_t>(c, 0));
        return found != fromOrigin_.end() && found->first == c ? found->second : Reduced(c);
    }
    // The map index of an indexed picture's table entry c, bits its depth: an 8-bit table maps
    // straight onto the map, a 1- or 4-bit one through the reduction; a table that took new
    // colours maps as the picture it was made from, and those colours by their own, as the
    // 24-bit picture made from it would.
    std::uint8_t OfEntry(TColor c, int bits) const {
        if (hasOrigin_)
            return OfDirect(c);
        return bits == 8 ? MapIndexOf(c) : Reduced(c);
    }

private:
    MapPaletteTable map_;
    std::vector<std::pair<TColor, std::uint8_t>> fromOrigin_;
    bool hasOrigin_ = false;
    std::array<std::uint8_t, 256> fromHalftone_{};
};

// Remembers the map index of colours seen lately, in a direct-mapped table of 256 KiB that stays
// in the processor's cache. A cell for every 24-bit colour (16 MiB) remembers more, but on a
// scanned map nearly every new water colour then costs a miss to main memory, several times the
// search it saves: that miss was most of the conversion's time.
class ColorCache {
public:
    template <typename Compute> std::uint8_t Get(std::uint32_t color, Compute compute) {
        Slot& slot = slots_[(color * 0x9E3779B1u) >> (32 - kSlotBits)];
        if (slot.color != color) {
            slot.color = color;
            slot.index = compute();
        }
        return slot.index;
    }

private:
    static constexpr int kSlotBits = 15;
    struct Slot {
        std::uint32_t color = 0xFFFFFFFF; // no colour
        std::uint8_t index = 0;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(std::size_t(1) << kSlotBits);
};

// The map index the export gives each pixel of one picture, a pixel or a part of a row at a
// time: for what looks at a few pixels of a big picture (the marker index, a found wave's path)
// rather than mapping it whole. Made for a picture's format, table and origin; a picture whose
// format changed needs a new one (Fits says whether it still applies).
class PixelMapIndex {
public:
    explicit PixelMapIndex(const RasterImage& picture);

    bool Fits(const RasterImage& picture) const;
    // Whether picture is indexed at the depth this was made for, whatever its table.
    bool SameDepth(const RasterImage& picture) const {
        return picture.IsIndexed() && picture.BitsPerPixel() == bits_;
    }
    // The map index of the inside pixel (x, y).
    std::uint8_t At(const RasterImage& picture, std::int32_t x, std::int32_t y) const;
    // The map indices of row y's pixels x0..x1 - 1 (all inside) into out.
    void Span(const RasterImage& picture, std::int32_t y, std::int32_t x0, std::int32_t x1,
              std::uint8_t* out) const;

private:
    ColorMapper mapper_;
    int bits_;
    std::vector<TColor> table_;
    ChannelMasks masks_;
    IndexedOrigin origin_;
    bool hasOrigin_;
    std::array<std::uint8_t, 256> lut_{};
    mutable ColorCache cache_;
};

} // namespace tidemoor
