/*
 * Copies the version text that libspng and zlib report at run time.
 */
#include "model/codecs/PngLibraries.h"

#include <spng.h>
#include <zlib.h>

namespace tidemoor {

std::string SpngVersion() {
    return spng_version_string();
}

std::string ZlibVersion() {
    return zlibVersion();
}

} // namespace tidemoor
