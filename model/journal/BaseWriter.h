#pragma once

#include "model/core/PictureLock.h"
#include "model/core/RasterImage.h"
#include "model/files/Descriptor.h"
#include "model/journal/JournalRecords.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tidemoor {

// The picture a base is written from, as the editor holds it: shared, so that it outlives its
// replacement (an import, a promotion to 24-bit) while the base is copied, and the lock its
// edits take. No picture: the editor has none.
struct LivePicture {
    std::shared_ptr<const RasterImage> picture;
    std::shared_ptr<PictureLock> lock;
};

// Writes a journal's base from the live picture while editing goes on: a band of its bytes at a
// time is copied into a small buffer under the picture's lock, then written, so an edit waits at
// most for one band's copy and never for the disk, and no copy of the picture is made. What it
// writes is fuzzy (each band as it was when copied); the records journaled from its start on put
// every pixel right (JournalBaseOut). It runs on the thread that calls Copy; Stop may come from
// any other.
class BaseWriter {
public:
    // fd: the file the base goes to, at its start; kept open by a copy of its own.
    BaseWriter(int fd, const JournalBase& base, LivePicture live);
    static constexpr std::size_t kBandBytes = std::size_t(1) << 20;

    // What the base takes in the file, and its picture's bytes.
    std::uint64_t Bytes() const { return out_.Bytes(); }
    std::uint64_t PixelBytes() const { return out_.PixelBytes(); }
    // Copies the picture into the file and lets the picture go: 0, the errno of a failed write,
    // or -1 when stopped. On the editing thread itself (locked false) no edit can come meanwhile,
    // and that thread may be inside an edit that holds the lock: the copy does without it.
    int Copy(bool locked = true);
    // The picture's changes (PictureLock::Changes) when its last band was copied: the base may
    // hold any of them, and none after.
    std::uint64_t Changes() const { return changes_; }
    // Ends the record; settle: how many records after the base its picture needs.
    int Finish(std::uint64_t settle);

    // Copy returns -1 at the next band.
    void Stop() { stopped_.store(true); }
    bool Stopped() const { return stopped_.load(); }

private:
    Descriptor fd_;
    int dupError_ = 0; // why fd_ could not be made
    JournalBaseOut out_;
    LivePicture live_;
    // Where the picture's bytes were when the base began, taken on the editor's thread: the
    // copy's thread may look at the picture only under its lock.
    const std::uint8_t* start_ = nullptr;
    std::uint64_t changes_ = 0;
    std::atomic<bool> stopped_{false};
};

} // namespace tidemoor
