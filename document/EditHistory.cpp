#include "document/EditHistory.h"

#include <QUndoCommand>

#include <vector>

namespace tidemoor::document {
namespace {

// A step on the stack. The edit has happened when it is pushed, so its first redo does nothing.
// It counts its records' memory into the history's total while it lives.
class EditCommand final : public QUndoCommand {
public:
    EditCommand(std::shared_ptr<const EditRecord> record, const EditHistory::Apply& apply,
                std::size_t& memory)
        : QUndoCommand(record->text), record_(std::move(record)), apply_(apply), memory_(memory),
          bytes_(record_->changes->MemoryBytes()) {
        memory_ += bytes_;
    }
    ~EditCommand() override { memory_ -= bytes_; }

    void undo() override { apply_(*record_, ChangeDirection::Undo); }
    void redo() override {
        if (pushed_)
            apply_(*record_, ChangeDirection::Redo);
        pushed_ = true;
    }

    const std::shared_ptr<const EditRecord>& Record() const { return record_; }

private:
    std::shared_ptr<const EditRecord> record_;
    const EditHistory::Apply& apply_;
    std::size_t& memory_;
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

void EditHistory::Push(EditRecord record) {
    stack_.push(
        new EditCommand(std::make_shared<const EditRecord>(std::move(record)), apply_, memory_));
    if (MemoryBytes() > budget_)
        DropOldest();
}

void EditHistory::Clear() {
    stack_.clear();
}

void EditHistory::DropOldest() {
    // QUndoStack cannot remove its oldest commands, so the stack is built again from the steps
    // that stay. Right after a push there is nothing to redo: every step is below the index.
    std::vector<std::shared_ptr<const EditRecord>> kept;
    std::size_t bytes = 0;
    for (int i = stack_.count() - 1; i >= 0; --i) {
        const auto& record = CommandAt(stack_, i).Record();
        bytes += record->changes->MemoryBytes();
        // The newest step always stays; its store keeps within the budget by itself.
        if (bytes > budget_ && !kept.empty())
            break;
        kept.push_back(record);
    }
    stack_.clear();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        stack_.push(new EditCommand(*it, apply_, memory_));
}

} // namespace tidemoor::document
