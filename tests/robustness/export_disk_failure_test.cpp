// The export on a disk that fails: a write that stops part way, a file that cannot be created.
// Each failure carries its message, keeps the previous file byte for byte and leaves no
// temporary file behind; the raster stays converted, and a later export writes the same map.
#include "InChild.h"
#include "MapOracle.h"
#include "ReadOnly.h"
#include "TempDir.h"

#include "model/core/Color.h"
#include "model/core/Exceptions.h"
#include "model/core/RasterImage.h"
#include "model/map/MapExport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;
using Bytes = std::vector<std::uint8_t>;

const std::string kWriteError = "Stream write error";

// 37 x 23 at 24 bits: the editor's colours and some others. Its map file has rows of 40 bytes,
// 1078 + 920 = 1998 bytes in all.
constexpr std::size_t kMapFileSize = 1998;

RasterImage Picture() {
    const TColor colours[] = {clWhite, clBlue,   clRed,    0xFF9AA4, clYellow,
                              clLime,  0x8A2BE2, 0x123456, 0x00C0FF, clBlack};
    RasterImage r(37, 23, 24);
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x)
            r.WritePixel(x, y, colours[(x * 7 + y * 3) % 10]);
    return r;
}

Bytes ExpectedMap() {
    RasterImage r = Picture();
    r = testing::MapPaletteCopy(r);
    return testing::MapFileBytes(r);
}

