#pragma once

#include "model/journal/JournalRecords.h"

#include <mutex>
#include <sys/types.h>

namespace tidemoor {

// Writes a journal's base from a child process. The child's memory is the editor's as it was at
// the start, copied page by page only where the editor writes afterwards, so the base is the
// picture of that moment while the editor goes on editing: no command waits for the disk, and no
// copy of the picture is made. Where no child can be started, the base is written at once instead.
class BackgroundBase {
public:
    // Starts writing frame at the start of fd, which stays open until Wait has returned. A base
    // smaller than kBackgroundBytes is written at once: it costs less than starting a child.
    BackgroundBase(int fd, const JournalBaseFrame& frame);
    static constexpr std::size_t kBackgroundBytes = std::size_t(8) << 20;
    // Stops a child still at work.
    ~BackgroundBase();
    BackgroundBase(const BackgroundBase&) = delete;
    BackgroundBase& operator=(const BackgroundBase&) = delete;

    // Whether a child writes it; otherwise it is written already.
    bool InBackground() const { return background_; }
    // Waits until the base is written: 0, the errno of a failed write, or -1 when the child ended
    // without finishing (stopped or killed). One thread waits; another may Stop meanwhile.
    int Wait();
    // Stops the child; Wait then returns -1 unless it had finished already.
    void Stop();

private:
    std::mutex mutex_;
    pid_t child_ = -1; // until it is reaped, so that its number is not anyone else's
    int result_ = 0;
    bool background_ = false;
};

} // namespace tidemoor
