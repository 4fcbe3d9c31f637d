#pragma once

#include "model/core/RasterImage.h"
#include "model/editing/BlueWater.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"

#include <optional>
#include <string>
#include <vector>

namespace tidemoor::testing {

// The undo history as a test sees it: the picture it started from and the edits applied since,
// replayed by the model's own operations alone, whatever the editor keeps in its steps.
class HistoryOracle {
public:
    struct Edit {
        enum Kind { Wave, BlueWater, Erase } kind;
        Segment path{};  // Wave and Erase
        TColor marker{}; // Wave
    };

    // A new history: the picture (none while there is no working picture), the last wave and
    // whether Delete Last Wave may paint it.
    void Start(std::optional<RasterImage> base, Segment lastWave, bool canErase) {
        base_ = std::move(base);
        applied_.clear();
        undone_.clear();
        states_ = {{lastWave, canErase}};
    }

    // A new edit: what could be redone is gone.
    void Apply(const Edit& edit) {
        applied_.push_back(edit);
        undone_.clear();
        State next = states_.back();
        if (edit.kind == Edit::Wave)
            next = {edit.path, true};
        else if (edit.kind == Edit::Erase)
            next.canErase = false;
        states_.push_back(next);
    }
    bool Undo() {
        if (applied_.empty())
            return false;
        undone_.push_back(applied_.back());
        applied_.pop_back();
        states_.pop_back();
        return true;
    }
    bool Redo() {
        if (undone_.empty())
            return false;
        const Edit edit = undone_.back();
        undone_.pop_back();
        std::vector<Edit> redo = std::move(undone_);
        Apply(edit);
        undone_ = std::move(redo);
        return true;
    }

    bool CanUndo() const { return !applied_.empty(); }
    bool CanRedo() const { return !undone_.empty(); }
    std::string UndoText() const { return applied_.empty() ? "" : Name(applied_.back()); }
    std::string RedoText() const { return undone_.empty() ? "" : Name(undone_.back()); }
    Segment LastWave() const { return states_.back().lastWave; }
    bool CanErase() const { return states_.back().canErase; }
    std::size_t Applied() const { return applied_.size(); }

    // The picture the history should lead to now.
    std::optional<RasterImage> Picture() const {
        if (!base_)
            return std::nullopt;
        RasterImage picture = *base_;
        for (const Edit& edit : applied_) {
            switch (edit.kind) {
            case Edit::Wave:
                // An indexed picture lacking a colour an edit writes is made 24-bit first.
                PromoteFor(picture, std::vector<TColor>{clRed, edit.marker});
                DrawSegment(picture, edit.path.start, edit.path.end, clRed);
                picture.WritePixel(edit.path.start.x, edit.path.start.y, edit.marker);
                break;
            case Edit::BlueWater: {
                NoProgress quiet;
                PromoteFor(picture, BlueWaterColors(picture));
                ApplyBlueWater(picture, quiet);
                break;
            }
            case Edit::Erase:
                PromoteFor(picture, std::vector<TColor>{clBlue});
                DrawSegment(picture, edit.path.start, edit.path.end, clBlue);
                break;
            }
        }
        return picture;
    }

private:
    struct State {
        Segment lastWave;
        bool canErase;
    };
    static std::string Name(const Edit& edit) {
        switch (edit.kind) {
        case Edit::Wave:
            return "Wave";
        case Edit::BlueWater:
            return "Blue Water";
        case Edit::Erase:
            return "Delete Last Wave";
        }
        return {};
    }

    std::optional<RasterImage> base_;
    std::vector<Edit> applied_;
    std::vector<Edit> undone_;
    std::vector<State> states_{{Segment{}, false}};
};

} // namespace tidemoor::testing
