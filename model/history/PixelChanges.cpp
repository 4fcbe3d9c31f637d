#include "model/history/PixelChanges.h"

#include "model/core/Exceptions.h"
#include "model/core/LittleEndian.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/SegmentPixels.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tidemoor {
namespace {

// Record tags.
constexpr std::uint8_t kHeader = 'H';
constexpr std::uint8_t kPath = 'P';
constexpr std::uint8_t kRun = 'R';
// A run of pixels that all became a value of its own, given in the record, not the header's.
constexpr std::uint8_t kValueRun = 'V';
constexpr std::uint8_t kPromotion = 'I';
constexpr std::uint8_t kWidening = 'W';
constexpr std::uint8_t kTable = 'T';

// Bytes a stored pixel value takes in a record: its row bytes from 8 bits up, so runs copy rows
// as they are; one byte for a 1- or 4-bit index.
std::size_t ValueBytes(int bitsPerPixel) {
    // Dividing 1 or 4 by 8 would give 0, so the small depths are set apart; 24 bits give 3 bytes.
    return bitsPerPixel <= 8 ? 1 : std::size_t(bitsPerPixel / 8);
}

void PutValue(std::vector<std::uint8_t>& out, std::uint32_t v, std::size_t bytes) {
    std::uint8_t b[4];
    StoreLittle(b, v, bytes);
    out.insert(out.end(), b, b + bytes);
}

// The cast keeps a negative coordinate bit for bit: -2 goes out as FE FF FF FF and ReadInt casts
// it back.
void PutInt(std::vector<std::uint8_t>& out, std::int32_t v) {
    PutValue(out, std::uint32_t(v), 4);
}

std::uint32_t GetValue(const std::uint8_t* p, std::size_t bytes) {
    return LoadLittle(p, bytes);
}

std::int32_t ReadInt(StepStore::Reader& in) {
    std::uint8_t b[4];
    in.Read(b, 4);
    return std::int32_t(GetValue(b, 4));
}

// An empty store has no tag to read, so it fails here with the reader's ReadError and not with
// Mismatch.
std::uint8_t ReadTag(StepStore::Reader& in) {
    std::uint8_t tag = 0;
    in.Read(&tag, 1);
    return tag;
}

std::uint32_t WaterBlueValue(const RasterImage& raster) {
    return raster.IsIndexed() ? raster.NearestIndex(clBlue) : raster.EncodeDirect(clBlue);
}

[[noreturn]] void Mismatch() {
    throw Exception(ErrorKind::NotValid, "The undo step does not belong to this picture");
}

// The stored value of column x in a piece of row bytes that starts at column x0's byte.
std::uint32_t PieceValue(const std::uint8_t* bytes, int bits, std::int32_t x0, std::int32_t x) {
    // x0 has to start a byte, and the leftmost pixel takes the highest bits. At 4 bits, column x0
    // + 3 is bit 12: byte 1, shifted by 4 - 4 = 0, its low half. At 1 bit, column x0 + 10 is in
    // byte 1, shifted by 7 - 2 = 5.
    const std::int64_t bit = std::int64_t(x - x0) * bits;
    const std::uint8_t* p = bytes + bit / 8;
    switch (bits) {
    case 1:
        return (*p >> (7 - bit % 8)) & 0x1;
    case 4:
        return (*p >> (4 - bit % 8)) & 0xF;
    default:
        return GetValue(p, ValueBytes(bits));
    }
}

// Calls run(first, count) for each run of pixels whose B stored bytes differ between before and
// after, among count pixels. Stretches that agree are passed over a word at a time.
template <std::size_t B, typename Run>
void ForEachChangedRun(const std::uint8_t* before, const std::uint8_t* after, std::int32_t count,
                       Run run) {
    const std::size_t end = std::size_t(count) * B;
    auto same = [&](std::int32_t i) {
        return std::memcmp(before + std::size_t(i) * B, after + std::size_t(i) * B, B) == 0;
    };
    std::int32_t i = 0;
    while (i < count) {
        std::size_t byte = std::size_t(i) * B;
        // The words are copied out with memcpy because a pixel's bytes need not be aligned for a
        // 64-bit load.
        for (std::uint64_t a, b; byte + 8 <= end; byte += 8) {
            std::memcpy(&a, before + byte, 8);
            std::memcpy(&b, after + byte, 8);
            if (a != b)
                break;
        }
        // A word need not end where a pixel does. With B = 3, a difference in bytes 8 to 15 stops
        // the loop at byte 8, and 8 / 3 = 2 goes back to pixel 2, whose last byte is not compared
        // yet. A tail of fewer than 8 bytes is left to same().
        i = std::max(i, std::int32_t(byte / B));
        while (i < count && same(i))
            ++i;
        const std::int32_t first = i;
        while (i < count && !same(i))
            ++i;
        // When the rest of the pixels agree, first is count and there is no run to report.
        if (i > first)
            run(first, i - first);
    }
}

// The pixels of a path in a width x height picture, in the order both sides walk them: the
// segment's, then its start.
template <typename Visit>
void ForEachPathPixel(std::int32_t width, std::int32_t height, Segment path, Visit visit) {
    ForEachSegmentPixel(width, height, path.start, path.end, visit);
    // A start outside the picture is left out. One that the segment has already passed over is
    // visited twice, which does no harm: both visits store the same bits, and both put the same
    // bits back.
    if (path.start.x >= 0 && path.start.y >= 0 && path.start.x < width && path.start.y < height)
        visit(path.start.x, path.start.y);
}

template <typename Visit>
void ForEachPathPixel(const RasterImage& raster, Segment path, Visit visit) {
    ForEachPathPixel(raster.Width(), raster.Height(), path, visit);
}

// A path record as stored: the segment, and each pixel's bits before, then after.
struct PathRecord {
    Segment path;
    std::int32_t count = 0;
    std::vector<std::uint8_t> values;
};

PathRecord ReadPath(StepStore::Reader& in, std::int32_t width, std::int32_t height, int bits) {
    PathRecord record;
    record.path.start.x = ReadInt(in);
    record.path.start.y = ReadInt(in);
    record.path.end.x = ReadInt(in);
    record.path.end.y = ReadInt(in);
    record.count = ReadInt(in);
    std::int64_t walked = 0;
    ForEachPathPixel(width, height, record.path, [&](std::int32_t, std::int32_t) { ++walked; });
    // The count is checked against the walk before it sizes the buffer, so a negative or oversized
    // one ends here. From then on the values match the visited pixels one for one.
    if (walked != record.count)
        Mismatch();
    // Two values a pixel: 10 pixels at 24 bits take 10 * 3 * 2 = 60 bytes, the first 30 from
    // before the edit and the last 30 from after it.
    record.values.resize(std::size_t(record.count) * ValueBytes(bits) * 2);
    in.Read(record.values.data(), record.values.size());
    return record;
}

void ReplayPath(RasterImage& raster, const PathRecord& record, ChangeDirection direction) {
    const std::size_t bytes = ValueBytes(raster.BitsPerPixel());
    const std::uint8_t* from =
        record.values.data() +
        (direction == ChangeDirection::Undo ? 0 : std::size_t(record.count) * bytes);
    // The n-th value belongs to the n-th pixel visited, so this walk has to go just as it did when
    // PathChange recorded the values.
    ForEachPathPixel(raster, record.path, [&](std::int32_t x, std::int32_t y) {
        raster.WriteRaw(x, y, GetValue(from, bytes));
        from += bytes;
    });
}

void ReplayRun(RasterImage& raster, StepStore::Reader& in, ChangeDirection direction,
               std::uint32_t runValue, bool ownValue) {
    const std::int32_t y = ReadInt(in);
    const std::int32_t x = ReadInt(in);
    const std::int32_t count = ReadInt(in);
    if (ownValue)
        runValue = std::uint32_t(ReadInt(in));
    // A value the picture's pixels cannot hold is no record of this picture (a damaged journal).
    const int bits = raster.BitsPerPixel();
    if (y < 0 || y >= raster.Height() || x < 0 || count < 0 || count > raster.Width() - x ||
        (bits < 32 && (runValue >> bits) != 0))
        Mismatch();
    const std::size_t bytes = ValueBytes(bits);
    const std::size_t size = std::size_t(count) * bytes;
    std::uint8_t* row = raster.Row(y);
    if (direction == ChangeDirection::Redo) {
        in.Skip(size);
        if (bits >= 8) {
            std::uint8_t value[4];
            StoreLittle(value, runValue, bytes);
            for (std::int32_t i = 0; i < count; ++i)
                std::memcpy(row + (std::size_t(x) + std::size_t(i)) * bytes, value, bytes);
        } else {
            for (std::int32_t i = 0; i < count; ++i)
                raster.WriteRaw(x + i, y, runValue);
        }
    } else if (bits >= 8) {
        in.Read(row + std::size_t(x) * bytes, size);
    } else {
        // A byte at a time: an edit that ran out of memory is put back this way.
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint8_t value = 0;
            in.Read(&value, 1);
            raster.WriteRaw(x + i, y, value);
        }
    }
}

} // namespace

