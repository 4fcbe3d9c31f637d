#pragma once

#include "InChild.h"

#include <sys/resource.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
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

// Runs body in a child whose address space may grow by room bytes past what it holds now: an
// allocation beyond that fails as on a machine without the memory. What body lets escape is
// reported, never thrown on in the child (which would go on with the test there).
inline std::string UnderAddressSpaceLimit(std::uint64_t room,
                                          const std::function<std::string()>& body) {
    return InChild([&]() -> std::string {
        const rlim_t limit = AddressSpaceInUse() + room;
        const rlimit as{limit, limit};
        if (::setrlimit(RLIMIT_AS, &as) != 0)
            return "setrlimit failed";
        try {
            return body();
        } catch (const std::exception& e) {
            return std::string("escaped: ") + e.what();
        }
    });
}

} // namespace tidemoor::testing
