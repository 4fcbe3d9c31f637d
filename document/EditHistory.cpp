#include "document/EditHistory.h"

#include <QUndoCommand>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace tidemoor::document {

// A step on the stack. The edit has happened when it is pushed, so its first redo does nothing.
// It keeps its record shared (a rebuilt stack's commands share it with those they replace) and
// reports what its records keep in memory; each later undo and redo applies it and tells the
// history's observers.
class EditHistory::Command final : public QUndoCommand {
public:
    Command(std::shared_ptr<const EditRecord> record, EditHistory& history)
        : QUndoCommand(QString::fromStdString(record->text)), record_(std::move(record)),
          history_(history), bytes_(record_->changes->MemoryBytes()) {}

    void undo() override {
        history_.apply_(*record_, ChangeDirection::Undo);
        history_.Tell([&](HistoryObserver& o) { o.Undone(position_); });
    }
    void redo() override {
        if (!std::exchange(pushed_, true))
            return;
        history_.apply_(*record_, ChangeDirection::Redo);
        history_.Tell([&](HistoryObserver& o) { o.Redone(position_ + 1); });
    }

    const std::shared_ptr<const EditRecord>& Record() const { return record_; }
    std::size_t MemoryBytes() const { return bytes_; }
    // Its place on the stack, set as it is pushed.
    void Place(int position) { position_ = position; }

private:
    std::shared_ptr<const EditRecord> record_;
    EditHistory& history_;
    const std::size_t bytes_;
    int position_ = 0;
    bool pushed_ = false;
};

namespace {

template <typename Command> const Command& CommandAt(const QUndoStack& stack, int index) {
    return static_cast<const Command&>(*stack.command(index));
}

// Hands the command to the stack. Deleting the steps that could be redone leaves room for it; with
// none of them only the append can fail, which leaves the stack as it was. Once the stack holds
// the step it is in, whatever a follower of the stack's signals could not do for want of memory.
template <typename Command> void PushOwned(QUndoStack& stack, std::unique_ptr<Command> command) {
    const int count = stack.index() + 1;
    command->Place(stack.index());
    auto taken = [&] {
        return stack.count() == count && stack.command(count - 1) == command.get();
    };
    try {
        stack.push(command.get());
    } catch (const std::bad_alloc&) {
        if (!taken())
            throw;
    } catch (...) {
        if (taken())
            (void)command.release();
        throw;
    }
    (void)command.release();
}

} // namespace

EditHistory::EditHistory(Apply apply) : apply_(std::move(apply)) {}

EditHistory::~EditHistory() = default;

void EditHistory::AddObserver(HistoryObserver& observer) {
    observers_.push_back(&observer);
}

void EditHistory::RemoveObserver(HistoryObserver& observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer),
                     observers_.end());
}

template <typename Telling> void EditHistory::Tell(Telling&& tell) {
    for (std::size_t i = 0; i < observers_.size(); ++i)
        tell(*observers_[i]);
}

std::unique_ptr<StepStore> EditHistory::NewStore() const {
    return std::make_unique<StepStore>(budget_, spillFolder_);
}

bool EditHistory::Push(EditRecord record) {
    // Made before the stack changes: a push that runs out of memory leaves the history as it was.
    auto command =
        std::make_unique<Command>(std::make_shared<const EditRecord>(std::move(record)), *this);
    const std::shared_ptr<const EditRecord> pushed = command->Record();
    std::size_t memory = memory_ + command->MemoryBytes();
    std::uint64_t records = records_ + pushed->changes->Size();
    // The push deletes the steps that could be redone.
    const int cut = stack_.count() - stack_.index();
    for (int i = stack_.index(); i < stack_.count(); ++i) {
        memory -= CommandAt<Command>(stack_, i).MemoryBytes();
        records -= CommandAt<Command>(stack_, i).Record()->changes->Size();
    }
    PushOwned(stack_, std::move(command));
    memory_ = memory;
    records_ = records;
    const int before = stack_.count();
    if (memory_ > budget_)
        DropOldest();
    const int dropped = before - stack_.count();
    if (cut > 0)
        Tell([&](HistoryObserver& o) { o.Cut(cut); });
    Tell([&](HistoryObserver& o) { o.Pushed(*pushed); });
    if (dropped > 0)
        Tell([&](HistoryObserver& o) { o.Dropped(dropped); });
    return memory > budget_;
}

const EditRecord& EditHistory::RecordAt(int index) const {
    return *CommandAt<Command>(stack_, index).Record();
}

int EditHistory::Empty() {
    const int count = stack_.count();
    stack_.clear();
    memory_ = 0;
    records_ = 0;
    return count;
}

void EditHistory::Clear() {
    Empty();
    Tell([](HistoryObserver& o) { o.Cleared(); });
}

void EditHistory::DropAll() {
    if (const int dropped = Empty(); dropped > 0)
        Tell([&](HistoryObserver& o) { o.Dropped(dropped); });
}

void EditHistory::DropOldest() {
    // QUndoStack cannot remove its oldest commands, so the stack is built again from the steps
    // that stay. Right after a push there is nothing to redo: every step is below the index. The
    // new commands are made first; without the memory for them the history keeps every step.
    std::vector<std::unique_ptr<Command>> kept;
    std::size_t memory = 0;
    std::uint64_t records = 0;
    try {
        for (int i = stack_.count() - 1; i >= 0; --i) {
            const Command& command = CommandAt<Command>(stack_, i);
            // The newest step always stays; its store keeps within the budget by itself.
            if (memory + command.MemoryBytes() > budget_ && !kept.empty())
                break;
            memory += command.MemoryBytes();
            records += command.Record()->changes->Size();
            kept.push_back(std::make_unique<Command>(command.Record(), *this));
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    Empty();
    // The cleared stack keeps its room: these pushes need no memory.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        PushOwned(stack_, std::move(*it));
    memory_ = memory;
    records_ = records;
}

DoneSteps EditHistory::Done() const {
    return {Stack().index(), [this](int i) {
                const EditRecord& record = RecordAt(i);
                return DoneStep{record.changes.get(), record.box,
                                record.wave ? &*record.wave : nullptr};
            }};
}

std::size_t EditHistory::Rebuild(std::vector<JournalEvent>& events,
                                 const std::function<void(const EditRecord&)>& apply,
                                 const std::function<bool()>& goOn, std::string& problem) {
    std::size_t next = 0;
    for (; next < events.size() && goOn(); ++next) {
        JournalEvent& event = events[next];
        try {
            if (event.kind == JournalKind::Move) {
                stack_.setIndex(event.index);
                continue;
            }
            if (event.kind == JournalKind::Step)
                apply(event.step);
            Push(std::move(event.step));
        } catch (const std::exception& e) {
            problem = e.what();
            break;
        }
    }
    return next;
}

} // namespace tidemoor::document