// Bits are kept in the order of the walk, without positions. The box grows with the same pixels,
// so it covers the whole path, changed or not.
PathChange::PathChange(const RasterImage& raster, Segment path) : path_(path) {
    ForEachPathPixel(raster, path_, [&](std::int32_t x, std::int32_t y) {
        before_.push_back(raster.ReadRaw(x, y));
        box_.Add(x, y);
    });
}

// The picture must have the size and depth it had at construction, or this second walk and the
// value width would no longer fit before_.
void PathChange::Finish(const RasterImage& raster, StepStore& out) const {
    const std::size_t bytes = ValueBytes(raster.BitsPerPixel());
    std::vector<std::uint8_t> record;
    // The 21 bytes are the tag and five 4-byte integers: 1 + 5 * 4.
    record.reserve(21 + before_.size() * bytes * 2);
    record.push_back(kPath);
    for (std::int32_t v :
         {path_.start.x, path_.start.y, path_.end.x, path_.end.y, std::int32_t(before_.size())})
        PutInt(record, v);
    for (std::uint32_t v : before_)
        PutValue(record, v, bytes);
    ForEachPathPixel(raster, path_, [&](std::int32_t x, std::int32_t y) {
        PutValue(record, raster.ReadRaw(x, y), bytes);
    });
    out.Append(record.data(), record.size());
}

