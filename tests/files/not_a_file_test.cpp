// Names that are not regular files: a named pipe, a socket, a device, a folder. The import fails
// at once with "Cannot open file", never waiting for a writer; the export refuses a pipe or a
// socket at once with "Cannot create file" and writes a device as it stands. Each case runs in a
// child under an alarm, so an open that blocks fails the test instead of hanging the suite.
#include "InChild.h"
#include "TempDir.h"

#include "model/core/Exceptions.h"
#include "model/core/RasterImage.h"
#include "model/files/PictureFile.h"
#include "model/files/PictureImport.h"
#include "model/map/MapExport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

constexpr unsigned kAlarmSeconds = 10;

// A socket bound at path, listening, for as long as it lives.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        bound_ = fd_ >= 0 && path.size() < sizeof addr.sun_path &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
                 ::listen(fd_, 1) == 0;
    }
    ~BoundSocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool Bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

std::string Outcome(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "done";
}

// Runs action in a child that the alarm ends if it blocks.
std::string UnderAlarm(const std::function<void()>& action) {
    return InChild([&] {
        ::alarm(kAlarmSeconds);
        return Outcome(action);
    });
}

struct NotAFile {
    const char* name;
    // Makes the thing in dir and returns its path, empty when it cannot be made here; keep holds
    // what must stay open meanwhile.
    std::function<std::string(const TempDir&, std::shared_ptr<void>& keep)> make;
    bool exportRefused; // false: written as it stands (a device)
};

void PrintTo(const NotAFile& c, std::ostream* os) {
    *os << c.name;
}

class NotARegularFile : public ::testing::TestWithParam<NotAFile> {};

TEST_P(NotARegularFile, ImportFailsAtOnceWithCannotOpen) {
    TempDir dir;
    std::shared_ptr<void> keep;
    const std::string path = GetParam().make(dir, keep);
    if (path.empty())
        GTEST_SKIP() << "cannot make one here";
    EXPECT_EQ(UnderAlarm([&] {
                  RasterImage r(2, 2, 24);
                  try {
                      ImportWaterImage(path, r);
                  } catch (const Exception& e) {
                      if (e.Kind() != ErrorKind::CannotOpen || !r.IsEmpty())
                          throw Exception(e.Kind(), "wrong kind or raster kept: " + e.Message());
                      throw;
                  }
              }),
              "Cannot open file " + path);
    EXPECT_EQ(UnderAlarm([&] { OpenPictureFile(path); }), "Cannot open file " + path);
    // The open dialog's preview and the batch conversion open the same way.
    EXPECT_EQ(UnderAlarm([&] { PreviewPictureFile(path, 160); }), "Cannot open file " + path);
    EXPECT_EQ(UnderAlarm([&] { ConvertFileToMapFile(path, dir.File("map.bmp")); }),
              "Cannot open file " + path);
    EXPECT_FALSE(std::filesystem::exists(dir.File("map.bmp")));
}

TEST_P(NotARegularFile, ExportRefusesAPipeOrASocketAtOnce) {
    TempDir dir;
    std::shared_ptr<void> keep;
    const std::string path = GetParam().make(dir, keep);
    if (path.empty())
        GTEST_SKIP() << "cannot make one here";
    const std::string outcome = UnderAlarm([&] {
        RasterImage r(3, 2, 24);
        ExportMap(r, path);
    });
    if (GetParam().exportRefused)
        EXPECT_EQ(outcome, "Cannot create file " + path);
    else
        EXPECT_EQ(outcome, "done");
    EXPECT_FALSE(std::filesystem::is_regular_file(path)) << "no file put in its place";
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotARegularFile,
    ::testing::Values(
        NotAFile{"PipeWithoutAWriter",
                 [](const TempDir& d, std::shared_ptr<void>&) {
                     const std::string p = d.File("pipe.bmp");
                     return ::mkfifo(p.c_str(), 0666) == 0 ? p : std::string();
                 },
                 true},
        // Someone holds the other end open: nothing would block, yet a pipe is still no file.
        NotAFile{"PipeHeldOpen",
                 [](const TempDir& d, std::shared_ptr<void>& keep) {
                     const std::string p = d.File("held.bmp");
                     if (::mkfifo(p.c_str(), 0666) != 0)
                         return std::string();
                     const int held = ::open(p.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                     keep = std::shared_ptr<void>(nullptr, [held](void*) { ::close(held); });
                     return held >= 0 ? p : std::string();
                 },
                 true},
        NotAFile{"Socket",
                 [](const TempDir& d, std::shared_ptr<void>& keep) {
                     const std::string p = d.File("socket.bmp");
                     auto socket = std::make_shared<BoundSocket>(p);
                     keep = socket;
                     return socket->Bound() ? p : std::string();
                 },
                 true},
        NotAFile{"Folder",
                 [](const TempDir& d, std::shared_ptr<void>&) {
                     std::filesystem::create_directory(d.File("maps.bmp"));
                     return d.File("maps.bmp");
                 },
                 true},
        NotAFile{"DeviceNull",
                 [](const TempDir&, std::shared_ptr<void>&) { return std::string("/dev/null"); },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tidemoor
