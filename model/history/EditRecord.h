#pragma once

#include "model/core/Geometry.h"
#include "model/history/StepStore.h"
#include "model/history/WaveMemory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tidemoor {

// One edit of the working picture as the history keeps it and the journal writes it: the records
// of the pixels it changed (in memory or, when big, in a temporary file) and the wave memory on
// either side. It names no picture: it applies to whichever one the editor is working on.
struct EditRecord {
    std::string text; // UTF-8
    std::shared_ptr<const StepStore> changes;
    PixelBox box;
    WaveMemory before;
    WaveMemory after;
    // Set on the step of a wave.
    std::optional<PlacedWave> wave;
};

// The steps an undo history keeps, oldest first, as those who follow it read them.
class HistorySteps {
public:
    virtual int Count() const = 0;
    virtual const EditRecord& RecordAt(int index) const = 0;
    // The bytes of the kept steps' records, in memory or in a temporary file.
    virtual std::uint64_t RecordBytes() const = 0;
    // The most bytes the history keeps in memory.
    virtual std::size_t Budget() const = 0;

protected:
    ~HistorySteps() = default;
};

// What an undo history tells those who follow it, each once the history is as it says.
class HistoryObserver {
public:
    // The steps that could be redone went: an edit came after undos. Pushed follows.
    virtual void Cut(int count) = 0;
    // A step joined the history as its newest, done.
    virtual void Pushed(const EditRecord& record) = 0;
    // The oldest steps went to keep the history within its budget (or every step, when the
    // picture they lead to is about to end).
    virtual void Dropped(int count) = 0;
    // An undo or a redo of one step: done steps now.
    virtual void Undone(int done) = 0;
    virtual void Redone(int done) = 0;
    // A new history: nothing to undo or redo, beginning from the picture as it is now.
    virtual void Cleared() = 0;

protected:
    ~HistoryObserver() = default;
};

// A step of the undo history as the wave rules read it (model/waves): its pixel records, the box
// they lie in and the wave it drew, if it drew one. It points into the history's own record.
struct DoneStep {
    const StepStore* changes = nullptr;
    PixelBox box;
    const PlacedWave* wave = nullptr;
};

// The steps of the history that are done, oldest first: step(i) for i below done. No history:
// done is 0.
struct DoneSteps {
    int done = 0;
    std::function<DoneStep(int)> step;
};

} // namespace tidemoor
