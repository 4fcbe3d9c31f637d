#pragma once

#include "model/core/RasterImage.h"
#include "model/history/EditRecord.h"
#include "model/journal/JournalRecords.h"
#include "model/journal/JournalWriter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tidemoor {

// What a new beginning of the journal starts from: the editor's state as it is now.
struct JournalStart {
    JournalBase base;
    LivePicture picture; // none: the editor has no working picture
};

// The recovery journal of one undo history: it follows the history (an observer of it) and
// writes down each step, undo and redo. It begins anew (a new base, the kept steps after it)
// when the history begins anew, and when the steps it holds beyond the history's own (those the
// history dropped or cut off) weigh more than twice the history's memory budget: so the journal
// stays within a bound of the history it stands for, and a restore replays no more than that.
// Failures stop it; each is told once, through failed. Without the memory for a record the
// journal no longer leads to the picture, so it removes itself and says "Out of memory".
class RecoveryJournal final : public HistoryObserver {
public:
    using Start = std::function<JournalStart()>;
    using Failed = std::function<void(const std::string& message)>;
    // history: the steps the journal stands for; start: asked at each new beginning.
    RecoveryJournal(std::unique_ptr<JournalWriter> writer, const HistorySteps& history, Start start,
                    Failed failed);
    // The journal stays as it is; its end waits for the disk a bounded time (JournalWriter::End).
    ~RecoveryJournal();
    RecoveryJournal(const RecoveryJournal&) = delete;
    RecoveryJournal& operator=(const RecoveryJournal&) = delete;

    // Whether it is still journaling; after a failure for want of memory it is not.
    bool Active() const { return writer_ != nullptr; }
    JournalWriter* Writer() const { return writer_.get(); }
    // Begins anew from the editor's state as it is now, the history's steps (all done) kept.
    void BeginAnew();
    // The editor was closed: the journal goes.
    void Remove();

    void Cut(int count) override;
    void Pushed(const EditRecord& record) override;
    void Dropped(int count) override;
    void Undone(int done) override { Moved(done); }
    void Redone(int done) override { Moved(done); }
    void Cleared() override { BeginAnew(); }

private:
    void Moved(int done);
    // Runs a write; then tells a failure the writer met, if any.
    template <typename Writing> void Record(Writing&& write);

    std::unique_ptr<JournalWriter> writer_;
    const HistorySteps& history_;
    Start start_;
    Failed failed_;
};

} // namespace tidemoor