void PathChange::Restore(RasterImage& raster) const {
    auto from = before_.begin();
    ForEachPathPixel(raster, path_, [&](std::int32_t x, std::int32_t y) {
        if (from != before_.end())
            raster.WriteRaw(x, y, *from++);
    });
}

RunRecorder::RunRecorder(const RasterImage& raster, StepStore& out)
    : bits_(raster.BitsPerPixel()), runValue_(WaterBlueValue(raster)), out_(out) {}

void RunRecorder::Piece(std::int32_t y, std::int32_t x0, std::int32_t x1,
                        const std::uint8_t* before, const std::uint8_t* after) {
    // Most pieces of a map are land or water already: nothing to look at pixel by pixel.
    if (failed_ || std::memcmp(before, after, (std::size_t(x1 - x0) * bits_ + 7) / 8) == 0)
        return;
    // A changed run is cut where what its pixels became changes: water blue is the header's
    // value, any other the record's own.
    auto append = [&](std::int32_t first, std::int32_t count) {
        for (std::int32_t i = first; i < first + count;) {
            const std::uint32_t value = PieceValue(after, bits_, 0, i);
            std::int32_t end = i + 1;
            while (end < first + count && PieceValue(after, bits_, 0, end) == value)
                ++end;
            AppendRun(y, x0 + i, end - i, before, x0, value);
            i = end;
        }
    };
    const std::int32_t count = x1 - x0;
    switch (bits_) {
    case 8:
        return ForEachChangedRun<1>(before, after, count, append);
    case 16:
        return ForEachChangedRun<2>(before, after, count, append);
    case 24:
        return ForEachChangedRun<3>(before, after, count, append);
    case 32:
        return ForEachChangedRun<4>(before, after, count, append);
    }
    std::int32_t x = x0;
    while (x < x1) {
        if (PieceValue(before, bits_, x0, x) == PieceValue(after, bits_, x0, x)) {
            ++x;
            continue;
        }
        const std::int32_t start = x;
        while (x < x1 && PieceValue(before, bits_, x0, x) != PieceValue(after, bits_, x0, x))
            ++x;
        append(start - x0, x - start);
    }
}

