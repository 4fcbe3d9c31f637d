#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// AddressSanitizer keeps its own large reservations and aborts where an address-space limit
// refuses an allocation, instead of letting it fail: tests that apply such a limit run in the
// plain builds only.
#if defined(__SANITIZE_ADDRESS__)
#define TIDEMOOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIDEMOOR_UNDER_ASAN 1
#endif
#endif

namespace tidemoor::testing {

// The process's address space now, for a limit a little above it.
inline std::uint64_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024; // in kB
    return 0;
}

} // namespace tidemoor::testing
