#include "document/ExportCopy.h"

#include "document/MapDocument.h"
#include "document/OutOfMemory.h"
#include "model/core/PictureRows.h"

#include <new>

namespace tidemoor::document {

bool ExportCopy(const MapDocument& document, const std::string& path, MapFormat format) try {
    const RasterImage* picture = document.WorkBitmap();
    if (picture == nullptr)
        return false;
    // The picture's rows are read where they lie and never written. Without a keeper the map is
    // not the picture's to keep: a BMP goes to the file a band at a time, and only a map that
    // must be gathered (a PNG, a file written in place) is held whole, once. The picture changes
    // only on this thread, which stays here until the file is written; the journal's base writer
    // only reads it meanwhile, so the two need no lock between them.
    RasterRows rows(*picture);
    ExportMap(rows, path, format, {});
    return true;
} catch (const std::bad_alloc&) {
    ThrowOutOfMemory();
}

} // namespace tidemoor::document
