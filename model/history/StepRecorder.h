#pragma once

#include "model/core/Exceptions.h"
#include "model/core/Progress.h"
#include "model/core/RasterImage.h"
#include "model/editing/BlueWater.h"
#include "model/editing/IndexedPromotion.h"
#include "model/history/PixelChanges.h"
#include "model/history/StepStore.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tidemoor {

// The records of the step being made. A store whose temporary file cannot be made or written
// ends the recording: the edit still happens, but it cannot be undone and the history is cleared,
// since the steps before it would no longer lead to this picture. Running out of memory refuses
// the edit instead: it goes up to the edit, which puts back what it changed (PutBack).
class StepRecorder final : public PathWatcher {
public:
    // store: the history's new store for it; before: the picture as the edit found it, which
    // change (FormatChangeFor) makes room in; raster: the picture the edit changes, before itself
    // unless change gave a new one (ChangedPicture). New entries of before's table are taken
    // here, and given back by PutBack.
    StepRecorder(std::shared_ptr<StepStore> store, RasterImage& before, const FormatChange& change,
                 RasterImage& raster)
        : store_(std::move(store)) {
        Write([&](StepStore& store) { AppendFormatChange(before, change, store); });
        if (change.room == TableRoom::NewEntries) {
            tableBefore_ = before.ColorTable();
            madeOrigin_ = before.Origin() == nullptr;
            TakeTable(before, change.table);
        }
        try {
            Write([&](StepStore& store) { AppendChangeHeader(raster, store); });
        } catch (...) {
            PutBackTable(before);
            throw;
        }
    }
    // Runs write on the store, if it still takes records.
    template <typename Writing> void Write(Writing&& write) {
        if (!store_)
            return;
        try {
            std::forward<Writing>(write)(*store_);
        } catch (const Exception&) {
            // The temporary file: the edit goes on.
            store_.reset();
        }
    }
    // A pass that changes runs of pixels and shows them to a watcher (Blue Water, Clean Up's
    // ApplyPlan, a fill): pass(watcher) over raster, its runs recorded. Without a store it runs
    // unwatched; either way, when nothing could be recorded the whole picture counts as touched.
    // Returns the pixels it touched.
    template <typename Pass> PixelBox Runs(RasterImage& raster, Pass&& pass) {
        const PixelBox whole{0, 0, raster.Width(), raster.Height()};
        if (!store_) {
            std::forward<Pass>(pass)(nullptr);
            return whole;
        }
        RunRecorder recorder(raster, *store_);
        std::forward<Pass>(pass)(&recorder);
        if (!recorder.Failed())
            return recorder.Box();
        store_.reset();
        return whole;
    }
    PixelBox BlueWater(RasterImage& raster, Progress& progress) {
        return Runs(raster,
                    [&](BlueWaterWatcher* watcher) { ApplyBlueWater(raster, progress, watcher); });
    }
    // A path the edit is about to write, its pixels as they are; kept until the edit is whole.
    void Before(const RasterImage& raster, const Segment& path) override {
        box_.Add(paths_.emplace_back(raster, path).Box());
    }
    // The path last named is written: its pixels as they are now join the records.
    void After(const RasterImage& raster) override {
        Write([&](StepStore& store) { paths_.back().Finish(raster, store); });
    }
    // The pixels the paths cover.
    PixelBox PathsBox() const { return box_; }
    // The edit failed part way on the picture it changes in place: its paths get their pixels
    // back, last first, and the runs recorded so far (a blue-water pass) are undone.
    void PutBack(RasterImage& raster) {
        for (auto it = paths_.rbegin(); it != paths_.rend(); ++it)
            it->Restore(raster);
        if (paths_.empty() && store_) {
            store_->Finish();
            ReplayChanges(raster, *store_, ChangeDirection::Undo);
        }
        PutBackTable(raster);
    }
    // The finished records, or none when recording failed. They stay the writer's too, for
    // PutBack until the step is in the history.
    std::shared_ptr<const StepStore> Finish() {
        Write([](StepStore& store) { store.Finish(); });
        return store_;
    }

private:
    // The table the edit found, if it took new entries in it (the records' undo may have given
    // it back already).
    void PutBackTable(RasterImage& raster) {
        if (!tableBefore_)
            return;
        raster.SetColorTable(std::move(*tableBefore_));
        tableBefore_.reset();
        if (madeOrigin_)
            raster.SetOrigin(nullptr);
    }

    std::shared_ptr<StepStore> store_;
    std::optional<std::vector<TColor>> tableBefore_;
    bool madeOrigin_ = false;
    std::vector<PathChange> paths_;
    PixelBox box_;
};

} // namespace tidemoor
