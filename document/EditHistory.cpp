#include "document/EditHistory.h"

#include <QUndoCommand>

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

} // namespace

EditHistory::EditHistory(Apply apply) : apply_(std::move(apply)) {}

EditHistory::~EditHistory() = default;

std::unique_ptr<StepStore> EditHistory::NewStore() const {
    return std::make_unique<StepStore>(budget_, spillFolder_);
}

bool EditHistory::Push(EditRecord record) {
    // The push deletes the steps that could be redone.
    for (int i = stack_.index(); i < stack_.count(); ++i) {
        memory_ -= CommandAt(stack_, i).MemoryBytes();
        records_ -= CommandAt(stack_, i).Record()->changes->Size();
    }
    Add(std::make_shared<const EditRecord>(std::move(record)));
    if (memory_ <= budget_)
        return false;
    DropOldest();
    return true;
}

void EditHistory::Add(std::shared_ptr<const EditRecord> record) {
    auto* command = new EditCommand(std::move(record), apply_);
    memory_ += command->MemoryBytes();
    records_ += command->Record()->changes->Size();
    stack_.push(command);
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
    // that stay. Right after a push there is nothing to redo: every step is below the index.
    std::vector<std::shared_ptr<const EditRecord>> kept;
    std::size_t bytes = 0;
    for (int i = stack_.count() - 1; i >= 0; --i) {
        const EditCommand& command = CommandAt(stack_, i);
        bytes += command.MemoryBytes();
        // The newest step always stays; its store keeps within the budget by itself.
        if (bytes > budget_ && !kept.empty())
            break;
        kept.push_back(command.Record());
    }
    Clear();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        Add(*it);
}

} // namespace tidemoor::document
