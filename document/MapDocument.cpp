#include "document/MapDocument.h"

#include "document/OutOfMemory.h"
#include "document/WaveSettings.h"
#include "model/core/Exceptions.h"
#include "model/editing/BlueWater.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/files/PictureImport.h"
#include "model/history/PixelChanges.h"
#include "model/history/StepRecorder.h"
#include "model/map/MapExport.h"
#include "model/waves/RemovalPlan.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace tidemoor::document {

MapDocument::MapDocument(ViewExtent initialViewSize, QObject* parent)
    : QObject(parent), viewSize_(initialViewSize),
      history_(
          [this](const EditRecord& step, ChangeDirection direction) { Replay(step, direction); }) {
    connect(this, &MapDocument::pixelsChanged, &waves_, &WaveList::PixelsChanged);
    connect(this, &MapDocument::pictureReplaced, &waves_, &WaveList::PictureReplaced);
    connect(&history_.Stack(), &QUndoStack::indexChanged, &waves_, &WaveList::HistoryMoved);
    connect(this, &MapDocument::pixelsChanged, this, &MapDocument::KeepSelectionOnMarker);
    connect(this, &MapDocument::pictureReplaced, this, &MapDocument::KeepSelectionOnMarker);
}

MapDocument::~MapDocument() {
    // The journal stays as it is (only a close removes it): the history's own teardown is no
    // move of the user's.
    SetJournal(nullptr, false);
}

template <typename Change>
void MapDocument::Edit(const QString& text, bool canEraseAfter, std::span<const TColor> colors,
                       const std::optional<PlacedWave>& wave, Change&& change) {
    const bool shared = shownPicture_ == workBitmap_;
    const WaveMemory before = CurrentWaveMemory();
    const PlacementState placementBefore = placement_;
    // An indexed picture whose table lacks a colour the edit writes makes room for it: indices no
    // pixel holds take it, or the picture becomes 8- or 24-bit as part of the edit: a picture of
    // its own, which takes the working picture's place once the step is in the history. Until
    // then the working picture's pixels, and the view's bytes, stay as they are.
    std::shared_ptr<RasterImage> target = workBitmap_;
    std::optional<StepRecorder> step;
    PixelBox touched;
    bool recorded = false;
    // Held from the first pixel changed until the edit is whole or put back, so that the base
    // writer never copies a pixel that no record leads to.
    std::unique_lock picture(*pictureLock_, std::defer_lock);
    bool promoted = false;
    try {
        const FormatChange room = FormatChangeFor(*workBitmap_, colors);
        if (std::optional<RasterImage> changed = ChangedPicture(*workBitmap_, room))
            target = std::make_shared<RasterImage>(std::move(*changed));
        step.emplace(history_.NewStore(), *workBitmap_, room, *target);
        picture.lock();
        touched = std::forward<Change>(change)(*target, *step);
        // The pixels are all in: the step's record, which the history's push journals, covers
        // them.
        pictureLock_->Changed();
        if (std::shared_ptr<const StepStore> changes = step->Finish()) {
            // The history's followers see the picture the step leads to.
            const std::shared_ptr<RasterImage> previous = std::exchange(workBitmap_, target);
            try {
                history_.Push({text.toStdString(), std::move(changes), touched, before,
                               WaveMemory{placement_.LastWave, canEraseAfter}, wave});
            } catch (...) {
                workBitmap_ = previous;
                throw;
            }
            promoted = target != previous;
            recorded = true;
        }
        picture.unlock();
    } catch (const std::bad_alloc&) {
        PutBackEdit(step, target, placementBefore, picture);
        ThrowOutOfMemory();
    } catch (...) {
        PutBackEdit(step, target, placementBefore, picture);
        throw;
    }
    // The edit is whole from here on; what follows it only tells the view. Without its records
    // the steps before it no longer lead to this picture: a new history begins from it.
    if (!recorded) {
        promoted = target != workBitmap_;
        workBitmap_ = std::move(target);
        history_.Clear();
    }
    try {
        if (shared && !promoted)
            ShowChange(touched);
        else
            RefreshView();
    } catch (const std::bad_alloc&) {
        // A follower could not take the changed rectangle: the whole picture again, which each
        // takes without memory of its own.
        RefreshView();
    }
}

