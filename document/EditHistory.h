#pragma once

#include "model/core/Geometry.h"
#include "model/history/EditRecord.h"
#include "model/history/PixelChanges.h"
#include "model/history/StepStore.h"
#include "model/history/WaveMemory.h"
#include "model/journal/JournalRecords.h"

#include <QString>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidemoor::document {

// The history's record and the wave memory are the model's: the recovery journal keeps them too.
using tidemoor::EditRecord;
using tidemoor::PlacedWave;
using tidemoor::WaveMemory;

// The undo history of one working picture, on a QUndoStack. QUndoStack limits only the number of
// steps, so the history keeps to a memory budget itself: the oldest steps go first; a step too
// big for the budget lives in an unlinked temporary file (its store moves there as it grows). It
// tells its observers of every change (HistoryObserver).
class EditHistory final : public HistorySteps {
public:
    // Enough for thousands of waves and a blue-water pass that changes a sixth of a 16384 x 16384
    // 24-bit map; bigger passes go to a temporary file.
    static constexpr std::size_t kDefaultBudget = std::size_t(128) << 20;

    using Apply = std::function<void(const EditRecord&, ChangeDirection)>;
    // apply puts a step's records into the working picture, back or forward.
    explicit EditHistory(Apply apply);
    ~EditHistory();

    QUndoStack& Stack() { return stack_; }
    const QUndoStack& Stack() const { return stack_; }

    std::size_t Budget() const override { return budget_; }
    void SetBudget(std::size_t bytes) { budget_ = bytes; }
    // Where a step too big for the budget goes; empty: TMPDIR, else /var/tmp, else /tmp.
    void SetSpillFolder(std::string folder) { spillFolder_ = std::move(folder); }

    // A store for the next step's records, its memory bounded by the budget.
    std::unique_ptr<StepStore> NewStore() const;
    // Followers of the history's changes, told in the order they were added; each stays until
    // removed or the history ends.
    void AddObserver(HistoryObserver& observer);
    void RemoveObserver(HistoryObserver& observer);

    // Adds a finished step (already applied to the picture); steps that could be redone are
    // dropped, then the oldest ones until the history is within its budget again. True when
    // oldest steps were dropped.
    bool Push(EditRecord record);
    // The steps on the stack, oldest first; those below Stack().index() are done.
    int Count() const override { return stack_.count(); }
    const EditRecord& RecordAt(int index) const override;
    // The done steps as the model's wave rules read them.
    DoneSteps Done() const;
    // Builds the history again from a journal's events, as it was made: a step is applied by
    // apply, as its redo applies it, and pushed; a step kept from before a new beginning is only
    // pushed (the picture holds it); a move goes through the history's own undo and redo. Stops
    // when goOn says so or an event fails (problem: why); returns how many events it took.
    std::size_t Rebuild(std::vector<JournalEvent>& events,
                        const std::function<void(const EditRecord&)>& apply,
                        const std::function<bool()>& goOn, std::string& problem);
    // A new history, beginning from the picture as it is now: nothing to undo or redo.
    void Clear();
    // Every step goes at once (their memory first: the picture they lead to is about to end);
    // Clear follows when the new history begins.
    void DropAll();

    // The bytes the kept steps hold in memory: the sum of what each step reports, kept up to
    // date as steps come and go.
    std::size_t MemoryBytes() const { return memory_; }
    // The bytes of the kept steps' records, in memory or in the temporary file.
    std::uint64_t RecordBytes() const override { return records_; }

private:
    class Command;
    void DropOldest();
    // Empties the stack and its counts; returns how many steps went.
    int Empty();
    template <typename Telling> void Tell(Telling&& tell);

    Apply apply_;
    QUndoStack stack_;
    std::size_t memory_ = 0;
    std::uint64_t records_ = 0;
    std::size_t budget_ = kDefaultBudget;
    std::string spillFolder_;
    std::vector<HistoryObserver*> observers_;
};

} // namespace tidemoor::document
