#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace tidemoor::testing {

// Whether a new beginning's base is on its way in the journal's folder (its .part file stands
// beside the journal).
inline bool HasPartFile(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().extension() == ".part")
            return true;
    return false;
}

} // namespace tidemoor::testing
