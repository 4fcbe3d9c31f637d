#pragma once

#include "model/core/FullIo.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

namespace tidemoor::testing {

// Runs body in a child process, whose limits, alarms and signal dispositions then do not reach
// the test runner; returns what body returned, or a description of how the child ended when it
// did not end normally (killed by a signal, such as the alarm of a call that hung).
inline std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        ::close(fds[0]);
        const std::string report = body();
        ::_exit(WriteFull(fds[1], report.data(), report.size()).done == report.size() ? 0 : 2);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended abnormally (status " + std::to_string(status) + ")";
    return report;
}

// A child process that runs work, says it is done and waits to be killed, as an editor the user
// kills after some edits; it dies with the test runner whatever becomes of the test. Returns its
// process id once work is done, or -1.
inline pid_t WorkingChild(const std::function<void()>& work) {
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ready[0]);
        work();
        const char done = 1;
        if (::write(ready[1], &done, 1) != 1)
            ::_exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const bool worked = child > 0 && ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    return worked ? child : -1;
}

// Kills a child with SIGKILL and waits for its end: true when the kill ended it.
inline bool KillChild(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

// Runs body in a child whose files cannot grow past limit bytes: with SIGXFSZ ignored the write
// that reaches it fails as on a full disk.
inline std::string UnderFileSizeLimit(rlim_t limit, const std::function<std::string()>& body) {
    return InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {};
        ::getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = limit;
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
            return std::string("setrlimit failed");
        return body();
    });
}

} // namespace tidemoor::testing