std::string ExportMessage(RasterImage& r, const std::string& path) {
    try {
        ExportMap(r, path);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

// Every file under a folder with its bytes (folders as empty entries marked "/").
std::map<std::string, Bytes> Snapshot(const std::filesystem::path& root) {
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = std::filesystem::relative(e.path(), root).string();
        if (e.is_directory())
            files[rel + "/"] = {};
        else
            files[rel] = ReadBytes(e.path().string());
    }
    return files;
}

std::string Names(const std::map<std::string, Bytes>& files) {
    std::string names;
    for (const auto& [name, bytes] : files)
        names += name + ";";
    return names;
}

struct LimitCase {
    const char* name;
    rlim_t limit; // bytes a file may grow to
    bool oldFile; // a previous map lies at the path
    bool fails;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

// The limit stops the write as a full disk would: with SIGXFSZ ignored the write returns an
// error instead of killing the process.
TEST_P(FileSizeLimit, StopsTheWriteAndKeepsThePreviousFile) {
    const LimitCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("map.bmp");
    Bytes old(2500);
    for (std::size_t i = 0; i < old.size(); ++i)
        old[i] = std::uint8_t(i * 13);
    if (c.oldFile)
        WriteBytes(path, old);
    const auto before = Snapshot(dir.Path());

    const std::string report = InChild([&]() -> std::string {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {};
        ::getrlimit(RLIMIT_FSIZE, &lim);
        const rlim_t hard = lim.rlim_max;
        lim.rlim_cur = c.limit;
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
            return "setrlimit failed";
        RasterImage r = Picture();
        const std::string first = ExportMessage(r, path);
        std::string out = "first=" + first + "|bits=" + std::to_string(r.BitsPerPixel());
        out += Snapshot(dir.Path()) == before ? "|kept" : "|changed";
        // With room again the converted raster writes the same map.
        lim.rlim_cur = hard;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        out += "|second=" + ExportMessage(r, path);
        return out;
    });

    if (c.fails)
        EXPECT_EQ(report, "first=" + kWriteError + "|bits=8|kept|second=");
    else
        EXPECT_EQ(report, "first=|bits=8|changed|second=");
    EXPECT_EQ(ReadBytes(path), ExpectedMap());
    EXPECT_EQ(Names(Snapshot(dir.Path())), "map.bmp;") << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, FileSizeLimit,
    ::testing::Values(LimitCase{"NothingFits", 0, true, true}, LimitCase{"OneByte", 1, true, true},
                      LimitCase{"InsideTheFileHeader", 13, true, true},
                      LimitCase{"AfterTheInfoHeader", 54, true, true},
                      LimitCase{"InsideThePalette", 600, true, true},
                      LimitCase{"JustBeforeThePixels", 1077, true, true},
                      LimitCase{"AtThePixels", 1078, true, true},
                      LimitCase{"InsideARow", 1078 + 40 * 5 + 17, true, true},
                      LimitCase{"LastByteMissing", kMapFileSize - 1, true, true},
                      LimitCase{"NoPreviousFile", 1500, false, true},
                      LimitCase{"ExactlyTheFile", kMapFileSize, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A device that is always full: the write fails, whatever was meant to be there.
TEST(DiskFull, DeviceWithoutSpaceGivesTheWriteError) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    RasterImage r = Picture();
    EXPECT_EQ(ExportMessage(r, "/dev/full"), kWriteError);
    EXPECT_EQ(r.BitsPerPixel(), 8);
}

struct CreateCase {
    const char* name;
    // Prepares the folder and returns the path to export to, and the path to make read-only
    // (empty for none).
    std::function<std::pair<std::string, std::string>(const TempDir&)> prepare;
    bool retryWhenUnlocked = false;
};

const Bytes kOld(3000, 0x5A);

void PrintTo(const CreateCase& c, std::ostream* os) {
    *os << c.name;
}

class CannotCreate : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CannotCreate, NamesThePathAndChangesNothing) {
    TempDir dir;
    const auto [path, lockedPath] = GetParam().prepare(dir);
    std::optional<ReadOnly> locked;
    if (!lockedPath.empty()) {
        locked.emplace(lockedPath);
        if (!locked->Works())
            GTEST_SKIP() << "cannot make a file read-only for this user here";
    }
    const auto before = Snapshot(dir.Path());

    RasterImage r = Picture();
    EXPECT_EQ(ExportMessage(r, path), "Cannot create file " + path);
    EXPECT_EQ(r.BitsPerPixel(), 8) << "the raster stays converted";
    EXPECT_TRUE(Snapshot(dir.Path()) == before)
        << "before: " << Names(before) << " after: " << Names(Snapshot(dir.Path()));

    // Once the obstacle is gone, the converted raster exports the same map as a fresh one.
    if (GetParam().retryWhenUnlocked) {
        locked.reset();
        EXPECT_EQ(ExportMessage(r, path), "");
        EXPECT_EQ(ReadBytes(path), ExpectedMap());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, CannotCreate,
    ::testing::Values(
        CreateCase{"MissingFolder",
                   [](const TempDir& d) {
                       return std::pair{d.File("no-such-folder/map.bmp"), std::string()};
                   }},
        CreateCase{"InsideARegularFile",
                   [](const TempDir& d) {
                       WriteBytes(d.File("plain.bmp"), kOld);
                       return std::pair{d.File("plain.bmp/map.bmp"), std::string()};
                   }},
        CreateCase{"FolderOfThatName",
                   [](const TempDir& d) {
                       std::filesystem::create_directory(d.File("maps"));
                       WriteBytes(d.File("maps/inside.bmp"), kOld);
                       return std::pair{d.File("maps"), std::string()};
                   }},
        CreateCase{"NameTooLong",
                   [](const TempDir& d) {
                       return std::pair{d.File(std::string(300, 'm') + ".bmp"), std::string()};
                   }},
        CreateCase{"FileReadOnly",
                   [](const TempDir& d) {
                       WriteBytes(d.File("locked.bmp"), kOld);
                       return std::pair{d.File("locked.bmp"), d.File("locked.bmp")};
                   },
                   true},
        CreateCase{"FolderReadOnlyNewFile",
                   [](const TempDir& d) {
                       std::filesystem::create_directory(d.File("shelf"));
                       return std::pair{d.File("shelf/map.bmp"), d.File("shelf")};
                   },
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tidemoor
