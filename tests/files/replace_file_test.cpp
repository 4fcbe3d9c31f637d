// How the export replaces a file: any name the folder takes, data synced before the rename, and
// the file's owner, group, mode and other hard links kept, falling back to a guarded write in
// place where a renamed file would lose them. Every way keeps the old bytes when a size limit
// stops the write, and a write killed in the middle leaves a copy of them.
#include "InChild.h"
#include "MapOracle.h"
#include "ReadOnly.h"
#include "TempDir.h"

#include "model/core/Exceptions.h"
#include "model/core/RasterImage.h"
#include "model/files/ReplaceFile.h"
#include "model/map/MapExport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;
using Bytes = std::vector<std::uint8_t>;

// 37 x 23: a map file of 1078 + 40 x 23 = 1998 bytes.
RasterImage Picture() {
    RasterImage r(37, 23, 24);
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x)
            r.WritePixel(x, y, (x + y) % 3 == 0 ? clBlue : clWhite);
    return r;
}

Bytes ExpectedMap() {
    RasterImage r = Picture();
    r = testing::MapPaletteCopy(r);
    return testing::MapFileBytes(r);
}

std::string Export(const std::string& path) {
    RasterImage r = Picture();
    try {
        ExportMap(r, path);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

Bytes OldBytes(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(i * 7 + 3);
    return b;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

struct Place {
    std::string folder;
    std::vector<std::string> names;
};

std::string Base(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

TEST(ReplaceFile, AnyNameTheFolderTakes) {
    for (std::size_t length : {238u, 250u, 255u}) {
        SCOPED_TRACE(length);
        TempDir dir;
        const std::string path = dir.File(std::string(length - 4, 'n') + ".bmp");
        EXPECT_EQ(Export(path), "");
        EXPECT_EQ(ReadBytes(path), ExpectedMap());
        // Replacing it works as well as making it.
        WriteBytes(path, OldBytes(100));
        EXPECT_EQ(Export(path), "");
        EXPECT_EQ(ReadBytes(path), ExpectedMap());
        EXPECT_EQ(dir.Names(), std::vector<std::string>{Base(path)});
    }
}

// Records the calls in order, and fails the first sync of a name that contains failSync.
class RecordingCalls : public FileCalls {
public:
    explicit RecordingCalls(std::string failSync = "\x01") : failSync_(std::move(failSync)) {}
    int Sync(int fd, const std::string& path) override {
        events.push_back("sync " +
                         Base(path.back() == '/' ? path.substr(0, path.size() - 1) : path));
        if (path.find(failSync_) != std::string::npos && !failed_) {
            failed_ = true;
            errno = EIO;
            return -1;
        }
        return FileCalls::Sync(fd, path);
    }
    int Rename(int folder, const std::string& from, const std::string& to) override {
        events.push_back("rename " + Base(from) + " " + Base(to));
        return FileCalls::Rename(folder, from, to);
    }
    int ChangeOwner(int fd, uid_t owner, gid_t group) override {
        events.push_back("chown");
        if (refuseOwner) {
            errno = EPERM;
            return -1;
        }
        return FileCalls::ChangeOwner(fd, owner, group);
    }
    std::vector<std::string> events;
    bool refuseOwner = false;

private:
    std::string failSync_;
    bool failed_ = false;
};

class CallsInPlace {
public:
    explicit CallsInPlace(FileCalls& calls) { SetFileCallsForTesting(&calls); }
    ~CallsInPlace() { SetFileCallsForTesting(nullptr); }
    CallsInPlace(const CallsInPlace&) = delete;
    CallsInPlace& operator=(const CallsInPlace&) = delete;
};

bool IsTemporary(const std::string& name, const char* suffix) {
    return name.rfind(".tidemoor-", 0) == 0 && name.size() > 4 &&
           name.compare(name.size() - 4, 4, suffix) == 0;
}

TEST(ReplaceFile, SyncsTheDataBeforeTheRenameAndTheFolderAfter) {
    TempDir dir;
    const std::string path = dir.File("map.bmp");
    WriteBytes(path, OldBytes(500));
    RecordingCalls calls;
    {
        CallsInPlace seam(calls);
        EXPECT_EQ(Export(path), "");
    }
    ASSERT_EQ(calls.events.size(), 3u) << ::testing::PrintToString(calls.events);
    const std::string temp = calls.events[0].substr(5);
    EXPECT_EQ(calls.events[0], "sync " + temp);
    EXPECT_TRUE(IsTemporary(temp, ".tmp")) << temp;
    EXPECT_EQ(calls.events[1], "rename " + temp + " map.bmp");
    EXPECT_EQ(calls.events[2], "sync " + dir.Path().filename().string());
    EXPECT_EQ(ReadBytes(path), ExpectedMap());
}

TEST(ReplaceFile, AFailedSyncIsAWriteErrorAndKeepsTheOldFile) {
    for (const char* failing : {".tmp", "map.bmp"}) {
        SCOPED_TRACE(failing);
        TempDir dir;
        const std::string path = dir.File("map.bmp");
        WriteBytes(path, OldBytes(500));
        // A second name makes the export write in place, where the file's own sync counts.
        std::filesystem::create_hard_link(path, dir.File("link.bmp"));
        if (std::string(failing) == ".tmp")
            std::filesystem::remove(dir.File("link.bmp"));
        RecordingCalls calls(failing);
        {
            CallsInPlace seam(calls);
            EXPECT_EQ(Export(path), "Stream write error");
        }
        EXPECT_EQ(ReadBytes(path), OldBytes(500));
        for (const std::string& name : dir.Names())
            EXPECT_FALSE(IsTemporary(name, ".tmp") || IsTemporary(name, ".old")) << name;
        EXPECT_TRUE(std::none_of(calls.events.begin(), calls.events.end(),
                                 [](const std::string& e) { return e.rfind("rename", 0) == 0; }))
            << "the old file is not replaced";
    }
}

// A file written in place takes its lock without waiting on whoever else holds one (any user who
// can read the file can): after a moment the write fails as for a file in use, and the file and
// its folder stay as they were.
TEST(ReplaceFile, ALockHeldByAnotherProcessFailsTheWriteInPlace) {
    for (int lock : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(lock == LOCK_SH ? "shared lock" : "exclusive lock");
        TempDir dir;
        const std::string path = dir.File("map.bmp");
        WriteBytes(path, OldBytes(500));
        std::filesystem::create_hard_link(path, dir.File("link.bmp")); // written in place
        std::vector<std::string> names = dir.Names();
        std::sort(names.begin(), names.end());
        const pid_t holder = WorkingChild([&] {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, lock) != 0)
                ::_exit(2);
        });
        ASSERT_GT(holder, 0);
        EXPECT_EQ(Export(path), "Cannot create file " + path);
        EXPECT_TRUE(KillChild(holder));
        EXPECT_EQ(ReadBytes(path), OldBytes(500));
        std::vector<std::string> after = dir.Names();
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, names) << "nothing left beside it";
    }
}

// What stands in the way of a plain rename, set up around dir/shelf/map.bmp (or a name of the
// longest length the folder takes).
enum class Obstacle { None, LongestName, OtherOwner, OwnerCannotBeGiven, HardLink, ReadOnlyFolder };

struct ObstacleCase {
    const char* name;
    Obstacle obstacle;
    bool inPlace; // the file keeps its inode
};

class Setting {
public:
    Setting(const TempDir& dir, Obstacle obstacle, std::size_t oldSize)
        : path_(dir.File(obstacle == Obstacle::LongestName
                             ? "shelf/" + std::string(251, 'n') + ".bmp"
                             : "shelf/map.bmp")),
          obstacle_(obstacle) {
        std::filesystem::create_directory(dir.File("shelf"));
        WriteBytes(path_, OldBytes(oldSize));
        ::chmod(path_.c_str(), 02664); // set-gid and group-writable, as in a shared folder
        if (obstacle == Obstacle::OtherOwner || obstacle == Obstacle::OwnerCannotBeGiven) {
            if (::geteuid() != 0) {
                skip_ = "only root can give a file to another user";
                return;
            }
            ::chown(path_.c_str(), 4242, 4343);
            ::chmod(path_.c_str(), 02664); // the change of owner cleared set-gid
        }
        if (obstacle == Obstacle::HardLink)
            std::filesystem::create_hard_link(path_, dir.File("shelf/other.bmp"));
        ::stat(path_.c_str(), &before_);
        if (obstacle == Obstacle::ReadOnlyFolder) {
            locked_.emplace(dir.File("shelf"));
            if (!locked_->Works())
                skip_ = "cannot make a folder read-only for this user here";
        }
    }
    const std::string& Path() const { return path_; }
    const std::string& Skip() const { return skip_; }
    const struct stat& Before() const { return before_; }
    // Puts the calls in place that this obstacle needs (in the process that exports).
    void Prepare(RecordingCalls& calls) const {
        calls.refuseOwner = obstacle_ == Obstacle::OwnerCannotBeGiven;
        SetFileCallsForTesting(&calls);
    }

private:
    std::string path_;
    Obstacle obstacle_;
    std::string skip_;
    struct stat before_ {};
    std::optional<ReadOnly> locked_;
};

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

void PrintTo(const ObstacleCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplaceKeeps : public ::testing::TestWithParam<ObstacleCase> {};

TEST_P(ReplaceKeeps, OwnerGroupModeAndEveryName) {
    TempDir dir;
    const Setting setting(dir, GetParam().obstacle, 500);
    if (!setting.Skip().empty())
        GTEST_SKIP() << setting.Skip();
    const std::vector<std::string> names = Sorted(NamesIn(dir.File("shelf")));
    RecordingCalls calls;
    setting.Prepare(calls);
    const std::string outcome = Export(setting.Path());
    SetFileCallsForTesting(nullptr);
    EXPECT_EQ(outcome, "");

    for (const std::string& name : names)
        EXPECT_EQ(ReadBytes(dir.File("shelf/" + name)), ExpectedMap()) << name;
    struct stat after {};
    ASSERT_EQ(::stat(setting.Path().c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, setting.Before().st_uid);
    EXPECT_EQ(after.st_gid, setting.Before().st_gid);
    EXPECT_EQ(after.st_mode, setting.Before().st_mode);
    EXPECT_EQ(after.st_ino == setting.Before().st_ino, GetParam().inPlace);
    EXPECT_EQ(Sorted(NamesIn(dir.File("shelf"))), names) << "nothing left beside it";
}

// With SIGXFSZ ignored a size limit makes the write fail as a full disk would. The old file is
// smaller than the limit and the new one larger, so a copy of the old bytes fits and the new
// bytes run into the limit part way.
TEST_P(ReplaceKeeps, ASizeLimitLeavesTheOldBytes) {
    for (rlim_t limit : {rlim_t(0), rlim_t(300), rlim_t(1200), rlim_t(1997)}) {
        SCOPED_TRACE(limit);
        TempDir dir;
        const Setting setting(dir, GetParam().obstacle, 500);
        if (!setting.Skip().empty())
            GTEST_SKIP() << setting.Skip();
        const std::vector<std::string> names = Sorted(NamesIn(dir.File("shelf")));
        TempDir spare;
        const std::string report = UnderFileSizeLimit(limit, [&] {
            ::setenv("TMPDIR", spare.Path().c_str(), 1);
            RecordingCalls calls;
            setting.Prepare(calls);
            return Export(setting.Path());
        });
        EXPECT_EQ(report, "Stream write error");
        for (const std::string& name : names)
            EXPECT_EQ(ReadBytes(dir.File("shelf/" + name)), OldBytes(500)) << name;
        EXPECT_EQ(Sorted(NamesIn(dir.File("shelf"))), names);
        EXPECT_TRUE(spare.Names().empty()) << "no copy left in the temporary folder";
    }
}

// A write killed in the middle (the size limit's own signal) leaves the old bytes: in the file
// itself when it was to be replaced by a rename, else in a copy beside the file, or in the
// temporary folder when the folder takes no new file.
TEST_P(ReplaceKeeps, AKilledWriteLeavesTheOldBytes) {
    TempDir dir;
    const Setting setting(dir, GetParam().obstacle, 500);
    if (!setting.Skip().empty())
        GTEST_SKIP() << setting.Skip();
    TempDir spare;
    const std::string report = InChild([&] {
        ::setenv("TMPDIR", spare.Path().c_str(), 1);
        struct rlimit lim {};
        ::getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = 1200;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        RecordingCalls calls;
        setting.Prepare(calls);
        return Export(setting.Path());
    });
    EXPECT_NE(report.find("child ended abnormally"), std::string::npos) << report;

    if (!GetParam().inPlace) {
        EXPECT_EQ(ReadBytes(setting.Path()), OldBytes(500));
        return;
    }
    std::vector<std::string> copies;
    for (const Place& where : {Place{dir.File("shelf"), NamesIn(dir.File("shelf"))},
                               Place{spare.Path().string(), spare.Names()}})
        for (const std::string& name : where.names)
            if (IsTemporary(name, ".old"))
                copies.push_back(where.folder + "/" + name);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), OldBytes(500));
    EXPECT_EQ(copies[0].rfind(GetParam().obstacle == Obstacle::ReadOnlyFolder
                                  ? spare.Path().string()
                                  : dir.File("shelf"),
                              0),
              0u)
        << copies[0];
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReplaceKeeps,
    ::testing::Values(ObstacleCase{"PlainFile", Obstacle::None, false},
                      ObstacleCase{"NameOf255Bytes", Obstacle::LongestName, false},
                      ObstacleCase{"OtherOwnerAndGroup", Obstacle::OtherOwner, false},
                      ObstacleCase{"OwnerCannotBeGiven", Obstacle::OwnerCannotBeGiven, true},
                      ObstacleCase{"HardLink", Obstacle::HardLink, true},
                      ObstacleCase{"ReadOnlyFolder", Obstacle::ReadOnlyFolder, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tidemoor
