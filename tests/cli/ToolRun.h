// Runs the built batch tool as a user would, and makes the pictures it is given.
#pragma once

#include "BmpBuilder.h"
#include "TempDir.h"

#include "model/files/PictureImport.h"

#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tidemoor::testing {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// In a child process: the tool, opened before the child gave up its rights (AsNobody), when it
// did; the build tree may lie in a folder that only its owner may enter.
inline int gOpenedTool = -1;

// In a child process: becomes the tool with the arguments.
[[noreturn]] inline void ExecTool(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(TIDEMOOR_MAP_TOOL)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // An alarm survives the exec: a tool that hangs is ended and the test fails instead.
    ::alarm(60);
    if (gOpenedTool >= 0)
        ::fexecve(gOpenedTool, argv.data(), environ);
    else
        ::execv(TIDEMOOR_MAP_TOOL, argv.data());
    ::_exit(127);
}

// Runs the tool with the arguments, its output and errors caught in files of the folder;
// inChild, when given, runs in the tool's process just before it becomes the tool (to set a limit,
// say).
inline Outcome RunTool(const TempDir& dir, const std::vector<std::string>& args,
                       const std::function<void()>& inChild = {}) {
    const std::string outPath = dir.File(".stdout"), errPath = dir.File(".stderr");
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (inChild)
            inChild();
        ExecTool(args);
    }
    Outcome o;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        o.exitCode = WEXITSTATUS(status);
    const Bytes out = ReadBytes(outPath), err = ReadBytes(errPath);
    o.out.assign(out.begin(), out.end());
    o.err.assign(err.begin(), err.end());
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return o;
}

// The tool's resource (RLIMIT_AS: the memory it may have, say) is limited to limit.
inline std::function<void()> ResourceLimit(int resource, rlim_t limit) {
    return [resource, limit] {
        const struct rlimit lim { limit, limit };
        ::setrlimit(resource, &lim);
    };
}

// Files the tool writes cannot grow past limit bytes, as under `ulimit -f`.
inline std::function<void()> FileSizeLimit(rlim_t limit) {
    return ResourceLimit(RLIMIT_FSIZE, limit);
}

// Run by root, the tool runs as nobody, for whom permission bits count; as anyone else, as
// that user.
inline void AsNobody() {
    if (::geteuid() != 0)
        return;
    gOpenedTool = ::open(TIDEMOOR_MAP_TOOL, O_RDONLY | O_CLOEXEC);
    if (gOpenedTool < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
        ::setuid(65534) != 0)
        ::_exit(126);
}

// The tool is killed (SIGSYS) the moment it makes the system call number call, as a kill -9 at
// that point would end it. Returns false in the child when no such filter can be set.
inline bool KillAtSystemCall(long call) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A 24-bit water picture: all water blue but a white top-left pixel.
inline Bytes WaterPicture(std::int32_t width, std::int32_t height, TColor water = clBlue) {
    return Picture(width, height, [water](std::int32_t x, std::int32_t y) {
        return x == 0 && y == 0 ? clWhite : water;
    });
}

inline constexpr TColor kNorthMarker = 0xFF9AA4;

inline RasterImage Load(const std::string& path) {
    RasterImage r;
    ImportWaterImage(path, r);
    return r;
}

} // namespace tidemoor::testing
