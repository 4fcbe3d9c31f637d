// A file written while its bytes are made, in any order: the same file as ReplaceFile writes, by
// every way ReplaceFile takes; a write that fails part way, a writer ended early and a process
// killed between two writes leave the old file and, once the next write into the folder has
// tidied, no temporary file. The map writer writes a BMP map's bands this way as it maps them
// (map_writer_test holds it to the export's failures).
#include "InChild.h"
#include "TempDir.h"

#include "model/core/Exceptions.h"
#include "model/files/ReplaceFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;
using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t((i * 31 + (i >> 8) * 7 + seed) & 0xFF);
    return b;
}

const Bytes kOld = Pattern(500, 1);
const Bytes kNew = Pattern(10000, 2);

bool IsTemporary(const std::string& name) {
    return name.rfind(".tidemoor-", 0) == 0;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Writes bytes at path in pieces of 999 bytes, the last piece first when backwards; stopAfter
// ends the writes after that many pieces, before Commit.
std::string WriteInPieces(const std::string& path, const Bytes& bytes, bool backwards,
                          std::size_t stopAfter = SIZE_MAX, bool* streamed = nullptr) {
    try {
        ReplaceFileWriter writer(path, bytes.size());
        if (streamed)
            *streamed = writer.Streaming();
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < bytes.size(); at += 999)
            starts.push_back(at);
        if (backwards)
            std::reverse(starts.begin(), starts.end());
        for (std::size_t i = 0; i < starts.size() && i < stopAfter; ++i) {
            const std::size_t n = std::min<std::size_t>(999, bytes.size() - starts[i]);
            // Two pieces per call, so that one call carries several.
            const ByteSpan halves[] = {{bytes.data() + starts[i], n / 2},
                                       {bytes.data() + starts[i] + n / 2, n - n / 2}};
            writer.WriteAt(starts[i], halves);
        }
        if (stopAfter != SIZE_MAX)
            return "stopped";
        const ByteSpan whole[] = {bytes};
        writer.Commit(whole);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::logic_error& e) {
        return std::string("logic error: ") + e.what();
    }
    return "";
}

// Where the file is written, and whether its bytes go out as they are given.
enum class Target { New, Existing, HardLink, SymbolicLink };
struct WayCase {
    const char* name;
    Target target;
    bool streamed;
};

