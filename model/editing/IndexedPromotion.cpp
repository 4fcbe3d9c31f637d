/*
 * Makes room in an indexed picture for colours that an edit must store exactly, changing the
 * format as little as it can. FormatChangeFor chooses the step from the indices HeldIndices finds
 * in the pixels; ChangedPicture or TakeTable carries it out, and PromoteFor runs the whole
 * sequence. A chosen table is good only for the pixels as they were counted, so it must be applied
 * before any of them is written again. The earlier depth and table are recorded through OriginOf
 * before they are replaced.
 */
#include "model/editing/IndexedPromotion.h"

#include "model/editing/BlueWater.h"
#include "model/editing/HeldIndices.h"

#include <algorithm>
#include <array>
#include <memory>

namespace tidemoor {

bool HoldsExactly(const RasterImage& raster, std::span<const TColor> colors) {
    if (!raster.IsIndexed())
        return true;
    const std::vector<TColor>& table = raster.ColorTable();
    return std::all_of(colors.begin(), colors.end(), [&](TColor c) {
        return std::find(table.begin(), table.end(), c) != table.end();
    });
}

std::array<TColor, 2> WaveColors(const WavePlan& plan) {
    return {clRed, plan.marker};
}

std::array<TColor, 1> PaintOverColors() {
    return {clBlue};
}

std::array<TColor, 2> CleanColors() {
    return {clBlue, clWhite};
}

std::vector<TColor> BlueWaterColors(const RasterImage& raster) {
    // A direct picture gets water blue without a look at its pixels; this costs nothing later,
    // since HoldsExactly is true for it whatever the colours.
    if (!raster.IsIndexed())
        return {clBlue};
    const std::vector<TColor>& table = raster.ColorTable();
    // Indices past the table read as black, which is not bluish.
    const bool bluish = std::any_of(table.begin(), table.end(),
                                    [](TColor c) { return IsBluish(c) && c != clBlue; });
    return bluish ? std::vector<TColor>{clBlue} : std::vector<TColor>{};
}

namespace {

// What a picture made from raster remembers of it: raster's own origin when its table took new
// colours already (they map as the picture as imported did), else raster itself.
std::shared_ptr<const IndexedOrigin> OriginOf(const RasterImage& raster) {
    // The origin is copied from the depth and table raster has at this moment, so this must run
    // before either is replaced.
    return std::make_shared<IndexedOrigin>(
        raster.Origin() != nullptr ? *raster.Origin()
                                   : IndexedOrigin{raster.BitsPerPixel(), raster.ColorTable()});
}

} // namespace

RasterImage PromotedToDirect(const RasterImage& raster) {
    if (!raster.IsIndexed())
        return raster;
    RasterImage out(raster.Width(), raster.Height(), 24, {}, {}, raster.Order());
    out.SetOrigin(OriginOf(raster));
    // Each index's three bytes once; indices past the table read as black, as ReadPixel has it.
    std::array<std::array<std::uint8_t, 3>, 256> bytes{};
    for (std::uint32_t i = 0; i < bytes.size(); ++i) {
        const TColor c = raster.TableColor(i);
        // Blue goes first, the byte order in which the loop below copies each pixel into the
        // 24-bit row.
        bytes[i] = {BlueOf(c), GreenOf(c), RedOf(c)};
    }
    // At 8 bits a row byte is the index itself; at 1 or 4 bits several pixels share a byte and
    // ReadRaw has to unpack them.
    const bool whole = raster.BitsPerPixel() == 8;
    for (std::int32_t y = 0; y < raster.Height(); ++y) {
        const std::uint8_t* s = raster.Row(y);
        std::uint8_t* d = out.Row(y);
        for (std::int32_t x = 0; x < raster.Width(); ++x, d += 3)
            std::copy_n(bytes[whole ? s[x] : raster.ReadRaw(x, y)].data(), 3, d);
    }
    return out;
}

RasterImage WidenedToEight(const RasterImage& raster) {
    if (!raster.IsIndexed() || raster.BitsPerPixel() == 8)
        return raster;
    RasterImage out(raster.Width(), raster.Height(), 8, raster.ColorTable(), {}, raster.Order());
    out.SetOrigin(OriginOf(raster));
    for (std::int32_t y = 0; y < raster.Height(); ++y) {
        std::uint8_t* d = out.Row(y);
        for (std::int32_t x = 0; x < raster.Width(); ++x)
            d[x] = std::uint8_t(raster.ReadRaw(x, y));
    }
    return out;
}

void TakeTable(RasterImage& raster, std::vector<TColor> table) {
    // This comes before SetColorTable: afterwards OriginOf would record the new table as the
    // picture's own.
    if (raster.Origin() == nullptr)
        raster.SetOrigin(OriginOf(raster));
    raster.SetColorTable(std::move(table));
}

namespace {

// The table with each of lacking at an index of 0..2^bits - 1 that held does not name, or none
// when there are too few such indices.
std::optional<std::vector<TColor>> WithFreeIndices(std::vector<TColor> table, int bits,
                                                   const std::bitset<256>& held,
                                                   const std::vector<TColor>& lacking) {
    const std::size_t size = std::size_t(1) << bits;
    std::vector<std::size_t> free;
    // Past the end first: the table's own entries stay as they are.
    for (std::size_t i = table.size(); i < size && free.size() < lacking.size(); ++i)
        if (!held.test(i))
            free.push_back(i);
    for (std::size_t i = 0; i < table.size() && free.size() < lacking.size(); ++i)
        if (!held.test(i))
            free.push_back(i);
    // All or nothing: a table with room for only some of the colours is dropped, and the caller's
    // is untouched because this one is a copy.
    if (free.size() < lacking.size())
        return std::nullopt;
    for (std::size_t k = 0; k < lacking.size(); ++k) {
        // With 10 entries at 4 bits and pixels holding 0 to 11, one lacking colour gets index 12:
        // the table grows to 13 entries, and 10 and 11 turn black.
        if (free[k] >= table.size())
            table.resize(free[k] + 1, clBlack);
        table[free[k]] = lacking[k];
    }
    return table;
}

} // namespace

FormatChange FormatChangeFor(const RasterImage& raster, std::span<const TColor> colors) {
    if (HoldsExactly(raster, colors))
        return {};
    const std::vector<TColor>& table = raster.ColorTable();
    std::vector<TColor> lacking;
    // A colour named twice in colors is listed once, so it uses up only one free index.
    for (TColor c : colors)
        if (std::find(table.begin(), table.end(), c) == table.end() &&
            std::find(lacking.begin(), lacking.end(), c) == lacking.end())
            lacking.push_back(c);
    const std::bitset<256> held = HeldIndices(raster);
    if (auto t = WithFreeIndices(table, raster.BitsPerPixel(), held, lacking))
        return {TableRoom::NewEntries, std::move(*t)};
    // Widening keeps every index, so held still applies. A 4-bit picture using all 16 entries and
    // lacking two colours gets them at 16 and 17.
    if (raster.BitsPerPixel() < 8)
        if (auto t = WithFreeIndices(table, 8, held, lacking))
            return {TableRoom::Widened, std::move(*t)};
    return {TableRoom::Direct, {}};
}

std::optional<RasterImage> ChangedPicture(const RasterImage& raster, const FormatChange& change) {
    switch (change.room) {
    case TableRoom::Widened: {
        RasterImage wide = WidenedToEight(raster);
        // WidenedToEight has already set the origin with the old depth, so TakeTable leaves it
        // alone and only swaps the table.
        TakeTable(wide, change.table);
        return wide;
    }
    case TableRoom::Direct:
        return PromotedToDirect(raster);
    default:
        return std::nullopt;
    }
}

bool PromoteFor(RasterImage& raster, std::span<const TColor> colors) {
    FormatChange change = FormatChangeFor(raster, colors);
    if (change.room == TableRoom::Held)
        return false;
    // The new picture is complete before raster is assigned, so running out of memory while
    // building it leaves raster as it was. ChangedPicture only reads change, so its table is still
    // there to move in the other branch.
    if (std::optional<RasterImage> changed = ChangedPicture(raster, change))
        raster = std::move(*changed);
    else
        TakeTable(raster, std::move(change.table));
    return true;
}

} // namespace tidemoor