void MapDocument::EditPaths(const QString& text, bool canEraseAfter, std::span<const TColor> colors,
                            const PathEdit& change) {
    std::optional<PlacedWave> drawn;
    Edit(text, canEraseAfter, colors, drawn,
         [&](RasterImage& raster, StepRecorder& step) { return change(raster, step, drawn); });
}

void MapDocument::PutBackEdit(std::optional<StepRecorder>& step,
                              const std::shared_ptr<RasterImage>& target,
                              const PlacementState& placement,
                              std::unique_lock<PictureLock>& picture) {
    placement_ = placement;
    // A promoted picture is the edit's own and simply goes.
    if (!step || target != workBitmap_)
        return;
    if (!picture.owns_lock())
        picture.lock();
    try {
        step->PutBack(*workBitmap_);
    } catch (const std::exception&) {
        // The records cannot be read back: the picture keeps part of the edit, which no step of
        // the history leads to.
        picture.unlock();
        history_.Clear();
        RefreshView();
    }
}

void MapDocument::ShowChange(const PixelBox& box) {
    // Nothing touched, nothing to show.
    if (box.IsEmpty())
        return;
    emit pixelsChanged(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top));
}

void MapDocument::ApplyStep(const EditRecord& step, ChangeDirection direction) {
    ReplayChanges(*workBitmap_, *step.changes, direction);
    const WaveMemory& memory = direction == ChangeDirection::Undo ? step.before : step.after;
    placement_.LastWave = memory.lastWave;
    SetCanEraseLastWave(memory.canErase);
}

void MapDocument::Replay(const EditRecord& step, ChangeDirection direction) {
    if (!workBitmap_ || historyBroken_)
        return;
    // A step that made an indexed picture 24-bit changes the picture's format back or forth.
    const int bitsBefore = workBitmap_->BitsPerPixel();
    const std::optional<Point> selected = selection_.Marker();
    std::unique_lock picture(*pictureLock_);
    try {
        ApplyStep(step, direction);
        pictureLock_->Changed();
        picture.unlock();
    } catch (const std::exception& e) {
        // Even a part of the step: the move journaled after it puts all of its pixels right.
        pictureLock_->Changed();
        picture.unlock();
        // The picture may be partly put back: no further step may build on it, and the last wave
        // may be damaged. The stack is inside this step's undo or redo, so it is cleared once
        // that has returned; until then undo and redo do nothing.
        historyBroken_ = true;
        SetCanEraseLastWave(false);
        // The view first: the picture may have another format now.
        RefreshView();
        const QString message = QString::fromStdString(e.what());
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                historyBroken_ = false;
                history_.Clear();
                emit historyFailed(message);
            },
            Qt::QueuedConnection);
        return;
    }
    if (shownPicture_ == workBitmap_ && workBitmap_->BitsPerPixel() == bitsBefore)
        ShowChange(step.box);
    else
        RefreshView();
    FollowMovedWave(step, direction, selected);
    emit placementChanged();
}

WaveMemory MapDocument::CurrentWaveMemory() const {
    return {placement_.LastWave, canEraseLastWave_};
}

void MapDocument::RefreshView() {
    shownPicture_ = workBitmap_;
    emit pictureReplaced();
    emit editableChanged();
}

void MapDocument::SetCanEraseLastWave(bool enabled) {
    if (canEraseLastWave_ == enabled)
        return;
    canEraseLastWave_ = enabled;
    emit canEraseLastWaveChanged(enabled);
}

void MapDocument::SetViewSize(ViewExtent size) {
    viewSize_ = size;
    emit viewSizeChanged(QSize(size.width, size.height));
}

void MapDocument::Import(const std::string& path) {
    RasterImage fresh;
    ImportWaterImage(path, fresh);
    pictureName_ = path.substr(path.find_last_of('/') + 1);
    ImportPicture(std::move(fresh));
}

