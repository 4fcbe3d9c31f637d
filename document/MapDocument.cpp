#include "document/MapDocument.h"

#include "document/WaveSettings.h"
#include "model/core/Exceptions.h"
#include "model/editing/BlueWater.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/files/PictureImport.h"
#include "model/history/PixelChanges.h"
#include "model/map/FoundWave.h"
#include "model/map/MapExport.h"
#include "model/map/StrayMarkers.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tidemoor::document {
namespace {

// An edit without the memory it needs is refused, and says so.
[[noreturn]] void ThrowOutOfMemory() {
    throw Exception(ErrorKind::OutOfMemory, "Out of memory");
}

} // namespace

// The records of the step being made. A store whose temporary file cannot be made or written
// ends the recording: the edit still happens, but it cannot be undone and the history is cleared,
// since the steps before it would no longer lead to this picture. Running out of memory refuses
// the edit instead: it goes up to Edit, which puts back what the edit changed.
class MapDocument::StepWriter {
public:
    // indexed: the picture as it was before the edit made it 24-bit, if it did.
    StepWriter(EditHistory& history, const RasterImage& raster, const RasterImage* indexed)
        : store_(history.NewStore()) {
        Write([&](StepStore& store) {
            if (indexed != nullptr)
                AppendPromotion(*indexed, store);
            AppendChangeHeader(raster, store);
        });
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
    StepStore* Store() { return store_.get(); }
    void Fail() { store_.reset(); }
    // A path the edit is about to draw, its pixels as they are; kept until the edit is whole.
    const PathChange& Path(const RasterImage& raster, Segment path) {
        return paths_.emplace_back(raster, path);
    }
    // The edit failed part way on the picture it changes in place: its paths get their pixels
    // back, last first, and the runs recorded so far (a blue-water pass) are undone.
    void PutBack(RasterImage& raster) {
        for (auto it = paths_.rbegin(); it != paths_.rend(); ++it)
            it->Restore(raster);
        if (paths_.empty() && store_) {
            store_->Finish();
            ReplayChanges(raster, *store_, ChangeDirection::Undo);
        }
    }
    // The finished records, or none when recording failed. They stay the writer's too, for
    // PutBack until the step is in the history.
    std::shared_ptr<const StepStore> Finish() {
        Write([](StepStore& store) { store.Finish(); });
        return store_;
    }

private:
    std::shared_ptr<StepStore> store_;
    std::vector<PathChange> paths_;
};

MapDocument::MapDocument(ViewExtent initialViewSize, QObject* parent)
    : QObject(parent), viewSize_(initialViewSize),
      history_(
          [this](const EditRecord& step, ChangeDirection direction) { Replay(step, direction); }) {
    connect(this, &MapDocument::pixelsChanged, &waves_, &WaveList::PixelsChanged);
    connect(this, &MapDocument::pictureReplaced, &waves_, &WaveList::PictureReplaced);
    connect(&history_.Stack(), &QUndoStack::indexChanged, &waves_, &WaveList::HistoryMoved);
}

MapDocument::~MapDocument() {
    // The journal stays as it is (only a close removes it): the history's own teardown is no
    // move of the user's.
    SetJournal(nullptr, false);
}

template <typename Change>
void MapDocument::Edit(const QString& text, bool canEraseAfter, std::span<const TColor> colors,
                       std::optional<PlacedWave> wave, Change&& change) {
    const bool shared = shownPicture_ == workBitmap_;
    const WaveMemory before = CurrentWaveMemory();
    const PlacementState placementBefore = placement_;
    // An indexed picture whose table lacks a colour the edit writes becomes 24-bit as part of the
    // edit: a picture of its own, which takes the working picture's place once the step is in the
    // history. Until then the working picture, and the view's bytes, stay as they are.
    std::shared_ptr<RasterImage> target = workBitmap_;
    std::optional<StepWriter> step;
    PixelBox touched;
    bool recorded = false;
    bool promoted = false;
    try {
        if (!HoldsExactly(*workBitmap_, colors))
            target = std::make_shared<RasterImage>(PromotedToDirect(*workBitmap_));
        step.emplace(history_, *target, target != workBitmap_ ? workBitmap_.get() : nullptr);
        touched = std::forward<Change>(change)(*target, *step);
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
    } catch (const std::bad_alloc&) {
        PutBackEdit(step, target, placementBefore);
        ThrowOutOfMemory();
    } catch (...) {
        PutBackEdit(step, target, placementBefore);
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

void MapDocument::PutBackEdit(std::optional<StepWriter>& step,
                              const std::shared_ptr<RasterImage>& target,
                              const PlacementState& placement) {
    placement_ = placement;
    // A promoted picture is the edit's own and simply goes.
    if (!step || target != workBitmap_)
        return;
    try {
        step->PutBack(*workBitmap_);
    } catch (const std::exception&) {
        // The records cannot be read back: the picture keeps part of the edit, which no step of
        // the history leads to.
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
    try {
        ApplyStep(step, direction);
    } catch (const std::exception& e) {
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
    ExportMap(picture, path, format, [this](RasterImage&& map) -> RasterImage& {
        workBitmap_ = std::make_shared<RasterImage>(std::move(map));
        emit editableChanged();
        return *workBitmap_;
    });
    // Only the working picture ends here.
    workBitmap_.reset();
    SetCanEraseLastWave(false);
    emit editableChanged();
    return true;
}

void MapDocument::ArmAddWave() {
    placement_.AddWaveArmed = true;
    emit placementChanged();
}

void MapDocument::Disarm() {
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
    const int length = settings_ != nullptr ? settings_->WaveLength() : 1;
    const int direction = settings_ != nullptr ? settings_->DirectionIndex() : 0;
    // The wave's path is known before the picture is touched: the step records its pixels as
    // they were, then the plan is drawn.
    const std::optional<WavePlan> plan = PlanWave(placement_, pixel, direction, length);
    ClickOutcome outcome = ClickOutcome::Nothing;
    if (workBitmap_ && plan) {
        const TColor colors[] = {clRed, plan->marker};
        const std::int64_t steps =
            std::max(std::abs(std::int64_t(plan->path.end.x) - plan->path.start.x),
                     std::abs(std::int64_t(plan->path.end.y) - plan->path.start.y));
        const PlacedWave wave{plan->path, direction,
                              static_cast<int>(std::clamp<std::int64_t>(steps, 1, INT32_MAX))};
        Edit(tr("Wave"), true, colors, wave, [&](RasterImage& raster, StepWriter& step) {
            const PathChange& change = step.Path(raster, plan->path);
            CompleteWave(raster, placement_, *plan);
            step.Write([&](StepStore& store) { change.Finish(raster, store); });
            return change.Box();
        });
        outcome = ClickOutcome::WaveCompleted;
    } else {
        // Nothing to draw (or nothing to draw on): at most a first point is taken.
        outcome = HandleMapClick(workBitmap_.get(), placement_, pixel, direction, length);
    }
    if (outcome == ClickOutcome::WaveCompleted)
        SetCanEraseLastWave(true);
    if (outcome == ClickOutcome::WaveCompleted || outcome == ClickOutcome::FirstPointTaken)
        emit placementChanged();
    return outcome;
}

bool MapDocument::BlueWater(Progress& progress) try {
    if (!workBitmap_)
        return false;
    const std::vector<TColor> colors = BlueWaterColors(*workBitmap_);
    Edit(tr("Blue Water"), canEraseLastWave_, colors, std::nullopt,
         [&](RasterImage& raster, StepWriter& step) {
             if (step.Store() == nullptr) {
                 ApplyBlueWater(raster, progress);
                 return PixelBox{0, 0, raster.Width(), raster.Height()};
             }
             RunRecorder recorder(raster, *step.Store());
             ApplyBlueWater(raster, progress, &recorder);
             if (!recorder.Failed())
                 return recorder.Box();
             step.Fail();
             return PixelBox{0, 0, raster.Width(), raster.Height()};
         });
    return true;
} catch (const std::bad_alloc&) {
    ThrowOutOfMemory();
}

MapDocument::EraseOutcome MapDocument::EraseLastWave() {
    if (!canEraseLastWave_)
        return EraseOutcome::NotAvailable;
    if (!workBitmap_)
        return EraseOutcome::NoWorkingPicture;
    const TColor colors[] = {clBlue};
    Edit(tr("Delete Last Wave"), false, colors, std::nullopt,
         [&](RasterImage& raster, StepWriter& step) {
             const PathChange& change = step.Path(raster, placement_.LastWave);
             tidemoor::EraseLastWave(raster, placement_);
             step.Write([&](StepStore& store) { change.Finish(raster, store); });
             return change.Box();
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

std::optional<PlacedWave> MapDocument::PlacedWaveAt(Point marker, int direction) const {
    for (int i = history_.Stack().index() - 1; i >= 0; --i) {
        const std::optional<PlacedWave>& wave = history_.RecordAt(i).wave;
        if (wave && wave->path.start == marker)
            return wave->direction == direction ? wave : std::nullopt;
    }
    return std::nullopt;
}

namespace {

std::uint64_t PixelKey(std::int32_t x, std::int32_t y) {
    return (std::uint64_t(std::uint32_t(y)) << 32) | std::uint32_t(x);
}

bool Overlap(const PixelBox& a, const PixelBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void Join(PixelBox& into, const PixelBox& box) {
    if (box.IsEmpty())
        return;
    into.Add(box.left, box.top, box.right - box.left);
    into.Add(box.left, box.bottom - 1, box.right - box.left);
}

// A stored value recorded on the picture in another format, as the picture stores it now: an
// indexed picture's index becomes its table colour once the picture was made 24-bit. None when
// the value cannot be carried over.
std::optional<std::uint32_t> CarriedOver(std::uint32_t value, int bits, const RasterImage& raster) {
    if (bits == raster.BitsPerPixel())
        return value;
    const IndexedOrigin* origin = raster.Origin();
    if (bits <= 8 && !raster.IsIndexed() && origin != nullptr)
        return raster.EncodeDirect(value < origin->table.size() ? origin->table[value] : clBlack);
    return std::nullopt;
}

} // namespace

std::size_t MapDocument::RemoveWaves(std::span<const Point> markers) try {
    if (!CanRemoveWaves())
        return 0;
    // What each marker is: a wave a done step drew (that step's position), or one found.
    struct Removal {
        Point at;
        const WaveDirection* direction;
        int step; // -1: found
    };
    std::vector<Removal> removals;
    {
        const PixelMapIndex map(*workBitmap_);
        for (Point at : markers) {
            if (!workBitmap_->Contains(at.x, at.y))
                continue;
            const WaveDirection* d = DirectionOfMapIndex(map.At(*workBitmap_, at.x, at.y));
            if (d == nullptr || std::any_of(removals.begin(), removals.end(),
                                            [&](const Removal& r) { return r.at == at; }))
                continue;
            int step = -1;
            for (int i = history_.Stack().index() - 1; i >= 0 && step < 0; --i) {
                const std::optional<PlacedWave>& wave = history_.RecordAt(i).wave;
                if (wave && wave->path.start == at)
                    step = wave->direction == d->index ? i : -2;
            }
            removals.push_back({at, d, std::max(step, -1)});
        }
    }
    if (removals.empty())
        return 0;
    // Placed waves first, the latest step first, so that crossing waves removed together each
    // get back what was there before them.
    std::stable_sort(removals.begin(), removals.end(),
                     [](const Removal& a, const Removal& b) { return a.step > b.step; });
    const bool anyFound = removals.back().step < 0;
    const bool lastWaveGoes = std::any_of(removals.begin(), removals.end(), [&](const Removal& r) {
        return r.at == placement_.LastWave.start;
    });
    const int done = history_.Stack().index();
    std::vector<TColor> colors;
    if (anyFound)
        colors.push_back(clBlue);
    // What each placed wave's pixels held before it, except those a later step wrote (unless that
    // one goes too): read before anything changes, so a history that cannot be read back refuses
    // the removal whole.
    struct Restore {
        int bits = 24;
        std::unordered_map<std::uint64_t, std::uint32_t> before;
    };
    std::vector<Restore> restores(removals.size());
    for (std::size_t k = 0; k < removals.size() && removals[k].step >= 0; ++k) {
        const EditRecord& drawn = history_.RecordAt(removals[k].step);
        Restore& restore = restores[k];
        restore.bits = ForEachRecordedPixel(*drawn.changes, [&](const RecordedPixel& p) {
            restore.before.emplace(PixelKey(p.x, p.y), p.before);
        });
        for (int later = removals[k].step + 1; later < done; ++later) {
            const EditRecord& record = history_.RecordAt(later);
            const bool goesToo = std::any_of(removals.begin(), removals.end(),
                                             [&](const Removal& r) { return r.step == later; });
            if (goesToo || !Overlap(record.box, drawn.box))
                continue;
            ForEachRecordedPixel(*record.changes, [&](const RecordedPixel& p) {
                restore.before.erase(PixelKey(p.x, p.y));
            });
        }
    }
    const QString text = removals.size() == 1 ? tr("Remove Wave") : tr("Remove Waves");
    Edit(text, canEraseLastWave_ && !lastWaveGoes, colors, std::nullopt,
         [&](RasterImage& raster, StepWriter& step) {
             // Made once for the picture as the edit has it (24-bit if it had to become so):
             // the mapping depends on its format and table, which the removals leave alone.
             std::optional<PixelMapIndex> map;
             if (anyFound)
                 map.emplace(raster);
             PixelBox touched;
             for (std::size_t k = 0; k < removals.size(); ++k) {
                 const Removal& removal = removals[k];
                 Segment path;
                 if (removal.step >= 0) {
                     path = history_.RecordAt(removal.step).wave->path;
                 } else {
                     const int length =
                         FoundWaveLength(raster, *map, removal.at, *removal.direction);
                     path = FoundWavePath(removal.at, *removal.direction, length);
                 }
                 const PathChange& change = step.Path(raster, path);
                 if (removal.step >= 0) {
                     for (const auto& [key, value] : restores[k].before)
                         if (const std::optional<std::uint32_t> carried =
                                 CarriedOver(value, restores[k].bits, raster))
                             raster.WriteRaw(std::int32_t(std::uint32_t(key)),
                                             std::int32_t(key >> 32), *carried);
                 } else {
                     DrawSegment(raster, path.start, path.end, clBlue);
                 }
                 step.Write([&](StepStore& store) { change.Finish(raster, store); });
                 Join(touched, change.Box());
             }
             return touched;
         });
    if (lastWaveGoes)
        SetCanEraseLastWave(false);
    return removals.size();
} catch (const std::bad_alloc&) {
    // Before the edit: what the removals need is worked out first.
    ThrowOutOfMemory();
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
                workBitmap_.get()};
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
    // The history is built again as it was made: a step is applied as its redo applies it, a
    // move goes through the history's own undo and redo, and steps kept from before a new
    // beginning are in the base already.
    std::size_t next = 0;
    for (; next < contents.events.size() && workBitmap_ && !historyBroken_; ++next) {
        JournalEvent& event = contents.events[next];
        try {
            if (event.kind == JournalKind::Move) {
                history_.Stack().setIndex(event.index);
                continue;
            }
            if (event.kind == JournalKind::Step)
                ApplyStep(event.step, ChangeDirection::Redo);
            history_.Push(std::move(event.step));
        } catch (const std::exception& e) {
            report.problem = e.what();
            break;
        }
    }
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

std::optional<MapCounts> MapDocument::CheckMap() const {
    if (!workBitmap_)
        return std::nullopt;
    return CountMapOf(*workBitmap_);
}

} // namespace tidemoor::document
