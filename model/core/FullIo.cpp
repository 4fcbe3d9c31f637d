/*
 * Each function hands TransferFully a step that resumes after the bytes already done; the writes
 * then pass the result through NothingOutIsNoRoom.
 */
#include "model/core/FullIo.h"

#include <unistd.h>

namespace tidemoor {
namespace {

// Reads skip this, since error 0 there means end of file. If 1000 of 4096 bytes go out and the
// next call returns 0, done stays 1000 and error becomes ENOSPC.
IoResult NothingOutIsNoRoom(IoResult r, std::size_t n) {
    if (r.done < n && r.error == 0)
        r.error = ENOSPC;
    return r;
}

} // namespace

IoResult ReadFullAt(int fd, void* data, std::size_t n, std::uint64_t at) {
    auto* p = static_cast<std::uint8_t*>(data);
    return TransferFully(
        n, [&](std::uint64_t done) { return ::pread(fd, p + done, n - done, off_t(at + done)); });
}

IoResult WriteFull(int fd, const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // write moves fd's position itself, so only the pointer advances by done.
    return NothingOutIsNoRoom(
        TransferFully(n, [&](std::uint64_t done) { return ::write(fd, p + done, n - done); }), n);
}

IoResult WriteFullAt(int fd, const void* data, std::size_t n, std::uint64_t at) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return NothingOutIsNoRoom(TransferFully(n,
                                            [&](std::uint64_t done) {
                                                // Buffer and offset advance together; fd's position
                                                // stays unchanged.
                                                return ::pwrite(fd, p + done, n - done,
                                                                off_t(at + done));
                                            }),
                              n);
}

} // namespace tidemoor
