#pragma once

#include <string>
#include <vector>

namespace tidemoor {

// The names in the folder open at folder ("." and ".." among them), read through a descriptor of
// its own, so the caller's stays where it is. A folder that cannot be listed gives none. Throws
// std::bad_alloc without memory for a name, the listing closed either way.
std::vector<std::string> NamesInFolder(int folder);

} // namespace tidemoor