void PrintTo(const WayCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplaceFileWriterWays : public ::testing::TestWithParam<WayCase> {};

TEST_P(ReplaceFileWriterWays, BytesInAnyOrderMakeTheFile) {
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards);
        TempDir dir;
        const std::string path = dir.File("map.bmp");
        std::string written = path; // the name that must hold the new bytes
        if (GetParam().target != Target::New)
            WriteBytes(path, kOld);
        if (GetParam().target == Target::HardLink)
            std::filesystem::create_hard_link(path, dir.File("other.bmp"));
        if (GetParam().target == Target::SymbolicLink) {
            std::filesystem::rename(path, dir.File("real.bmp"));
            std::filesystem::create_symlink("real.bmp", path);
            written = dir.File("real.bmp");
        }
        const std::vector<std::string> names = Sorted(dir.Names());
        struct stat before {};
        ::stat(written.c_str(), &before);

        bool streamed = false;
        EXPECT_EQ(WriteInPieces(path, kNew, backwards, SIZE_MAX, &streamed), "");
        EXPECT_EQ(streamed, GetParam().streamed);
        EXPECT_EQ(ReadBytes(written), kNew);
        if (GetParam().target == Target::HardLink) {
            EXPECT_EQ(ReadBytes(dir.File("other.bmp")), kNew);
        }
        if (GetParam().target == Target::SymbolicLink) {
            EXPECT_TRUE(std::filesystem::is_symlink(path));
        }
        struct stat after {};
        ::stat(written.c_str(), &after);
        if (GetParam().target != Target::New) {
            EXPECT_EQ(after.st_ino == before.st_ino, !GetParam().streamed);
        }
        EXPECT_EQ(Sorted(dir.Names()),
                  GetParam().target == Target::New ? std::vector<std::string>{"map.bmp"} : names);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReplaceFileWriterWays,
                         ::testing::Values(WayCase{"NewFile", Target::New, true},
                                           WayCase{"ExistingFile", Target::Existing, true},
                                           WayCase{"HardLink", Target::HardLink, false},
                                           WayCase{"SymbolicLink", Target::SymbolicLink, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplaceFileWriter, ErrorsAreReplaceFilesOwn) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    for (const std::string& path :
         {dir.File("no/such/folder/map.bmp"), dir.File("folder"), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(WriteInPieces(path, kNew, false), "Cannot create file " + path);
    }
    EXPECT_EQ(Sorted(dir.Names()), std::vector<std::string>{"folder"});
}

// With SIGXFSZ ignored a size limit fails a write as a full disk would, at the first byte or
// part way, whichever end the writes start from; the failure waits for Commit.
TEST(ReplaceFileWriter, AFullDiskPartWayKeepsTheOldFileAndLeavesNoTemporaryFile) {
    for (rlim_t limit : {rlim_t(0), rlim_t(999), rlim_t(5000), rlim_t(9999)})
        for (bool backwards : {false, true}) {
            SCOPED_TRACE(::testing::Message() << limit << (backwards ? " backwards" : ""));
            TempDir dir;
            const std::string path = dir.File("map.bmp");
            WriteBytes(path, kOld);
            const std::string report =
                UnderFileSizeLimit(limit, [&] { return WriteInPieces(path, kNew, backwards); });
            EXPECT_EQ(report, "Stream write error");
            EXPECT_EQ(ReadBytes(path), kOld);
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"map.bmp"});
        }
}

TEST(ReplaceFileWriter, EndedWithoutCommitOrShortOfBytesLeavesNothing) {
    TempDir dir;
    const std::string path = dir.File("map.bmp");
    WriteBytes(path, kOld);
    EXPECT_EQ(WriteInPieces(path, kNew, true, 4), "stopped");
    EXPECT_EQ(ReadBytes(path), kOld);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"map.bmp"});

    // One byte more than written: Commit refuses rather than leave a hole in the file.
    try {
        ReplaceFileWriter writer(path, kNew.size() + 1);
        ASSERT_TRUE(writer.Streaming());
        const ByteSpan whole[] = {kNew};
        writer.WriteAt(0, whole);
        EXPECT_THROW(writer.Commit(whole), std::logic_error);
    } catch (const Exception& e) {
        ADD_FAILURE() << e.Message();
    }
    EXPECT_EQ(ReadBytes(path), kOld);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"map.bmp"});
}

// A process killed between two writes leaves its temporary file, part written; the next write
// into the folder removes it.
TEST(ReplaceFileWriter, AKilledWriteIsTidiedByTheNextWrite) {
    TempDir dir;
    const std::string path = dir.File("map.bmp");
    WriteBytes(path, kOld);
    const std::string report = InChild([&] {
        ReplaceFileWriter writer(path, kNew.size());
        const ByteSpan half[] = {{kNew.data(), kNew.size() / 2}};
        writer.WriteAt(0, half);
        ::raise(SIGKILL);
        return std::string("not killed");
    });
    EXPECT_NE(report.find("child ended abnormally"), std::string::npos) << report;
    EXPECT_EQ(ReadBytes(path), kOld);
    std::vector<std::string> left = dir.Names();
    ASSERT_EQ(left.size(), 2u);
    const std::string temp = left[0] == "map.bmp" ? left[1] : left[0];
    EXPECT_TRUE(IsTemporary(temp)) << temp;
    EXPECT_EQ(ReadBytes(dir.File(temp)), Bytes(kNew.begin(), kNew.begin() + kNew.size() / 2));

    EXPECT_EQ(WriteInPieces(path, kNew, true), "");
    EXPECT_EQ(ReadBytes(path), kNew);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"map.bmp"});
}

} // namespace
} // namespace tidemoor