void RunRecorder::AppendRun(std::int32_t y, std::int32_t x, std::int32_t count,
                            const std::uint8_t* before, std::int32_t firstColumn,
                            std::uint32_t became) {
    bytes_.clear();
    bytes_.push_back(became == runValue_ ? kRun : kValueRun);
    for (std::int32_t v : {y, x, count})
        PutInt(bytes_, v);
    if (became != runValue_)
        PutValue(bytes_, became, 4);
    if (bits_ >= 8) {
        const std::size_t bytes = ValueBytes(bits_);
        const std::uint8_t* from = before + std::size_t(x - firstColumn) * bytes;
        bytes_.insert(bytes_.end(), from, from + std::size_t(count) * bytes);
    } else {
        for (std::int32_t i = 0; i < count; ++i)
            bytes_.push_back(std::uint8_t(PieceValue(before, bits_, firstColumn, x + i)));
    }
    try {
        out_.Append(bytes_.data(), bytes_.size());
    } catch (const Exception&) {
        // No room on disk: the pass goes on unrecorded.
        failed_ = true;
    }
    box_.Add(x, y, count);
}

void AppendChangeHeader(const RasterImage& raster, StepStore& out) {
    std::vector<std::uint8_t> header{kHeader, std::uint8_t(raster.BitsPerPixel())};
    PutInt(header, raster.Width());
    PutInt(header, raster.Height());
    // Runs became water blue as this picture stores it.
    PutValue(header, WaterBlueValue(raster), 4);
    out.Append(header.data(), header.size());
}

namespace {

void AppendIndexedWhole(std::uint8_t tag, const RasterImage& indexed, StepStore& out) {
    std::vector<std::uint8_t> head{tag, std::uint8_t(indexed.BitsPerPixel()),
                                   std::uint8_t(indexed.Order() == RowOrder::TopDown)};
    PutInt(head, indexed.Width());
    PutInt(head, indexed.Height());
    PutInt(head, std::int32_t(indexed.ColorTable().size()));
    for (TColor c : indexed.ColorTable())
        PutValue(head, c, 4);
    out.Append(head.data(), head.size());
    out.Append(indexed.Bytes().data(), indexed.Bytes().size());
}

void PutTable(std::vector<std::uint8_t>& out, const std::vector<TColor>& table) {
    PutInt(out, std::int32_t(table.size()));
    for (TColor c : table)
        PutValue(out, c, 4);
}

} // namespace

void AppendPromotion(const RasterImage& indexed, StepStore& out) {
    AppendIndexedWhole(kPromotion, indexed, out);
}

void AppendFormatChange(const RasterImage& before, const FormatChange& change, StepStore& out) {
    switch (change.room) {
    case TableRoom::Held:
        return;
    case TableRoom::Direct:
        return AppendPromotion(before, out);
    case TableRoom::Widened:
        AppendIndexedWhole(kWidening, before, out);
        break;
    case TableRoom::NewEntries:
        break;
    }
    // The widened picture has the narrow one's table and has it as its origin already.
    const bool widened = change.room == TableRoom::Widened;
    std::vector<std::uint8_t> record{kTable, std::uint8_t(widened ? 8 : before.BitsPerPixel()),
                                     std::uint8_t(!widened && before.Origin() == nullptr)};
    PutInt(record, before.Width());
    PutInt(record, before.Height());
    PutTable(record, before.ColorTable());
    PutTable(record, change.table);
    out.Append(record.data(), record.size());
}

namespace {

// A colour table as AppendFormatChange and AppendPromotion write it: its length, then its entries;
// more entries than bits can index is a record of another picture.
std::vector<TColor> ReadTable(StepStore::Reader& in, int bits) {
    const std::int32_t entries = ReadInt(in);
    if (entries < 0 || entries > (1 << bits))
        Mismatch();
    std::vector<TColor> table(std::size_t(entries), 0);
    for (TColor& c : table)
        c = TColor(ReadInt(in));
    return table;
}

// Reads a promotion or widening record (AppendPromotion, AppendFormatChange) and checks it against
// raster: the 24-bit or 8-bit picture (Undo), or the indexed one it was made from (Redo). Undo
// gives the indexed picture back; Redo returns the picture made from it again, which the step's
// other records then fit.
std::optional<RasterImage> ReplayPromotion(RasterImage& raster, StepStore::Reader& in,
                                           ChangeDirection direction, std::uint8_t tag) {
    std::uint8_t format[2];
    in.Read(format, 2);
    const int bits = format[0];
    const std::int32_t width = ReadInt(in);
    const std::int32_t height = ReadInt(in);
    if (!RasterImage::IsSupportedDepth(bits) || bits > 8 || width != raster.Width() ||
        height != raster.Height())
        Mismatch();
    std::vector<TColor> table = ReadTable(in, bits);
    const std::uint64_t bytes = RasterImage::StrideFor(width, bits) * std::uint64_t(height);
    if (direction == ChangeDirection::Redo) {
        if (raster.BitsPerPixel() != bits || raster.ColorTable() != table)
            Mismatch();
        in.Skip(bytes);
        return tag == kWidening ? WidenedToEight(raster) : PromotedToDirect(raster);
    }
    if (tag == kWidening ? raster.BitsPerPixel() != 8 : raster.IsIndexed())
        Mismatch();
    RasterImage indexed(width, height, bits, std::move(table), {},
                        format[1] ? RowOrder::TopDown : RowOrder::BottomUp);
    in.Read(indexed.Bytes().data(), indexed.Bytes().size());
    // An origin other than the indexed picture itself was the indexed picture's own (its table
    // had taken new colours).
    if (const IndexedOrigin* origin = raster.Origin();
        origin != nullptr && !(*origin == IndexedOrigin{bits, indexed.ColorTable()}))
        indexed.SetOrigin(std::make_shared<IndexedOrigin>(*origin));
    raster = std::move(indexed);
    return std::nullopt;
}

// A table change record (AppendFormatChange), its tag already read.
struct TableChange {
    int bits = 0;
    bool madeOrigin = false;
    std::int32_t width = 0, height = 0;
    std::vector<TColor> before, after;

