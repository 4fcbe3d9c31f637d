#pragma once

#include "document/EditHistory.h"
#include "document/MapTool.h"
#include "document/WaveList.h"
#include "document/WaveSelection.h"
#include "model/core/PictureLock.h"
#include "model/core/Progress.h"
#include "model/core/RasterImage.h"
#include "model/editing/CleanUp.h"
#include "model/editing/WavePlacement.h"
#include "model/editing/WaveShape.h"
#include "model/editing/ZoomStep.h"
#include "model/history/StepRecorder.h"
#include "model/journal/BaseWriter.h"
#include "model/journal/JournalRecords.h"
#include "model/journal/JournalWriter.h"
#include "model/journal/RecoveryJournal.h"
#include "model/map/MapCheck.h"
#include "model/map/MapExport.h"
#include "model/waves/RemovalPlan.h"

#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tidemoor::document {

class WaveSettings;

// The map being edited, shared by both windows: the working picture, the picture the view shows,
// wave placement, the last wave, the imported size and the zoom. The windows call its operations
// and follow its signals; neither writes the other's state. It shows nothing itself: operations
// say how they ended and the windows show the messages.
class MapDocument : public QObject {
    Q_OBJECT

public:
    // The view's size before the first import.
    static constexpr ViewExtent kInitialViewSize{531, 369};

    explicit MapDocument(ViewExtent initialViewSize = kInitialViewSize, QObject* parent = nullptr);
    ~MapDocument() override;

    // The source of the direction and length at each click; without one, North and length 1.
    void SetWaveSettings(WaveSettings* settings) { settings_ = settings; }

    // The picture the editing commands work on; none (nullptr) before the first import and after
    // an export.
    const RasterImage* WorkBitmap() const { return workBitmap_.get(); }
    // The view's own picture: the working picture as of the last refresh, or none. It outlives an
    // export and, after a failed one, still shows the picture as it was before the reduction.
    // Stored once: the two share their pixels while they are equal, and part only when an export
    // replaces the working picture by its reduction.
    const RasterImage* ShownPicture() const { return shownPicture_.get(); }
    const PlacementState& Placement() const { return placement_; }
    int ZoomLevel() const { return zoomLevel_; }
    std::int32_t ImportedWidth() const { return imported_.width; }
    std::int32_t ImportedHeight() const { return imported_.height; }
    // The view's size: the picture's after an import, stepped by the zoom.
    ViewExtent ViewSize() const { return viewSize_; }
    // Whether Delete Last Wave may paint over the last completed wave.
    bool CanEraseLastWave() const { return canEraseLastWave_; }

    // The working picture's edits: a wave, Blue Water and Delete Last Wave are a step each. Undo
    // and redo put back the picture's stored bits, the last wave and whether Delete Last Wave may
    // paint it; the placement is left as it is. A new history starts with each imported picture,
    // each export and each zoom-out that takes another picture from the view.
    QUndoStack& UndoStack() { return history_.Stack(); }
    const EditHistory& History() const { return history_; }
    // The most bytes the history keeps in memory (EditHistory::kDefaultBudget), and where a step
    // too big for it goes.
    void SetHistoryBudget(std::size_t bytes) { history_.SetBudget(bytes); }
    void SetHistorySpillFolder(std::string folder) { history_.SetSpillFolder(std::move(folder)); }

    // The recovery journal: from here on every step, undo and redo is written to it, and it
    // begins anew (startAnew, and each time the history does) from the working picture.
    void SetJournal(std::unique_ptr<JournalWriter> journal, bool startAnew = true);
    JournalWriter* Journal() const { return journal_ ? journal_->Writer() : nullptr; }
    // The editor is closed: its journal goes.
    void RemoveJournal();

    // How a restore went: the steps that could not be restored and why, or nothing missing.
    struct RestoreReport {
        int unreadSteps = 0;
        std::string problem;
        // Every record was restored: the journal may be taken over as it is.
        bool complete = true;
    };
    // Builds the editor's state from a journal read back: its base picture and its steps, so
    // that the history is the one that was journaled (undo walks back to the base, undone steps
    // can be redone) and the last wave and Delete Last Wave are as they were. Steps that cannot
    // be replayed end the restore there; the history then starts anew from what was restored.
    RestoreReport Restore(JournalContents contents);

    // Reads the file into a picture of its own; only a picture read whole replaces the working
    // one, so a failure (thrown as Exception) leaves everything as it was.
    void Import(const std::string& path);
    // The import of a picture already read: it becomes the working picture at its own size.
    void ImportPicture(RasterImage picture);
    // Writes the working picture as the map. False when there is no working picture. On success
    // the working picture ends; on failure (thrown) it stays, reduced to the map palette.
    bool Export(const std::string& path, MapFormat format = MapFormat::Bmp);

