#pragma once

#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/files/ByteDigest.h"
#include "model/history/EditRecord.h"
#include "model/history/StepStore.h"
#include "model/history/WaveMemory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace tidemoor {

// The recovery journal of one editor: what its undo history holds, on disk, so that the work
// comes back after the editor dies. The file opens with kJournalMagic, then framed records:
//   marker (4 bytes), kind (1), payload length (8), payload, digest (8) of kind, length and payload
// all little-endian. The first record is the base (the working picture when the history began);
// then come steps and moves in the order they happened. A record cut short or damaged ends what
// can be read: everything before it is whole.

inline constexpr char kJournalMagic[8] = {'T', 'M', 'J', 'O', 'U', 'R', 'N', '1'};

enum class JournalKind : std::uint8_t {
    Base = 1,
    // A step the history keeps whose pixels the base already holds (the journal began anew
    // while it was kept): it joins the history without changing the picture.
    PriorStep = 2,
    Step = 3,
    // The history's position: how many of its steps are done.
    Move = 4,
};

// What the history began from.
struct JournalBase {
    std::int64_t time = 0; // seconds since the epoch
    std::string name;      // the picture's file name, for the user
    ViewExtent imported{}; // the size the last import recorded
    WaveMemory memory;     // the last wave and whether Delete Last Wave may paint it
};

// Writes whole records to fd, each with as few write(2) calls as its size allows. Throws
// Exception (WriteError) with the system's reason when a write fails.
void WriteJournalMagic(int fd);

// The journal's opening and its base record, written in pieces at the start of a file with
// pwrite(2), the file offset left alone: the head and fields, the picture's bytes in order, then
// the end. The base may be copied from the live picture while it is edited (a fuzzy checkpoint):
// the records journaled from its start on follow it, and a restore applies them all; pixel records
// set absolute values, so every pixel ends right whatever moment the copy caught it. The end says
// how many of the records after the base were journaled while it was copied: until they are all
// read, its picture is not whole. None of the pieces allocates or throws: each returns 0 or the
// errno of the failure.
class JournalBaseOut {
public:
    // picture: none when the editor has no working picture; only its format is read here.
    JournalBaseOut(const JournalBase& base, const RasterImage* picture);
    // What the base takes in the file, and its picture's bytes among that.
    std::uint64_t Bytes() const;
    std::uint64_t PixelBytes() const { return pixelBytes_; }
    int Head(int fd) noexcept;
    // The next n bytes of the picture.
    int Pixels(int fd, const std::uint8_t* p, std::size_t n) noexcept;
    // settle: the records after the base that its picture needs.
    int End(int fd, std::uint64_t settle) noexcept;

private:
    std::vector<std::uint8_t> head_; // the magic, the record's head and its fields
    ByteDigest digest_;              // of the record's kind, length and payload so far
    std::uint64_t pixelBytes_ = 0;
    std::uint64_t at_ = 0; // where the next piece goes
};

// Writes the step's record; returns the bytes it takes in the file, which JournalStepBytes
// tells beforehand.
std::uint64_t WriteJournalStep(int fd, const EditRecord& step, bool prior);
std::uint64_t JournalStepBytes(const EditRecord& step);
void WriteJournalMove(int fd, int index);

// A journal read back: what could be read, in order.
struct JournalEvent {
    JournalKind kind = JournalKind::Step;
    EditRecord step; // PriorStep, Step
    int index = 0;   // Move
};

struct JournalContents {
    bool hasBase = false;
    JournalBase base;
    std::optional<RasterImage> picture;
    std::vector<JournalEvent> events;
    // The steps among the events, and the bytes their records take in the file.
    int steps = 0;
    std::uint64_t stepBytes = 0;
    // Steps after the first record that could not be read (cut short or damaged); they cannot be
    // restored, since each builds on the one before.
    int unreadSteps = 0;
    // Why reading stopped early, for the user; empty when the journal was read to its end.
    std::string problem;
    // Where the whole records end.
    std::uint64_t wholeBytes = 0;
};

// Reads the journal open at fd as input from outside: every length is checked against the file
// and the import's limits before anything is allocated, nothing is trusted, nothing throws for
// bad contents. withContents: false only counts the steps (no picture, no step bytes kept).
// stepMemory: what each step's store keeps in memory before it moves to a temporary file.
// stop: once it is requested, reading ends at the next read, as if the file ended there.
JournalContents ReadJournal(int fd, bool withContents, std::size_t stepMemory = 128u << 20,
                            std::stop_token stop = {});

} // namespace tidemoor