    // Whether raster is the picture the change leads from (Redo) or to (Undo).
    void Check(const RasterImage& raster, ChangeDirection direction) const {
        const bool undo = direction == ChangeDirection::Undo;
        const bool origin =
            undo ? raster.Origin() != nullptr : (raster.Origin() == nullptr) == madeOrigin;
        if (raster.BitsPerPixel() != bits || raster.Width() != width || raster.Height() != height ||
            raster.ColorTable() != (undo ? after : before) || !origin)
            Mismatch();
    }
    // What the picture takes in the direction given, made before any pixel changes: Apply
    // itself needs no memory, so that a replay that runs out of it part way changes nothing.
    void Prepare(const RasterImage& raster, ChangeDirection direction) {
        const bool undo = direction == ChangeDirection::Undo;
        table = undo ? before : after;
        if (undo ? madeOrigin : raster.Origin() != nullptr)
            return;
        origin = std::make_shared<IndexedOrigin>(IndexedOrigin{bits, before});
    }
    void Apply(RasterImage& raster, ChangeDirection direction) {
        raster.SetColorTable(std::move(table));
        if (direction == ChangeDirection::Undo ? madeOrigin : raster.Origin() == nullptr)
            raster.SetOrigin(std::move(origin));
    }

    std::vector<TColor> table;
    std::shared_ptr<const IndexedOrigin> origin;
};

TableChange ReadTableChange(StepStore::Reader& in) {
    TableChange change;
    std::uint8_t format[2];
    in.Read(format, 2);
    change.bits = format[0];
    if (change.bits != 1 && change.bits != 4 && change.bits != 8)
        Mismatch();
    change.madeOrigin = format[1] != 0;
    change.width = ReadInt(in);
    change.height = ReadInt(in);
    change.before = ReadTable(in, change.bits);
    change.after = ReadTable(in, change.bits);
    return change;
}

// The header record's fields (AppendChangeHeader), its tag already read.
struct ChangeHeader {
    int bits = 0;
    std::int32_t width = 0, height = 0;
    std::uint32_t runValue = 0;
};

ChangeHeader ReadChangeHeader(StepStore::Reader& in) {
    ChangeHeader header;
    std::uint8_t bits = 0;
    in.Read(&bits, 1);
    header.bits = bits;
    header.width = ReadInt(in);
    header.height = ReadInt(in);
    header.runValue = std::uint32_t(ReadInt(in));
    return header;
}

} // namespace