    // Add Wave: the next press on the map places a wave.
    void ArmAddWave();
    // Esc: an armed placement ends without drawing, a pending first point is dropped; Custom
    // stays as it is. Nothing happens while nothing is armed.
    void Disarm();
    // The tool that is on (MapTool.h), at most one. Place Waves arms Add Wave as its button does
    // and arms it again after each wave. A pick or a fill disarms Add Wave and takes the next
    // press on the map, then goes off; arming Add Wave turns a pick or a fill off. None turns any
    // off as Disarm does (Disarm turns it off too). toolChanged and placementChanged follow it.
    using Tool = MapTool;
    Tool ActiveTool() const { return tool_; }
    void SetTool(Tool tool);
    void SetCustomMode(bool custom);
    // A press on the map at a picture pixel, with the direction and length of this moment.
    ClickOutcome ClickOnMap(Point pixel);
    // Turns every bluish pixel into water blue. False when there is no working picture.
    bool BlueWater(Progress& progress);
    enum class EraseOutcome { NotAvailable, NoWorkingPicture, Erased };
    // Paints the last wave over in water blue, once.
    EraseOutcome EraseLastWave();

    // The waves of the shown picture (the Waves window, the arrows over the view).
    WaveList& Waves() { return waves_; }
    // The wave picked up on the map or in the Waves window; it stays on a marker of the shown
    // picture (none once its pixel holds none) and goes when placement is armed.
    WaveSelection& Selection() { return selection_; }
    // Selects the wave whose marker is at this pixel of the picture being edited; false, and
    // nothing selected, when no marker is there.
    bool SelectWaveAt(Point pixel);
    // The selected wave is taken away as RemoveWaves takes it and drawn again, of the same kind,
    // as one step: moved by offset ("Move Wave"), turned to a direction ("Turn Wave"), a one-click
    // wave made steps longer or shorter within 1..500 ("Resize Wave"). The selection follows its
    // marker; Delete Last Wave is withdrawn when its wave is the one. False, and no step, when
    // nothing is selected, waves cannot be removed now, the wave would stay as it is, or its
    // marker would leave the picture.
    bool MoveSelectedWave(Point offset);
    bool TurnSelectedWave(int direction);
    bool ResizeSelectedWave(int steps);
    // The selected wave goes as RemoveWaves takes it ("Remove Wave").
    bool RemoveSelectedWave();
    // Whether waves may be removed: the working picture is the one shown.
    bool CanRemoveWaves() const { return workBitmap_ && workBitmap_ == shownPicture_; }
    // Removes the waves whose markers are at these pixels as one step ("Remove Wave", "Remove
    // Waves"); pixels that hold no marker are passed over. A wave a done step of the history
    // drew gets back what its pixels held before it, except where a later step wrote them; any
    // other wave is painted over in water blue, its marker and found path (FoundWave.h).
    // Returns how many waves it removed.
    std::size_t RemoveWaves(std::span<const Point> markers);
    // The wave a done step of the history drew with its marker at marker in this direction, the
    // latest one if several did; none when no done step did.
    std::optional<PlacedWave> PlacedWaveAt(Point marker, int direction) const;

    // The Clean Up window's settings, which its tools work with: a pick sets a colour, a fill
    // takes the tolerance.
    const CleanSettings& CleanUpSettings() const { return cleanSettings_; }
    void SetCleanUpSettings(const CleanSettings& settings);
    // Clean Up as one step ("Clean Up"). plan, when given, is decided for settings on the working
    // picture as it is now (a preview's), and is applied without deciding again. False when there
    // is no working picture.
    bool CleanUp(const CleanSettings& settings, const CleanPlan* plan = nullptr);
    // Fills the area around at as one step ("Fill"). False when nothing was filled: no working
    // picture, a point outside it or on a wave pixel, or an area that has that colour already.
    bool Fill(Point at, CleanKind kind, int tolerance);
    // The working picture with the lock its edits take, for a thread that reads it meanwhile.
    LivePicture LiveWorkBitmap() const { return {workBitmap_, pictureLock_}; }

    // "+" and "-": the view steps by a tenth; the last step out restores the imported size and
    // takes the working picture back from the view's.
    void ZoomIn();
    void ZoomOut();

