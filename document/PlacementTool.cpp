#include "document/MapDocument.h"

namespace tidemoor::document {

void MapDocument::SetTool(Tool tool) {
    if (tool == Tool::None) {
        Disarm();
        return;
    }
    if (tool == tool_ && placement_.AddWaveArmed)
        return;
    // Armed as Add Wave arms it: a pending first point of a two-click wave stays pending.
    tool_ = tool;
    placement_.AddWaveArmed = true;
    emit placementChanged();
}

} // namespace tidemoor::document
