// The Clean Up window's tools on the map: which one is armed, and what a press does with it.
#include "document/MapDocument.h"

namespace tidemoor::document {

void MapDocument::SetCleanUpSettings(const CleanSettings& settings) {
    if (settings == cleanSettings_)
        return;
    cleanSettings_ = settings;
    emit cleanSettingsChanged();
}

void MapDocument::SetTool(Tool tool) {
    if (tool == Tool::None) {
        Disarm();
        return;
    }
    // Any tool lets a wave picked up go, as arming Add Wave does.
    selection_.Set(std::nullopt);
    if (tool == Tool::PlaceWaves) {
        if (tool == tool_ && placement_.AddWaveArmed)
            return;
        // Armed as Add Wave arms it: a pending first point of a two-click wave stays pending.
        const bool another = tool_ != tool;
        tool_ = tool;
        placement_.AddWaveArmed = true;
        if (another)
            emit toolChanged(tool_);
        emit placementChanged();
        return;
    }
    // A pick or a fill: Add Wave (Place Waves with it), with a pending first point, ends as Esc
    // ends it.
    if (placement_.AddWaveArmed)
        Disarm();
    if (tool_ == tool)
        return;
    tool_ = tool;
    emit toolChanged(tool_);
}

void MapDocument::DisarmTool() {
    if (tool_ == MapTool::None)
        return;
    tool_ = MapTool::None;
    emit toolChanged(tool_);
}

ClickOutcome MapDocument::ToolClick(Point pixel) {
    if (!workBitmap_)
        return ClickOutcome::NoWorkingRaster;
    // Past the picture there is nothing to take or fill: the tool stays armed.
    const TColor picked = workBitmap_->ReadPixel(pixel.x, pixel.y);
    if (picked == kNoColor)
        return ClickOutcome::Nothing;
    const MapTool tool = tool_;
    switch (tool) {
    case MapTool::PickWater:
    case MapTool::PickLand: {
        CleanSettings settings = cleanSettings_;
        (tool == MapTool::PickWater ? settings.water : settings.land) = picked;
        DisarmTool();
        SetCleanUpSettings(settings);
        break;
    }
    case MapTool::FillWater:
    case MapTool::FillLand:
        DisarmTool();
        Fill(pixel, tool == MapTool::FillWater ? CleanKind::Water : CleanKind::Land,
             cleanSettings_.tolerance);
        break;
    case MapTool::None:
    case MapTool::PlaceWaves:
        break;
    }
    return ClickOutcome::Nothing;
}

} // namespace tidemoor::document
