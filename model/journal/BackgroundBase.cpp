#include "model/journal/BackgroundBase.h"

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tidemoor {
namespace {

// ioprio_set(2) has no wrapper in the C library: the best-effort class at its lowest priority.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioBestEffortLowest = (2 << 13) | 7;

} // namespace

BackgroundBase::BackgroundBase(int fd, const JournalBaseFrame& frame) {
    if (frame.pixels.size() < kBackgroundBytes) {
        result_ = WriteJournalBaseFrame(fd, frame);
        return;
    }
    const pid_t editor = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // The child of a threaded process: only calls that take no lock and allocate nothing,
        // and no exit handlers of the editor's.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a child outliving its editor would hold its lock
        if (::getppid() != editor)
            ::_exit(255);
        // The editor's other files (its old journal and its lock among them) are not the
        // child's to hold.
        if (fd > 3)
            ::close_range(3, unsigned(fd) - 1, 0);
        ::close_range(unsigned(fd) + 1, ~0u, 0);
        // Work behind the editor's: it yields the processor and the disk to whatever the user
        // waits for.
        ::setpriority(PRIO_PROCESS, 0, 10);
        ::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioBestEffortLowest);
        ::_exit(WriteJournalBaseFrame(fd, frame));
    }
    if (child < 0) {
        result_ = WriteJournalBaseFrame(fd, frame);
        return;
    }
    child_ = child;
    background_ = true;
}

BackgroundBase::~BackgroundBase() {
    Stop();
    Wait();
}

int BackgroundBase::Wait() {
    pid_t child;
    {
        std::lock_guard lock(mutex_);
        if (child_ < 0)
            return result_;
        child = child_;
    }
    // Waits for the end without reaping: until the reaping below, Stop may still signal it.
    siginfo_t info{};
    while (::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    int status = 0;
    pid_t ended;
    do
        ended = ::waitpid(child, &status, 0);
    while (ended < 0 && errno == EINTR);
    child_ = -1;
    if (ended < 0 || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        result_ = -1;
    else
        result_ = WEXITSTATUS(status);
    return result_;
}

void BackgroundBase::Stop() {
    std::lock_guard lock(mutex_);
    if (child_ >= 0)
        ::kill(child_, SIGKILL);
}

} // namespace tidemoor
