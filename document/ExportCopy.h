#pragma once

#include "model/map/MapExport.h"

#include <string>

namespace tidemoor::document {

class MapDocument;

// Water Image -> Export Copy: writes the map that Export would write now, byte for byte and
// through the same safe replace, while the document stays exactly as it was: the working picture
// (never reduced, not even after a failed write), its history, Delete Last Wave, the view and
// the journal. False when there is no working picture. Fails (thrown as Exception) as the export
// does, and with "Out of memory" when the map cannot be made.
bool ExportCopy(const MapDocument& document, const std::string& path,
                MapFormat format = MapFormat::Bmp);

} // namespace tidemoor::document
