#pragma once

#include "model/files/Descriptor.h"
#include "model/journal/JournalRecords.h"

#include <fcntl.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tidemoor::testing {

// What the journal file at path holds, read whole.
inline JournalContents ReadWhole(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return ReadJournal(fd.Get(), true);
}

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
