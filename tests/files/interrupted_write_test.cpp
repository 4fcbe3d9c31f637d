// What a write cut short leaves, and how the next write into the folder tidies it: a process is
// killed at a chosen point of each way of writing (a temporary file renamed over the target, or
// the target written over in place after a copy of its old bytes), then another write into the
// folder removes the temporary file or puts the old bytes back. Files of a writer still alive are
// left alone, and a copy whose file changed since is kept and reported.
#include "InChild.h"
#include "ReadOnly.h"
#include "TempDir.h"

#include "model/core/Progress.h"
#include "model/files/ByteDigest.h"
#include "model/files/InterruptedWrites.h"
#include "model/files/ReplaceFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMiB = std::size_t(1) << 20;

Bytes Pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t((i * 31 + (i >> 9) * 7 + seed) & 0xFF);
    return b;
}

// The bytes as a header and rows of an odd length, as a map file is handed over.
std::vector<ByteSpan> InPieces(const Bytes& bytes) {
    std::vector<ByteSpan> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(at == 0 ? 1078 : 4099, bytes.size() - at);
        pieces.emplace_back(bytes.data() + at, n);
        at += n;
    }
    return pieces;
}

std::string Write(const std::string& path, const Bytes& bytes, Progress* progress = nullptr) {
    try {
        ReplaceFile(path, InPieces(bytes), progress);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The names of ours in folder, sorted.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".tidemoor-", 0) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> OneEndingIn(const std::vector<std::string>& names, const char* suffix) {
    std::optional<std::string> found;
    for (const std::string& name : names)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, suffix) == 0) {
            if (found)
                return std::nullopt;
            found = name;
        }
    return found;
}

// Kills its own process once the write has come to percent of its bytes.
class KillAt final : public Progress {
public:
    explicit KillAt(int percent) : percent_(percent) {}
    void SetMaximum(int) override {}
    void SetPosition(int position) override {
        if (percent_ > 0 && position >= percent_)
            ::raise(SIGKILL);
    }

private:
    int percent_;
};

// TMPDIR for as long as it lives: the in-place copy goes there when the folder takes no new file.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& path) {
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    ~TemporaryFolder() {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    std::optional<std::string> old_;
};

enum class Way { Rename, InPlace, InPlaceCopyInTemp };

// dir/shelf holding map.bmp (with oldSize bytes, none when 0) and other.bmp; for InPlace a second
// name of map.bmp keeps it from being renamed over, for InPlaceCopyInTemp a read-only shelf.
class Shelf {
public:
    Shelf(const TempDir& dir, Way way, std::size_t oldSize)
        : folder_(dir.File("shelf")), map_(dir.File("shelf/map.bmp")),
          other_(dir.File("shelf/other.bmp")) {
        std::filesystem::create_directory(folder_);
        if (oldSize > 0)
            WriteBytes(map_, Pattern(oldSize, 1));
        WriteBytes(other_, Pattern(50, 2));
        if (way == Way::InPlace)
            std::filesystem::create_hard_link(map_, dir.File("shelf/link.bmp"));
        if (way == Way::InPlaceCopyInTemp) {
            locked_.emplace(folder_);
            if (!locked_->Works())
                skip_ = "cannot make a folder read-only for this user here";
        }
    }
    const std::string& Folder() const { return folder_; }
    const std::string& Map() const { return map_; }
    const std::string& Other() const { return other_; }
    const std::string& Skip() const { return skip_; }

private:
    std::string folder_, map_, other_, skip_;
    std::optional<ReadOnly> locked_;
};

