// Runs the built batch tool as a user would, and makes the pictures it is given.
#pragma once

#include "BmpBuilder.h"
#include "TempDir.h"

#include "model/files/PictureImport.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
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

// In a child process: becomes the tool with the arguments.
[[noreturn]] inline void ExecTool(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(TIDEMOOR_MAP_TOOL)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // An alarm survives the exec: a tool that hangs is ended and the test fails instead.
    ::alarm(60);
    ::execv(TIDEMOOR_MAP_TOOL, argv.data());
    ::_exit(127);
}

// Runs the tool with the arguments, its output and errors caught in files of the folder; with a
// file size limit, the tool is killed by the limit's signal when a write would pass it. Another
// resource's limit (RLIMIT_AS: the memory it may have) is applied in its place when given.
inline Outcome RunTool(const TempDir& dir, const std::vector<std::string>& args,
                       rlim_t sizeLimit = 0, int resource = RLIMIT_FSIZE) {
    const std::string outPath = dir.File(".stdout"), errPath = dir.File(".stderr");
    const pid_t child = ::fork();
    if (child == 0) {
        if (sizeLimit > 0) {
            const struct rlimit limit { sizeLimit, sizeLimit };
            ::setrlimit(resource, &limit);
        }
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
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

// A 24-bit water picture: all water blue but a white top-left pixel.
inline Bytes WaterPicture(std::int32_t width, std::int32_t height, TColor water = clBlue) {
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    std::vector<Bytes> rows;
    for (std::int32_t y = 0; y < height; ++y) {
        Bytes row;
        for (std::int32_t x = 0; x < width; ++x) {
            const TColor c = (x == 0 && y == height - 1) ? clWhite : water; // stored bottom-up
            row.push_back(BlueOf(c));
            row.push_back(GreenOf(c));
            row.push_back(RedOf(c));
        }
        rows.push_back(row);
    }
    return Bmp({.header = InfoHeader({.width = width, .height = height, .bits = 24}),
                .pixels = Rows(rows, stride)});
}

// A 24-bit picture with the colour of each pixel from colorAt(x, y).
template <typename ColorAt>
Bytes Picture(std::int32_t width, std::int32_t height, ColorAt colorAt) {
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    std::vector<Bytes> rows;
    for (std::int32_t y = height - 1; y >= 0; --y) { // stored bottom-up
        Bytes row;
        for (std::int32_t x = 0; x < width; ++x) {
            const TColor c = colorAt(x, y);
            row.insert(row.end(), {BlueOf(c), GreenOf(c), RedOf(c)});
        }
        rows.push_back(row);
    }
    return Bmp({.header = InfoHeader({.width = width, .height = height, .bits = 24}),
                .pixels = Rows(rows, stride)});
}

inline constexpr TColor kNorthMarker = 0xFF9AA4;

inline RasterImage Load(const std::string& path) {
    RasterImage r;
    ImportWaterImage(path, r);
    return r;
}

} // namespace tidemoor::testing
