#include "document/MapDocument.h"

#include "document/WaveSettings.h"
#include "model/BlueWater.h"
#include "model/BmpImport.h"
#include "model/MapExport.h"

#include <algorithm>
#include <utility>

namespace tidemoor::document {
namespace {

// The pixels a wave's path can touch, marker and end included, inside the picture.
QRect PathBox(const Segment& path, const RasterImage& raster) {
    const QRect box(QPoint(std::min(path.start.x, path.end.x), std::min(path.start.y, path.end.y)),
                    QPoint(std::max(path.start.x, path.end.x), std::max(path.start.y, path.end.y)));
    return box & QRect(0, 0, raster.Width(), raster.Height());
}

} // namespace

MapDocument::MapDocument(ViewExtent initialViewSize, QObject* parent)
    : QObject(parent), viewSize_(initialViewSize) {}

MapDocument::~MapDocument() = default;

template <typename Change> void MapDocument::Edit(Change&& change) {
    // The edit works in place: while the view shares the picture it sees the change at once, and
    // the refresh below is all it needs anyway.
    const bool shared = shownPicture_ == workBitmap_;
    const std::optional<QRect> touched = std::forward<Change>(change)(*workBitmap_);
    if (!touched)
        return;
    if (!shared) {
        RefreshView();
        return;
    }
    // A null rect would mean another picture: an edit that touched nothing says an empty one.
    emit pictureChanged(touched->isNull() ? QRect(0, 0, 0, 0) : *touched);
}

void MapDocument::RefreshView() {
    shownPicture_ = workBitmap_;
    emit pictureChanged(QRect());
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
    ImportPicture(std::move(fresh));
}

void MapDocument::ImportPicture(RasterImage picture) {
    workBitmap_ = std::make_shared<RasterImage>(std::move(picture));
    imported_ = {workBitmap_->Width(), workBitmap_->Height()};
    SetViewSize(imported_);
    RefreshView();
    // The last wave belongs to the previous picture: painting it over here would damage this one.
    SetCanEraseLastWave(false);
    emit imported();
}

bool MapDocument::Export(const std::string& path) {
    if (!workBitmap_)
        return false;
    // The reduction goes into a picture of its own, which becomes the working picture whatever
    // the writing does: the view keeps showing the picture as it was, without a copy.
    workBitmap_ = std::make_shared<RasterImage>(MapPaletteCopy(*workBitmap_));
    WriteMapFile(*workBitmap_, path);
    // Only the working picture ends here.
    workBitmap_.reset();
    SetCanEraseLastWave(false);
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
    ClickOutcome outcome = ClickOutcome::Nothing;
    if (workBitmap_) {
        Edit([&](RasterImage& raster) {
            outcome = HandleMapClick(&raster, placement_, pixel, direction, length);
            // Only a drawn wave refreshes the view.
            return outcome == ClickOutcome::WaveCompleted
                       ? std::optional<QRect>(PathBox(placement_.LastWave, raster))
                       : std::nullopt;
        });
    } else {
        outcome = HandleMapClick(nullptr, placement_, pixel, direction, length);
    }
    if (outcome == ClickOutcome::WaveCompleted)
        SetCanEraseLastWave(true);
    if (outcome == ClickOutcome::WaveCompleted || outcome == ClickOutcome::FirstPointTaken)
        emit placementChanged();
    return outcome;
}

bool MapDocument::BlueWater(Progress& progress) {
    if (!workBitmap_)
        return false;
    Edit([&](RasterImage& raster) {
        ApplyBlueWater(raster, progress);
        return std::optional<QRect>(QRect(0, 0, raster.Width(), raster.Height()));
    });
    return true;
}

MapDocument::EraseOutcome MapDocument::EraseLastWave() {
    if (!canEraseLastWave_)
        return EraseOutcome::NotAvailable;
    if (!workBitmap_)
        return EraseOutcome::NoWorkingPicture;
    Edit([&](RasterImage& raster) {
        tidemoor::EraseLastWave(raster, placement_);
        return std::optional<QRect>(PathBox(placement_.LastWave, raster));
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
    // before any import this gives the editing commands a picture again.
    workBitmap_ = shownPicture_ ? shownPicture_ : std::make_shared<RasterImage>();
}

std::optional<MapCounts> MapDocument::CheckMap() const {
    if (!workBitmap_)
        return std::nullopt;
    return CountMapOf(*workBitmap_);
}

} // namespace tidemoor::document
