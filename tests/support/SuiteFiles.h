#pragma once

#include "TempDir.h"

#include <filesystem>
#include <vector>

namespace tidemoor::testing {

// The files a picture reader must take or refuse cleanly: every file of the conformance suite's
// folders g, q, b and x (under suite, where it is there), every BMP of the writers' corpus (under
// writers), and an empty and a missing file in dir.
inline std::vector<std::filesystem::path> SuiteAndCorpusBmps(const std::filesystem::path& suite,
                                                             const std::filesystem::path& writers,
                                                             const TempDir& dir) {
    std::vector<std::filesystem::path> inputs;
    for (const char* folder : {"g", "q", "b", "x"}) {
        const std::filesystem::path files = suite / folder;
        if (std::filesystem::is_directory(files))
            for (const auto& f : std::filesystem::directory_iterator(files))
                inputs.push_back(f.path());
    }
    for (const auto& f : std::filesystem::recursive_directory_iterator(writers))
        if (f.path().extension() == ".bmp")
            inputs.push_back(f.path());
    WriteBytes(dir.File("empty.bmp"), {});
    inputs.push_back(dir.File("empty.bmp"));
    inputs.push_back(dir.File("missing.bmp"));
    return inputs;
}

} // namespace tidemoor::testing
