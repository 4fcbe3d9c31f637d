#pragma once

#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/editing/BlueWater.h"
#include "model/editing/IndexedPromotion.h"
#include "model/history/StepStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tidemoor {

// What an edit changed, as the stored bits of the changed pixels, kept in a StepStore so the
// edit can be taken back and done again bit for bit (a colour table may hold a colour twice and
// 16-bit pixels have unused bits, so colours would not do). Two record shapes keep it small:
// a path, named by its segment, with each of its pixels' bits before and after; and runs along a
// row of pixels that all became one stored value, with their bits before.

// A wave's path or its removal: the pixels of the segment as DrawSegment draws them, and its
// start pixel (the marker, drawn even when the segment has no pixel). Made before the edit, it
// keeps the pixels' bits; Finish, after the edit, appends their bits before and after.
// Watches the paths an edit writes, to record their pixels (PathChange).
class PathWatcher {
public:
    virtual ~PathWatcher() = default;
    // The path's pixels are about to be written; they are as they were.
    virtual void Before(const RasterImage& raster, const Segment& path) = 0;
    // The path last named is written.
    virtual void After(const RasterImage& raster) = 0;
};

class PathChange {
public:
    PathChange(const RasterImage& raster, Segment path);
    void Finish(const RasterImage& raster, StepStore& out) const;
    // Gives the path's pixels the bits they had when it was made; needs no memory.
    void Restore(RasterImage& raster) const;
    PixelBox Box() const { return box_; }

private:
    Segment path_;
    std::vector<std::uint32_t> before_;
    PixelBox box_;
};

// Watches the blue-water pass (or a clean) and appends runs of the pixels it changed. A run that
// became the stored value of water blue keeps only its bits before; one that became another value
// (white, in a clean) names that value too. A store whose temporary file
// cannot be made or written ends the recording, never the pass; running out of memory ends the
// pass (std::bad_alloc), with the runs appended so far whole in the store.
class RunRecorder final : public BlueWaterWatcher {
public:
    RunRecorder(const RasterImage& raster, StepStore& out);
    void Piece(std::int32_t y, std::int32_t x0, std::int32_t x1, const std::uint8_t* before,
               const std::uint8_t* after) override;
    PixelBox Box() const { return box_; }
    bool Failed() const { return failed_; }

private:
    void AppendRun(std::int32_t y, std::int32_t x, std::int32_t count, const std::uint8_t* before,
                   std::int32_t firstColumn, std::uint32_t became);

    int bits_;
    std::uint32_t runValue_; // water blue's stored value, which the header names
    StepStore& out_;
    bool failed_ = false;
    PixelBox box_;
    std::vector<std::uint8_t> bytes_;
};

// Opens a step's records, before any other: the size and format of the picture they belong to,
// and the stored value the runs became (water blue as this picture stores it).
void AppendChangeHeader(const RasterImage& raster, StepStore& out);

// Opens the records of a step that made an indexed picture 24-bit (PromotedToDirect) before it
// changed any pixel: the indexed picture whole, so that undo gives it back bit for bit. The
// header and the pixel records of the 24-bit picture follow.
void AppendPromotion(const RasterImage& indexed, StepStore& out);

// Opens the records of a step that changed an indexed picture's format before any pixel
// (FormatChangeFor): a promotion as AppendPromotion writes it; a widening, the narrow picture
// whole, then the new table; or the new table alone. A table record keeps both tables and
// whether the change made the picture's origin, so that undo and redo give it back bit for bit.
void AppendFormatChange(const RasterImage& before, const FormatChange& change, StepStore& out);

enum class ChangeDirection { Undo, Redo };

// Puts the recorded bits back (Undo) or the edit's result again (Redo); a step that opens with a
// promotion (or a widening) gives the indexed picture back on Undo and makes it 24-bit (8-bit)
// again on Redo, and a table change sets the table it had before or after. Throws
// Exception
// (NotValid) when the records do not belong to a picture of this size and format, (ReadError)
// when the store cannot be read back.
void ReplayChanges(RasterImage& raster, const StepStore& store, ChangeDirection direction);

// The table of the indexed picture a step found, when the step opens by changing that picture's
// format (AppendPromotion, AppendFormatChange); none otherwise. Reads only that record. Throws as
// ReplayChanges does on records it cannot read.
std::optional<std::vector<TColor>> TableBefore(const StepStore& store);

// A pixel a step's records wrote, with its stored value before the step.
struct RecordedPixel {
    std::int32_t x = 0, y = 0;
    std::uint32_t before = 0;
};

// Visits every pixel a step's records wrote (a path's pixels all count, changed or not), in the
// order they were recorded; returns the bits per pixel of the picture the step changed, which
// the values are stored in. Throws as ReplayChanges does on records it cannot read.
int ForEachRecordedPixel(const StepStore& store,
                         const std::function<void(const RecordedPixel&)>& visit);

} // namespace tidemoor