void MapDocument::ImportPicture(RasterImage picture) {
    history_.DropAll();
    workBitmap_ = std::make_shared<RasterImage>(std::move(picture));
    imported_ = {workBitmap_->Width(), workBitmap_->Height()};
    SetViewSize(imported_);
    RefreshView();
    // The last wave belongs to the previous picture: painting it over here would damage this one.
    SetCanEraseLastWave(false);
    // A new history, and a new beginning of the journal, from this picture.
    history_.Clear();
    emit imported();
}

bool MapDocument::Export(const std::string& path, MapFormat format) {
    // The export ends or reduces the working picture either way; its memory goes first. The
    // history (and the journal) begins anew from whatever the export leaves, written or failed.
    history_.DropAll();
    struct AnewAfter {
        EditHistory& history;
        ~AnewAfter() { history.Clear(); }
    } anewAfter{history_};
    if (!workBitmap_)
        return false;
    // The map is a picture of its own, which becomes the working picture as soon as it is made,
    // whatever the writing does: the view keeps showing the picture as it was, without a copy.
    RasterRows picture(*workBitmap_);
    try {
        ExportMap(picture, path, format, [this](RasterImage&& map) -> RasterImage& {
            workBitmap_ = std::make_shared<RasterImage>(std::move(map));
            emit editableChanged();
            return *workBitmap_;
        });
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
    // Only the working picture ends here.
    workBitmap_.reset();
    SetCanEraseLastWave(false);
    emit editableChanged();
    return true;
}

void MapDocument::ArmAddWave() {
    selection_.Set(std::nullopt);
    // A pick or a fill goes off; Place Waves stays on.
    if (TakesMapPress(tool_))
        DisarmTool();
    placement_.AddWaveArmed = true;
    emit placementChanged();
}

void MapDocument::Disarm() {
    DisarmTool();
    if (!placement_.AddWaveArmed)
        return;
    placement_.AddWaveArmed = false;
    placement_.AwaitingFirstPoint = true;
    placement_.FirstPoint = {};
    emit placementChanged();
}

void MapDocument::SetCustomMode(bool custom) {
    placement_.CustomMode = custom;
    emit placementChanged();
}

ClickOutcome MapDocument::ClickOnMap(Point pixel) {
    if (TakesMapPress(tool_))
        return ToolClick(pixel);
    const int length = settings_ != nullptr ? settings_->WaveLength() : 1;
    const int direction = settings_ != nullptr ? settings_->DirectionIndex() : 0;
    // The wave's path is known before the picture is touched: the step records its pixels as
    // they were, then the wave is drawn.
    const MapClick click = HandleMapClick(placement_, pixel, direction, length, bool(workBitmap_));
    if (const std::optional<WavePlan>& plan = click.wave) {
        const PlacedWave wave{plan->path, direction,
                              int(std::min<std::int64_t>(PathSteps(plan->path), INT32_MAX))};
        Edit(tr("Wave"), true, WaveColors(*plan), wave,
             [&](RasterImage& raster, StepRecorder& step) {
                 step.Before(raster, plan->path);
                 PlaceClickedWave(raster, placement_, pixel, *FindWaveDirection(direction), length);
                 step.After(raster);
                 return step.PathsBox();
             });
        SetCanEraseLastWave(true);
        placement_.AddWaveArmed = tool_ == Tool::PlaceWaves; // a tool keeps it armed
    }
    if (click.outcome == ClickOutcome::WaveCompleted ||
        click.outcome == ClickOutcome::FirstPointTaken)
        emit placementChanged();
    return click.outcome;
}

bool MapDocument::BlueWater(Progress& progress) try {
    if (!workBitmap_)
        return false;
    const std::vector<TColor> colors = BlueWaterColors(*workBitmap_);
    Edit(tr("Blue Water"), canEraseLastWave_, colors, std::nullopt,
         [&](RasterImage& raster, StepRecorder& step) { return step.BlueWater(raster, progress); });
    return true;
} catch (const std::bad_alloc&) {
    ThrowOutOfMemory();
}

MapDocument::EraseOutcome MapDocument::EraseLastWave() {
    if (!canEraseLastWave_)
        return EraseOutcome::NotAvailable;
    if (!workBitmap_)
        return EraseOutcome::NoWorkingPicture;
    Edit(tr("Delete Last Wave"), false, PaintOverColors(), std::nullopt,
         [&](RasterImage& raster, StepRecorder& step) {
             step.Before(raster, placement_.LastWave);
             tidemoor::EraseLastWave(raster, placement_);
             step.After(raster);
             return step.PathsBox();
         });
    SetCanEraseLastWave(false);
    return EraseOutcome::Erased;
}

void MapDocument::ZoomIn() {
    const std::optional<ViewExtent> grown = ZoomedIn(viewSize_);
    if (!grown)
        return;
    ++zoomLevel_;
    emit zoomChanged(zoomLevel_);
    SetViewSize(*grown);
}

void MapDocument::ZoomOut() {
    --zoomLevel_;
    emit zoomChanged(zoomLevel_);
    SetViewSize(ZoomedOut(viewSize_, zoomLevel_, imported_));
    // The working picture becomes what the view shows (shared, not copied): after an export or
    // before any import this gives the editing commands a picture again. The history belongs to
    // the picture it was made on.
    std::shared_ptr<RasterImage> taken =
        shownPicture_ ? shownPicture_ : std::make_shared<RasterImage>();
    const bool another = taken != workBitmap_;
    if (another)
        history_.DropAll();
    workBitmap_ = std::move(taken);
    if (another)
        history_.Clear();
    emit editableChanged();
}

void MapDocument::SetJournal(std::unique_ptr<JournalWriter> journal, bool startAnew) {
    if (journal_)
        history_.RemoveObserver(*journal_);
    journal_.reset();
    if (!journal)
        return;
    // A journal begins from the picture as it is: steps that could be redone have no place in it.
    if (startAnew && history_.Stack().index() != history_.Count())
        history_.DropAll();
    journal_ = std::make_unique<RecoveryJournal>(
        std::move(journal), history_,
        [this] {
            return JournalStart{
                {std::int64_t(std::time(nullptr)), pictureName_, imported_, CurrentWaveMemory()},
                LivePicture{workBitmap_, pictureLock_}};
        },
        [this](const std::string& message) {
            emit journalFailed(QString::fromStdString(message));
        });
    history_.AddObserver(*journal_);
    if (startAnew)
        journal_->BeginAnew();
}

void MapDocument::RemoveJournal() {
    if (journal_)
        journal_->Remove();
    SetJournal(nullptr, false);
}

MapDocument::RestoreReport MapDocument::Restore(JournalContents contents) {
    RestoreReport report{contents.unreadSteps, contents.problem, contents.problem.empty()};
    history_.DropAll();
    workBitmap_ =
        contents.picture ? std::make_shared<RasterImage>(std::move(*contents.picture)) : nullptr;
    pictureName_ = contents.base.name;
    imported_ = contents.base.imported;
    zoomLevel_ = 0;
    emit zoomChanged(zoomLevel_);
    SetViewSize(imported_);
    placement_.LastWave = contents.base.memory.lastWave;
    SetCanEraseLastWave(contents.base.memory.canErase);
    RefreshView();
    emit imported();
    // The history is built again as it was made, each step applied as its redo applies it.
    const std::size_t next = history_.Rebuild(
        contents.events, [this](const EditRecord& step) { ApplyStep(step, ChangeDirection::Redo); },
        [this] { return workBitmap_ && !historyBroken_; }, report.problem);
    if (next < contents.events.size()) {
        // What could not be replayed is lost, and the history stops at the picture as it is.
        for (std::size_t k = next; k < contents.events.size(); ++k)
            report.unreadSteps += contents.events[k].kind != JournalKind::Move ? 1 : 0;
        report.complete = false;
        if (report.problem.empty())
            report.problem = "the journal's steps do not fit its picture";
        historyBroken_ = false;
        history_.DropAll();
    }
    RefreshView();
    emit placementChanged();
    return report;
}

} // namespace tidemoor::document
