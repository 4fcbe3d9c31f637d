#pragma once

#include <string>

namespace tidemoor {

// The versions of the libraries that PNG files are read and written with, as the libraries
// linked in give them (Help -> About names them).
std::string SpngVersion();
std::string ZlibVersion();

} // namespace tidemoor
