#include "document/EditHistory.h"

#include <QUndoCommand>

#include <new>
#include <vector>

namespace tidemoor::document {
namespace {

// A step on the stack. The edit has happened when it is pushed, so its first redo does nothing.
// It owns what it needs (its records and a copy of how to apply them) rather than referring into
// the history, and reports what its records keep in memory.
class EditCommand final : public QUndoCommand {
public:
    EditCommand(std::shared_ptr<const EditRecord> record, EditHistory::Apply apply)
        : QUndoCommand(record->text), record_(std::move(record)), apply_(std::move(apply)),
          bytes_(record_->changes->MemoryBytes()) {}

    void undo() override { apply_(*record_, ChangeDirection::Undo); }
    void redo() override {
        if (pushed_)
            apply_(*record_, ChangeDirection::Redo);
        pushed_ = true;
    }

    const std::shared_ptr<const EditRecord>& Record() const { return record_; }
    std::size_t MemoryBytes() const { return bytes_; }

private:
    std::shared_ptr<const EditRecord> record_;
    const EditHistory::Apply apply_;
    const std::size_t bytes_;
    bool pushed_ = false;
};

const EditCommand& CommandAt(const QUndoStack& stack, int index) {
    return static_cast<const EditCommand&>(*stack.command(index));
}

// Hands the command to the stack. Deleting the steps that could be redone leaves room for it; with
// none of them only the append can fail, which leaves the stack as it was. Once the stack holds
// the step it is in, whatever a follower of the stack's signals could not do for want of memory.
void PushOwned(QUndoStack& stack, std::unique_ptr<EditCommand> command) {
    const int count = stack.index() + 1;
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

std::unique_ptr<StepStore> EditHistory::NewStore() const {
    return std::make_unique<StepStore>(budget_, spillFolder_);
}

bool EditHistory::Push(EditRecord record) {
    // Made before the stack changes: a push that runs out of memory leaves the history as it was.
    auto command = std::make_unique<EditCommand>(
        std::make_shared<const EditRecord>(std::move(record)), apply_);
    std::size_t memory = memory_ + command->MemoryBytes();
    std::uint64_t records = records_ + command->Record()->changes->Size();
    // The push deletes the steps that could be redone.
    for (int i = stack_.index(); i < stack_.count(); ++i) {
        memory -= CommandAt(stack_, i).MemoryBytes();
        records -= CommandAt(stack_, i).Record()->changes->Size();
    }
    PushOwned(stack_, std::move(command));
    memory_ = memory;
    records_ = records;
    if (memory_ <= budget_)
        return false;
    DropOldest();
    return true;
}

const EditRecord& EditHistory::RecordAt(int index) const {
    return *CommandAt(stack_, index).Record();
}

void EditHistory::Clear() {
    stack_.clear();
    memory_ = 0;
    records_ = 0;
}

void EditHistory::DropOldest() {
    // QUndoStack cannot remove its oldest commands, so the stack is built again from the steps
    // that stay. Right after a push there is nothing to redo: every step is below the index. The
    // new commands are made first; without the memory for them the history keeps every step.
    std::vector<std::unique_ptr<EditCommand>> kept;
    std::size_t memory = 0;
    std::uint64_t records = 0;
    try {
        for (int i = stack_.count() - 1; i >= 0; --i) {
            const EditCommand& command = CommandAt(stack_, i);
            // The newest step always stays; its store keeps within the budget by itself.
            if (memory + command.MemoryBytes() > budget_ && !kept.empty())
                break;
            memory += command.MemoryBytes();
            records += command.Record()->changes->Size();
            kept.push_back(std::make_unique<EditCommand>(command.Record(), apply_));
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    Clear();
    // The cleared stack keeps its room: these pushes need no memory.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        PushOwned(stack_, std::move(*it));
    memory_ = memory;
    records_ = records;
}

} // namespace tidemoor::document
