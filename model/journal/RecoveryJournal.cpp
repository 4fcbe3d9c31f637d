#include "model/journal/RecoveryJournal.h"

#include <new>
#include <vector>

namespace tidemoor {

RecoveryJournal::RecoveryJournal(std::unique_ptr<JournalWriter> writer, const HistorySteps& history,
                                 Start start, Failed failed)
    : writer_(std::move(writer)), history_(history), start_(std::move(start)),
      failed_(std::move(failed)) {}

RecoveryJournal::~RecoveryJournal() {
    JournalWriter::End(std::move(writer_));
}

template <typename Writing> void RecoveryJournal::Record(Writing&& write) {
    if (!writer_)
        return;
    try {
        std::forward<Writing>(write)(*writer_);
    } catch (const std::bad_alloc&) {
        // A record the journal could not take: it no longer leads to the picture, so it goes,
        // and recovery is off for this session.
        writer_->Remove();
        JournalWriter::End(std::move(writer_));
        failed_("Out of memory");
        return;
    }
    if (const std::optional<std::string> failure = writer_->TakeFailure())
        failed_(*failure);
}

void RecoveryJournal::BeginAnew() {
    Record([&](JournalWriter& writer) {
        // The base is the picture as it is now; the steps the history keeps are all done here (a
        // new beginning follows a push or a cleared history), so the picture already holds them.
        std::vector<EditRecord> prior;
        prior.reserve(std::size_t(history_.Count()));
        for (int i = 0; i < history_.Count(); ++i)
            prior.push_back(history_.RecordAt(i));
        const JournalStart start = start_();
        writer.StartAnew(start.base, start.picture, prior);
    });
}

void RecoveryJournal::Remove() {
    if (writer_)
        writer_->Remove();
    JournalWriter::End(std::move(writer_));
}

void RecoveryJournal::Cut(int) {
    // Nothing to write: a step after undos replaces those that could be redone when read back.
}

void RecoveryJournal::Dropped(int) {
    // The journal keeps the dropped steps until it begins anew: they count against its bound.
}

void RecoveryJournal::Pushed(const EditRecord& record) {
    if (!writer_)
        return;
    // The journal keeps the steps the history dropped or cut off until they weigh twice what the
    // history may hold in memory; then it begins anew from this picture with the steps still kept.
    if (writer_->StepBytes() > history_.RecordBytes() + 2 * history_.Budget())
        return BeginAnew();
    Record([&](JournalWriter& writer) { writer.AppendStep(record); });
}

void RecoveryJournal::Moved(int done) {
    Record([&](JournalWriter& writer) { writer.AppendMove(done); });
}

} // namespace tidemoor
