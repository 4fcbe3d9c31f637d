#pragma once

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
        std::size_t done = 0;
        while (done < report.size()) {
            const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0)
                ::_exit(2);
            done += std::size_t(n);
        }
        ::_exit(0);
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