void ReplayChanges(RasterImage& raster, const StepStore& store, ChangeDirection direction) {
    StepStore::Reader in(store);
    std::uint8_t tag = ReadTag(in);
    // A redone promotion is a picture of its own until every record is in: a replay that fails
    // part way (out of memory) leaves raster as it was wherever it can.
    std::optional<RasterImage> promoted;
    if (tag == kPromotion || tag == kWidening) {
        promoted = ReplayPromotion(raster, in, direction, tag);
        // The indexed picture is the one before the step: nothing of the rest is needed.
        if (direction == ChangeDirection::Undo)
            return;
        tag = ReadTag(in);
    }
    RasterImage& target = promoted ? *promoted : raster;
    // The table changes no pixel: it is taken with them, once every record is read.
    std::optional<TableChange> table;
    if (tag == kTable) {
        table = ReadTableChange(in);
        table->Check(target, direction);
        table->Prepare(target, direction);
        tag = ReadTag(in);
    }
    if (tag != kHeader)
        Mismatch();
    const ChangeHeader header = ReadChangeHeader(in);
    const int bits = header.bits;
    const std::int32_t width = header.width, height = header.height;
    const std::uint32_t runValue = header.runValue;
    if (bits != target.BitsPerPixel() || width != target.Width() || height != target.Height())
        Mismatch();
    // Paths are all read before any is drawn. Paths of one step may cross (waves removed
    // together): undone, they go back last first.
    std::vector<PathRecord> paths;
    while (!in.AtEnd()) {
        switch (tag = ReadTag(in)) {
        case kPath:
            paths.push_back(ReadPath(in, width, height, bits));
            break;
        case kRun:
        case kValueRun:
            ReplayRun(target, in, direction, runValue, tag == kValueRun);
            break;
        default:
            Mismatch();
        }
    }
    if (direction == ChangeDirection::Undo)
        std::reverse(paths.begin(), paths.end());
    for (const PathRecord& path : paths)
        ReplayPath(target, path, direction);
    if (table)
        table->Apply(target, direction);
    if (promoted)
        raster = std::move(*promoted);
}

std::optional<std::vector<TColor>> TableBefore(const StepStore& store) {
    StepStore::Reader in(store);
    const std::uint8_t tag = ReadTag(in);
    if (tag == kTable)
        return ReadTableChange(in).before;
    if (tag != kPromotion && tag != kWidening)
        return std::nullopt;
    std::uint8_t format[2];
    in.Read(format, 2);
    ReadInt(in);
    ReadInt(in);
    if (!RasterImage::IsSupportedDepth(format[0]) || format[0] > 8)
        Mismatch();
    return ReadTable(in, format[0]);
}

int ForEachRecordedPixel(const StepStore& store,
                         const std::function<void(const RecordedPixel&)>& visit) {
    StepStore::Reader in(store);
    std::uint8_t tag = ReadTag(in);
    if (tag == kPromotion || tag == kWidening) {
        std::uint8_t format[2];
        in.Read(format, 2);
        const std::int32_t width = ReadInt(in);
        const std::int32_t height = ReadInt(in);
        const std::int32_t entries = ReadInt(in);
        if (width < 0 || height < 0 || entries < 0 || entries > 256 ||
            !RasterImage::IsSupportedDepth(format[0]))
            Mismatch();
        in.Skip(std::size_t(entries) * 4 +
                RasterImage::StrideFor(width, format[0]) * std::uint64_t(height));
        tag = ReadTag(in);
    }
    if (tag == kTable) {
        ReadTableChange(in);
        tag = ReadTag(in);
    }
    if (tag != kHeader)
        Mismatch();
    const ChangeHeader header = ReadChangeHeader(in);
    const int bits = header.bits;
    const std::int32_t width = header.width, height = header.height;
    const std::size_t bytes = ValueBytes(bits);
    while (!in.AtEnd()) {
        const std::uint8_t tag = ReadTag(in);
        switch (tag) {
        case kPath: {
            const PathRecord record = ReadPath(in, width, height, bits);
            const std::uint8_t* from = record.values.data();
            ForEachPathPixel(width, height, record.path, [&](std::int32_t x, std::int32_t y) {
                visit({x, y, GetValue(from, bytes)});
                from += bytes;
            });
            break;
        }
        case kRun:
        case kValueRun: {
            const std::int32_t y = ReadInt(in);
            const std::int32_t x = ReadInt(in);
            const std::int32_t count = ReadInt(in);
            if (tag == kValueRun)
                ReadInt(in); // what the run became
            if (y < 0 || y >= height || x < 0 || count < 0 || count > width - x)
                Mismatch();
            std::vector<std::uint8_t> values(std::size_t(count) * bytes);
            in.Read(values.data(), values.size());
            for (std::int32_t i = 0; i < count; ++i)
                visit({x + i, y, GetValue(values.data() + std::size_t(i) * bytes, bytes)});
            break;
        }
        default:
            Mismatch();
        }
    }
    return bits;
}

} // namespace tidemoor