    // The view shows the working picture as it is now (or none).
    void RefreshView();

signals:
    // The shown picture's pixels changed inside rect (picture pixels, never empty); the picture
    // itself is the same one as before.
    void pixelsChanged(const QRect& rect);
    // The view shows another picture (ShownPicture(), or none), to be taken whole.
    void pictureReplaced();
    // A new picture was imported: the panel binds its length control and shows the first arrow.
    void imported();
    void placementChanged();
    void zoomChanged(int level);
    void viewSizeChanged(QSize size);
    void canEraseLastWaveChanged(bool enabled);
    // CanRemoveWaves() may have changed.
    void editableChanged();
    // An undo or redo could not read its step back (a failing disk under the temporary file):
    // the history is gone, the picture shows what was put back before the failure.
    void historyFailed(const QString& message);
    // The journal could not be written: recovery is off for this session (emitted once).
    void journalFailed(const QString& message);
    // Another tool is armed (MapTool::None: none is).
    void toolChanged(MapTool tool);
    // CleanUpSettings() changed: set, or a colour picked on the map.
    void cleanSettingsChanged();

private:
    // Every change of the working picture's pixels goes through here. change(raster, step) edits
    // the picture, writes what it changed into the step's records (see StepRecorder) and returns
    // the pixels it touched; then the step joins the history and the view is told: the changed
    // rectangle while it shows the working picture, else the working picture as another picture.
    // canEraseAfter: whether Delete Last Wave may paint the last wave once the edit is done (the
    // caller says so right after).
    // colors: what the edit writes (see IndexedPromotion).
    // wave: the wave the step draws, if it draws one.
    // wave is read once the change is made.
    template <typename Change>
    void Edit(const QString& text, bool canEraseAfter, std::span<const TColor> colors,
              const std::optional<PlacedWave>& wave, Change&& change);
    // Edit for the operations outside this file: change(raster, step, drawn) may name the wave
    // the step draws in drawn.
    using PathEdit =
        std::function<PixelBox(RasterImage&, StepRecorder&, std::optional<PlacedWave>&)>;
    void EditPaths(const QString& text, bool canEraseAfter, std::span<const TColor> colors,
                   const PathEdit& change);
    // The selected wave, reshaped as reshape says, as one step (MoveSelectedWave).
    bool ReshapeSelectedWave(const QString& text, const WaveDirection* turnedTo,
                             const std::function<WaveShape(const WaveShape&)>& reshape);
    // The selection goes when its pixel no longer holds a marker.
    void KeepSelectionOnMarker();
    // After an undo or redo of step: a selection that was on the wave the step moved goes along
    // with it.
    void FollowMovedWave(const EditRecord& step, ChangeDirection direction,
                         std::optional<Point> selected);
    // A press on the map while a tool is armed.
    ClickOutcome ToolClick(Point pixel);
    void DisarmTool();
    // An edit failed: the placement as it was, and the pixels it changed in place put back, under
    // the picture's lock (taken here if the edit had not taken it yet).
    void PutBackEdit(std::optional<StepRecorder>& step, const std::shared_ptr<RasterImage>& target,
                     const PlacementState& placement, std::unique_lock<PictureLock>& picture);
    // Puts a step's pixels and wave memory back or forward; throws when its records cannot be
    // read back. Undo, redo and a restore replay steps through it.
    void ApplyStep(const EditRecord& step, ChangeDirection direction);
    // Puts a step back or forward and shows it (the history's apply).
    void Replay(const EditRecord& step, ChangeDirection direction);
    void ShowChange(const PixelBox& box);
    WaveMemory CurrentWaveMemory() const;
    void SetCanEraseLastWave(bool enabled);
    void SetViewSize(ViewExtent size);

    WaveSettings* settings_ = nullptr;
    // Follows history_; the destructor ends it before the history goes.
    std::unique_ptr<RecoveryJournal> journal_;
    // The picture's file name, for the journal.
    std::string pictureName_;
    std::shared_ptr<RasterImage> workBitmap_;
    std::shared_ptr<RasterImage> shownPicture_;
    // Taken around every change of the working picture's pixels, which the journal's base writer
    // may be reading meanwhile; never while the journal is called.
    std::shared_ptr<PictureLock> pictureLock_ = std::make_shared<PictureLock>();
    PlacementState placement_;
    Tool tool_ = Tool::None;
    int zoomLevel_ = 0;
    ViewExtent imported_{};
    ViewExtent viewSize_;
    bool canEraseLastWave_ = false;
    CleanSettings cleanSettings_;
    // An undo or redo failed part way; the history goes as soon as the stack lets it.
    bool historyBroken_ = false;
    EditHistory history_;
    WaveList waves_{*this};
    WaveSelection selection_;
    // Where each kept step that moved the selected wave took its marker from and to.
    struct MovedMarker {
        std::weak_ptr<const StepStore> step;
        Point from, to;
    };
    std::vector<MovedMarker> movedMarkers_;

public:
    // Water Image -> Check Map: the counts of the map an export would write now, or nothing when
    // there is no working picture. Neither the working picture nor any file changes.
    std::optional<MapCounts> CheckMap() const {
        return workBitmap_ ? std::optional(CountMapOf(*workBitmap_)) : std::nullopt;
    }
};

} // namespace tidemoor::document
