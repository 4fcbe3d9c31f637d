// The process's own memory figures, as the kernel keeps them, for the benchmarks' counters.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

namespace tidemoor::bench {

// A line of /proc/self/status ("VmRSS:" resident now, "VmHWM:" the peak) in MiB.
inline double StatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::strlen(key))) / 1024.0;
    return 0;
}

// Starts the kernel's peak record (VmHWM) afresh, so that a case measures its own peak.
inline void RestartPeakRecord() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace tidemoor::bench
