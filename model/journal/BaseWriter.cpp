#include "model/journal/BaseWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace tidemoor {

BaseWriter::BaseWriter(int fd, const JournalBase& base, LivePicture live)
    : fd_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), out_(base, live.picture.get()), live_(std::move(live)) {
    if (fd_.Get() < 0)
        dupError_ = errno;
    if (live_.picture)
        start_ = live_.picture->Bytes().data();
    if (live_.lock)
        changes_ = live_.lock->Changes();
}

int BaseWriter::Copy(bool locked) {
    const LivePicture live = std::exchange(live_, {});
    if (fd_.Get() < 0)
        return dupError_;
    if (const int error = out_.Head(fd_.Get()))
        return error;
    const std::uint64_t size = out_.PixelBytes();
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> band;
    try {
        band.resize(std::size_t(std::min<std::uint64_t>(size, kBandBytes)));
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    const RasterImage& picture = *live.picture;
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(size - done, band.size()));
        {
            // An edit may hold the lock a long time (a box it shows, a stop that waits for this
            // thread): a stop is seen while waiting for it.
            std::unique_lock<PictureLock> lock;
            if (live.lock && locked) {
                lock = std::unique_lock(*live.lock, std::defer_lock);
                // Polled: a timed wait on a mutex is beyond what the thread checker follows.
                while (!lock.try_lock()) {
                    if (Stopped())
                        return -1;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            if (Stopped())
                return -1;
            // Only an undo or redo of a step that made the picture 8- or 24-bit gives it other
            // bytes in place, and the first such after the base's start is an undo, whose record
            // gives every pixel its value: what the rest of the base holds is never seen, so it is
            // left zero.
            if (picture.Bytes().data() == start_ && picture.Bytes().size() == size)
                std::memcpy(band.data(), start_ + done, n);
            else
                std::memset(band.data(), 0, n);
            if (live.lock)
                changes_ = live.lock->Changes();
        }
        if (const int error = out_.Pixels(fd_.Get(), band.data(), n))
            return error;
        done += n;
    }
    return 0;
}

int BaseWriter::Finish(std::uint64_t settle) {
    const int error = out_.End(fd_.Get(), settle);
    fd_.Close();
    return error;
}

} // namespace tidemoor