struct KillCase {
    const char* name;
    Way way;
    std::size_t oldSize; // 0: no file yet
    std::size_t newSize;
    int killPercent;  // SIGKILL once the write has come this far
    rlim_t sizeLimit; // or: killed inside a write call by the file size limit
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

class KilledWrite : public ::testing::TestWithParam<KillCase> {};

// A write killed part way leaves its temporary file, or the copy of the old bytes with the file
// written part way. The next write into the folder removes the temporary file, or puts the old
// bytes back (with their time), and leaves nothing; then the file can be written whole.
TEST_P(KilledWrite, IsTidiedByTheNextWriteIntoTheFolder) {
    const KillCase& c = GetParam();
    TempDir dir, spare;
    const Shelf shelf(dir, c.way, c.oldSize);
    if (!shelf.Skip().empty())
        GTEST_SKIP() << shelf.Skip();
    const TemporaryFolder temporary(spare.Path().string());
    const Bytes old = c.oldSize > 0 ? Pattern(c.oldSize, 1) : Bytes();
    const Bytes fresh = Pattern(c.newSize, 3);
    struct stat before {};
    ::stat(shelf.Map().c_str(), &before);

    const std::string report = InChild([&] {
        if (c.sizeLimit > 0) {
            const struct rlimit limit { c.sizeLimit, c.sizeLimit };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        KillAt kill(c.killPercent);
        return Write(shelf.Map(), fresh, &kill);
    });
    ASSERT_NE(report.find("child ended abnormally"), std::string::npos) << report;

    // What the kill left.
    const std::string copies =
        c.way == Way::InPlaceCopyInTemp ? spare.Path().string() : shelf.Folder();
    if (c.way == Way::Rename) {
        const auto temp = OneEndingIn(Leftovers(shelf.Folder()), ".tmp");
        ASSERT_TRUE(temp) << ::testing::PrintToString(Leftovers(shelf.Folder()));
        const Bytes part = ReadBytes(shelf.Folder() + "/" + *temp);
        EXPECT_GT(part.size(), 0u);
        EXPECT_LT(part.size(), fresh.size()) << "killed part way";
        EXPECT_EQ(std::filesystem::exists(shelf.Map()), c.oldSize > 0);
    } else {
        const auto copy = OneEndingIn(Leftovers(copies), ".old");
        ASSERT_TRUE(copy) << ::testing::PrintToString(Leftovers(copies));
        EXPECT_EQ(ReadBytes(copies + "/" + *copy), old);
        const Bytes torn = ReadBytes(shelf.Map());
        EXPECT_NE(torn, old);
        EXPECT_NE(torn, fresh);
    }

    // Another file written into the same folder.
    EXPECT_EQ(Write(shelf.Other(), Pattern(70, 4)), "");
    EXPECT_EQ(Leftovers(shelf.Folder()), std::vector<std::string>{});
    EXPECT_EQ(spare.Names(), std::vector<std::string>{});
    if (c.oldSize > 0) {
        EXPECT_EQ(ReadBytes(shelf.Map()), old);
        struct stat after {};
        ::stat(shelf.Map().c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    } else {
        EXPECT_FALSE(std::filesystem::exists(shelf.Map()));
    }

    // The file itself written again, whole.
    EXPECT_EQ(Write(shelf.Map(), fresh), "");
    EXPECT_EQ(ReadBytes(shelf.Map()), fresh);
    if (c.way == Way::InPlace) {
        EXPECT_EQ(ReadBytes(shelf.Folder() + "/link.bmp"), fresh);
    }
    EXPECT_EQ(Leftovers(shelf.Folder()), std::vector<std::string>{});
    EXPECT_EQ(spare.Names(), std::vector<std::string>{});
}

const std::size_t kOld = kMiB + kMiB / 2;
const std::size_t kNew = 3 * kMiB + 1000;

INSTANTIATE_TEST_SUITE_P(
    Files, KilledWrite,
    ::testing::Values(
        KillCase{"NewFileTemporaryWrittenPartly", Way::Rename, 0, kNew, 30, 0},
        KillCase{"ReplacementTemporaryWrittenPartly", Way::Rename, kOld, kNew, 60, 0},
        KillCase{"ReplacementKilledInsideAWriteCall", Way::Rename, kOld, kNew, 0, 5 * kMiB / 2},
        KillCase{"InPlaceKilledWithinTheOldBytes", Way::InPlace, kOld, kNew, 30, 0},
        KillCase{"InPlaceKilledPastTheOldSize", Way::InPlace, kOld, kNew, 60, 0},
        KillCase{"InPlaceNewFileShorter", Way::InPlace, 3 * kMiB + kMiB / 2, 2 * kMiB + 100, 40, 0},
        KillCase{"InPlaceKilledInsideAWriteCall", Way::InPlace, kOld, kNew, 0, 5 * kMiB / 2},
        KillCase{"InPlaceCopyInTheTemporaryFolder", Way::InPlaceCopyInTemp, kOld, kNew, 30, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Stops its process once the write has come to percent, tells the test, and goes on when the
// test lets it.
class PauseAt final : public Progress {
public:
    PauseAt(int percent, int tell, int wait) : percent_(percent), tell_(tell), wait_(wait) {}
    void SetMaximum(int) override {}
    void SetPosition(int position) override {
        if (paused_ || position < percent_)
            return;
        paused_ = true;
        char c = 'p';
        if (::write(tell_, &c, 1) != 1 || ::read(wait_, &c, 1) != 1)
            ::_exit(3);
    }

private:
    int percent_, tell_, wait_;
    bool paused_ = false;
};

// The files of a write still going on, held by a live process, are neither removed nor used by a
// write into the same folder meanwhile; the live write then ends whole.
TEST(InterruptedWrites, AWriteStillGoingOnIsLeftAlone) {
    for (Way way : {Way::Rename, Way::InPlace}) {
        SCOPED_TRACE(way == Way::Rename ? "rename" : "in place");
        TempDir dir;
        const Shelf shelf(dir, way, kOld);
        const Bytes fresh = Pattern(kNew, 5);
        int toChild[2], fromChild[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(fromChild), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(60);
            PauseAt pause(30, fromChild[1], toChild[0]);
            ::_exit(Write(shelf.Map(), fresh, &pause).empty() ? 0 : 1);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        char c = 0;
        EXPECT_EQ(::read(fromChild[0], &c, 1), 1);

        const std::vector<std::string> held = Leftovers(shelf.Folder());
        EXPECT_TRUE(OneEndingIn(held, way == Way::Rename ? ".tmp" : ".old"))
            << ::testing::PrintToString(held);
        const Bytes during = ReadBytes(shelf.Map());
        EXPECT_EQ(Write(shelf.Other(), Pattern(70, 4)), "");
        EXPECT_EQ(TidyAfterInterruptedWrites(shelf.Map()).size(), 0u);
        EXPECT_EQ(Leftovers(shelf.Folder()), held);
        EXPECT_EQ(ReadBytes(shelf.Map()), during);

        EXPECT_EQ(::write(toChild[1], "g", 1), 1);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ::close(toChild[1]);
        ::close(fromChild[0]);
        EXPECT_EQ(ReadBytes(shelf.Map()), fresh);
        EXPECT_EQ(Leftovers(shelf.Folder()), std::vector<std::string>{});
    }
}

// Only regular files of our own temporary names, in the target's folder, whose lock is free go;
// a link is not followed. A copy of old bytes with no record of its file is kept and reported.
TEST(InterruptedWrites, OnlyLeftTemporaryFilesOfOurOwnGo) {
    TempDir dir, spare, outside;
    const TemporaryFolder temporary(spare.Path().string());
    WriteBytes(outside.File("precious"), Pattern(10, 1));
    WriteBytes(dir.File(".tidemoor-1-0.tmp"), Pattern(10, 2)); // left: goes
    std::filesystem::create_symlink(outside.File("precious"), dir.File(".tidemoor-1-1.tmp"));
    std::filesystem::create_symlink(outside.File("nothing"), dir.File(".tidemoor-1-2.tmp"));
    std::filesystem::create_directory(dir.File(".tidemoor-1-3.tmp"));
    ASSERT_EQ(::mkfifo(dir.File(".tidemoor-1-4.tmp").c_str(), 0600), 0);
    for (const char* name : {"tidemoor-1-5.tmp", ".tidemoor-1-6.tmpx", "map.tmp", ".tidemoor-.tmp",
                             ".Tidemoor-1-7.tmp"})
        WriteBytes(dir.File(name), Pattern(10, 3));
    WriteBytes(dir.File(".tidemoor-1-8.tmp"), Pattern(10, 4)); // in use: stays
    const int held = ::open(dir.File(".tidemoor-1-8.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    WriteBytes(spare.File(".tidemoor-1-9.tmp"), Pattern(10, 5)); // not this folder's
    WriteBytes(dir.File(".tidemoor-1-10.old"), Pattern(10, 6));  // no record
    const Bytes mapBytes = Pattern(300, 7);

    const std::vector<KeptBackup> kept = TidyAfterInterruptedWrites(dir.File("map.bmp"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].copy, dir.File(".tidemoor-1-10.old"));
    EXPECT_EQ(kept[0].file, "");
    EXPECT_EQ(kept[0].reason, KeptBackup::Reason::NoRecord);
    EXPECT_NE(Describe(kept[0]).find(dir.File(".tidemoor-1-10.old")), std::string::npos);
    EXPECT_EQ(Write(dir.File("map.bmp"), mapBytes), "");
    ::close(held);

    std::vector<std::string> names = dir.Names();
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {
        ".Tidemoor-1-7.tmp", ".tidemoor-.tmp",    ".tidemoor-1-1.tmp", ".tidemoor-1-10.old",
        ".tidemoor-1-2.tmp", ".tidemoor-1-3.tmp", ".tidemoor-1-4.tmp", ".tidemoor-1-6.tmpx",
        ".tidemoor-1-8.tmp", "map.bmp",           "map.tmp",           "tidemoor-1-5.tmp"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ReadBytes(outside.File("precious")), Pattern(10, 1));
    EXPECT_EQ(spare.Names(), std::vector<std::string>{".tidemoor-1-9.tmp"});
    EXPECT_EQ(ReadBytes(dir.File("map.bmp")), mapBytes);
}

// A write over a file in place killed after its second write call, the file then changed in a way
// the record tells apart from what the write left: the copy and its record stay, the file is left
// as it is, and each later run reports the copy until someone deals with it.
TEST(InterruptedWrites, ACopyWhoseFileChangedSinceIsKeptAndReported) {
    const std::size_t oldSize = 3 * kMiB + kMiB / 2;
    struct Change {
        const char* name;
        std::function<void(const std::string&)> apply;
        KeptBackup::Reason reason;
    };
    auto poke = [](std::size_t at) {
        return [at](const std::string& path) {
            const int fd = ::open(path.c_str(), O_RDWR);
            std::uint8_t b = 0;
            ASSERT_EQ(::pread(fd, &b, 1, off_t(at)), 1);
            b ^= 0xFF;
            ASSERT_EQ(::pwrite(fd, &b, 1, off_t(at)), 1);
            ::close(fd);
        };
    };
    const Change changes[] = {
        {"a byte of the new bytes", poke(100), KeptBackup::Reason::FileChanged},
        {"a byte of the old bytes past the write", poke(oldSize - 10),
         KeptBackup::Reason::FileChanged},
        {"bytes added at the end",
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
             ASSERT_EQ(::write(fd, "x", 1), 1);
             ::close(fd);
         },
         KeptBackup::Reason::FileChanged},
        {"its time set back",
         [](const std::string& path) {
             struct stat st {};
             ::stat(path.c_str(), &st);
             const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec - 3600, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         KeptBackup::Reason::FileChanged},
        {"replaced by a copy of itself",
         [](const std::string& path) {
             WriteBytes(path + ".new", ReadBytes(path));
             std::filesystem::rename(path + ".new", path);
         },
         KeptBackup::Reason::FileReplaced},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); },
         KeptBackup::Reason::FileReplaced},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        TempDir dir;
        const Shelf shelf(dir, Way::InPlace, oldSize);
        const Bytes fresh = Pattern(kNew, 3);
        const std::string report = InChild([&] {
            KillAt kill(60);
            return Write(shelf.Map(), fresh, &kill);
        });
        ASSERT_NE(report.find("child ended abnormally"), std::string::npos) << report;
        const std::vector<std::string> left = Leftovers(shelf.Folder());
        const auto copy = OneEndingIn(left, ".old");
        ASSERT_TRUE(copy) << ::testing::PrintToString(left);
        const std::string copyPath = shelf.Folder() + "/" + *copy;

        change.apply(shelf.Map());
        const bool exists = std::filesystem::exists(shelf.Map());
        const Bytes changed = exists ? ReadBytes(shelf.Map()) : Bytes();
        for (int run = 0; run < 2; ++run) {
            const std::vector<KeptBackup> kept = TidyAfterInterruptedWrites(shelf.Map());
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(kept[0].copy, copyPath);
            EXPECT_EQ(kept[0].file, shelf.Map());
            EXPECT_EQ(kept[0].reason, change.reason);
            const std::string text = Describe(kept[0]);
            EXPECT_NE(text.find(copyPath), std::string::npos) << text;
            EXPECT_NE(text.find(shelf.Map()), std::string::npos) << text;
            EXPECT_EQ(Leftovers(shelf.Folder()), left);
            EXPECT_EQ(std::filesystem::exists(shelf.Map()), exists);
            if (exists) {
                EXPECT_EQ(ReadBytes(shelf.Map()), changed);
            }
        }
        EXPECT_EQ(Write(shelf.Map(), fresh), "");
        EXPECT_EQ(ReadBytes(shelf.Map()), fresh);
        EXPECT_EQ(ReadBytes(copyPath), Pattern(oldSize, 1));
        EXPECT_EQ(Leftovers(shelf.Folder()), left);
    }
}

// A copy and record that belong to another user, in a shared temporary folder say, are never
// written back nor removed: only one's own are.
TEST(InterruptedWrites, AnotherUsersCopyIsLeftAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give files to another user";
    TempDir dir;
    const Shelf shelf(dir, Way::InPlace, kOld);
    const std::string report = InChild([&] {
        KillAt kill(30);
        return Write(shelf.Map(), Pattern(kNew, 3), &kill);
    });
    ASSERT_NE(report.find("child ended abnormally"), std::string::npos) << report;
    const std::vector<std::string> left = Leftovers(shelf.Folder());
    ASSERT_EQ(left.size(), 2u) << ::testing::PrintToString(left);
    for (const std::string& name : left)
        ASSERT_EQ(::chown((shelf.Folder() + "/" + name).c_str(), 4242, 4343), 0);
    const Bytes torn = ReadBytes(shelf.Map());

    EXPECT_EQ(TidyAfterInterruptedWrites(shelf.Map()).size(), 0u);
    EXPECT_EQ(Leftovers(shelf.Folder()), left);
    EXPECT_EQ(ReadBytes(shelf.Map()), torn);

    // Given back to this user, the same files are taken.
    for (const std::string& name : left)
        ASSERT_EQ(::chown((shelf.Folder() + "/" + name).c_str(), 0, 0), 0);
    EXPECT_EQ(TidyAfterInterruptedWrites(shelf.Map()).size(), 0u);
    EXPECT_EQ(Leftovers(shelf.Folder()), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(shelf.Map()), Pattern(kOld, 1));
}

// Fails the sync of the file being written, the last step of a write in place.
class FailingSync final : public FileCalls {
public:
    explicit FailingSync(std::string path) : path_(std::move(path)) {}
    int Sync(int fd, const std::string& path) override {
        if (path == path_ && !failed_) {
            failed_ = true;
            errno = EIO;
            return -1;
        }
        return FileCalls::Sync(fd, path);
    }

private:
    std::string path_;
    bool failed_ = false;
};

// A write in place that fails after the file was cut to a shorter new size gets back every old
// byte, those past the new size too.
TEST(InterruptedWrites, AFailedWriteInPlaceThatHadCutTheFileGetsItsTailBack) {
    TempDir dir;
    const Shelf shelf(dir, Way::InPlace, 3 * kMiB);
    FailingSync calls(shelf.Map());
    SetFileCallsForTesting(&calls);
    const std::string outcome = Write(shelf.Map(), Pattern(kMiB + 5, 3));
    SetFileCallsForTesting(nullptr);
    EXPECT_EQ(outcome, "Stream write error");
    EXPECT_EQ(ReadBytes(shelf.Map()), Pattern(3 * kMiB, 1));
    EXPECT_EQ(Leftovers(shelf.Folder()), std::vector<std::string>{});
}

// The record's digest of the bytes written is the same however the bytes were cut into pieces,
// and any changed byte changes it.
TEST(InterruptedWrites, TheDigestDoesNotDependOnHowTheBytesAreCut) {
    const Bytes bytes = Pattern(1000, 9);
    ByteDigest whole;
    whole.Add(bytes.data(), bytes.size());
    for (std::size_t piece : {1u, 3u, 7u, 8u, 9u, 64u, 999u}) {
        ByteDigest cut;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            cut.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(cut.Value(), whole.Value()) << piece;
    }
    for (std::size_t at : {0u, 7u, 8u, 996u, 999u}) {
        Bytes changed = bytes;
        changed[at] ^= 1;
        ByteDigest other;
        other.Add(changed.data(), changed.size());
        EXPECT_NE(other.Value(), whole.Value()) << at;
    }
    ByteDigest shorter;
    shorter.Add(bytes.data(), bytes.size() - 1);
    EXPECT_NE(shorter.Value(), whole.Value());
    const Bytes zeros(16, 0);
    ByteDigest eight, sixteen;
    eight.Add(zeros.data(), 8);
    sixteen.Add(zeros.data(), 16);
    EXPECT_NE(eight.Value(), sixteen.Value());
}

} // namespace
} // namespace tidemoor
