#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace tidemoor {

// How far a whole read or write came: all its bytes, or fewer and what stopped it, the errno of
// the call that failed, or 0 when a call moved nothing (for a read, the end of the file).
struct IoResult {
    std::uint64_t done = 0;
    int error = 0;
};

// The one loop of every whole read and write: calls step(done) until total bytes are through,
// where step makes one read or write call from byte done on and returns what that call returned.
// A call that a signal interrupted is made again; a short one is followed by the next.
template <typename Step> IoResult TransferFully(std::uint64_t total, Step step) {
    IoResult r;
    while (r.done < total) {
        const ssize_t n = step(r.done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            r.error = n < 0 ? errno : 0;
            break;
        }
        r.done += std::uint64_t(n);
    }
    return r;
}

// n bytes from offset at of fd; fewer only at the end of the file or on an error.
IoResult ReadFullAt(int fd, void* data, std::size_t n, std::uint64_t at);
// n bytes at fd's position, or at offset at; a write that puts nothing out is ENOSPC.
IoResult WriteFull(int fd, const void* data, std::size_t n);
IoResult WriteFullAt(int fd, const void* data, std::size_t n, std::uint64_t at);

} // namespace tidemoor
