// Export Copy: the map Export would write now, byte for byte, while the document stays exactly as
// it was (picture, history, Delete Last Wave, the view, the journal), on a good disk and on a
// failing one, and while the journal's base writer reads the same picture.
#include "FakeSettings.h"
#include "InChild.h"
#include "JournalFiles.h"
#include "MapOracle.h"
#include "TempDir.h"

#include "document/ExportCopy.h"
#include "document/MapDocument.h"
#include "model/core/Exceptions.h"
#include "model/core/Progress.h"
#include "model/journal/DiedJournals.h"
#include "model/journal/JournalWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tidemoor::document {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// Land and bluish water with other colours about, as a scan gives them.
RasterImage Shore(std::int32_t width, std::int32_t height, int bits = 24,
                  std::vector<TColor> table = {}) {
    const TColor colours[] = {clWhite, 0xC08040, clBlue, 0x8A2BE2, 0x123456, clBlack};
    RasterImage r(width, height, bits, std::move(table));
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t k = x < width / 3 ? 0 : std::uint32_t(x * 7 + y * 3) % 6;
            if (bits <= 8)
                r.WriteRaw(x, y, k % std::uint32_t(r.ColorTable().size()));
            else
                r.WritePixel(x, y, colours[k]);
        }
    return r;
}

// A document with a journal, as the editor runs one.
struct Session {
    TempDir folder;
    FakeSettings settings;
    // Before the document, which still emits as it goes.
    std::map<std::string, int> emitted;
    MapDocument d;
    Session() {
        d.SetWaveSettings(&settings);
        d.SetJournal(JournalWriter::Create(folder.File("recovery")));
        // Every signal the document has: an Export Copy gives none of them.
        const auto count = [this](const char* name) {
            return [this, name](const auto&...) { ++emitted[name]; };
        };
        QObject::connect(&d, &MapDocument::pixelsChanged, count("pixelsChanged"));
        QObject::connect(&d, &MapDocument::pictureReplaced, count("pictureReplaced"));
        QObject::connect(&d, &MapDocument::imported, count("imported"));
        QObject::connect(&d, &MapDocument::placementChanged, count("placementChanged"));
        QObject::connect(&d, &MapDocument::zoomChanged, count("zoomChanged"));
        QObject::connect(&d, &MapDocument::viewSizeChanged, count("viewSizeChanged"));
        QObject::connect(&d, &MapDocument::canEraseLastWaveChanged, count("canErase"));
        QObject::connect(&d, &MapDocument::editableChanged, count("editableChanged"));
        QObject::connect(&d, &MapDocument::historyFailed, count("historyFailed"));
        QObject::connect(&d, &MapDocument::journalFailed, count("journalFailed"));
        QObject::connect(&d.UndoStack(), &QUndoStack::indexChanged, count("history"));
    }
};

// Everything an Export Copy must leave as it is, the journal's file included.
struct State {
    const RasterImage* working = nullptr;
    const RasterImage* shown = nullptr;
    const std::uint8_t* bytes = nullptr;
    std::optional<RasterImage> picture;
    std::vector<QString> steps;
    int index = 0;
    bool canErase = false;
    Segment lastWave;
    PlacementState placement;
    int zoom = 0;
    ViewExtent view{};
    std::uint64_t beginnings = 0;
    std::string journalPath;
    std::size_t journalSize = 0, journalHash = 0; // its bytes, readable in a failure
    friend bool operator==(const State&, const State&) = default;
};

State StateOf(MapDocument& d) {
    State s;
    s.working = d.WorkBitmap();
    s.shown = d.ShownPicture();
    if (s.working != nullptr) {
        s.bytes = s.working->Bytes().data();
        s.picture = *s.working;
    }
    for (int i = 0; i < d.UndoStack().count(); ++i)
        s.steps.push_back(d.UndoStack().text(i));
    s.index = d.UndoStack().index();
    s.canErase = d.CanEraseLastWave();
    s.lastWave = d.Placement().LastWave;
    s.placement = d.Placement();
    s.zoom = d.ZoomLevel();
    s.view = d.ViewSize();
    if (JournalWriter* journal = d.Journal()) {
        journal->Sync();
        s.beginnings = journal->Beginnings();
        s.journalPath = journal->Path();
        const Bytes bytes = ReadBytes(s.journalPath);
        s.journalSize = bytes.size();
        s.journalHash = std::hash<std::string>()({bytes.begin(), bytes.end()});
    }
    return s;
}

// What the map of the working picture is, by the plainest means.
Bytes OracleMap(const RasterImage& picture, MapFormat format) {
    const RasterImage map = testing::MapPaletteCopy(picture);
    return format == MapFormat::Png ? EncodeMapPng(map) : testing::MapFileBytes(map);
}

struct Picture {
    const char* name;
    // Makes the document's state: an import and what follows it.
    std::function<void(Session&)> make;
    int bits; // of the working picture that the copy must leave unreduced
};

void PrintTo(const Picture& p, std::ostream* os) {
    *os << p.name;
}

const Picture kPictures[] = {
    {"24-bit with waves, Blue Water and an undone wave",
     [](Session& s) {
         s.d.ImportPicture(Shore(37, 23));
         PlaceWave(s.d, s.settings, 3, 6, {20, 4});
         NoProgress quiet;
         ASSERT_TRUE(s.d.BlueWater(quiet));
         PlaceWave(s.d, s.settings, 6, 5, {30, 18});
         PlaceWave(s.d, s.settings, 1, 9, {15, 12});
         s.d.UndoStack().undo();
     },
     24},
    {"8-bit with the editor's colours in its table (no reduction)",
     [](Session& s) {
         s.d.ImportPicture(
             Shore(29, 17, 8, {clWhite, clBlue, clRed, 0xC08040, 0x8A2BE2, clBlack, 0x00FF00}));
         PlaceWave(s.d, s.settings, 2, 4, {12, 3}); // South-East: its marker is in the table
     },
     8},
    {"8-bit without them, whose table takes a wave's",
     [](Session& s) {
         s.d.ImportPicture(Shore(21, 14, 8, {clWhite, 0xC08040, 0x808070, 0x8A2BE2}));
         PlaceWave(s.d, s.settings, 7, 3, {10, 10});
     },
     8},
    {"1-bit",
     [](Session& s) {
         s.d.ImportPicture(Shore(13, 9, 1, {clWhite, clBlue}));
     },
     1},
    {"one pixel wide (rows of one index and three zero bytes)",
     [](Session& s) {
         s.d.ImportPicture(Shore(1, 11));
         PlaceWave(s.d, s.settings, 4, 3, {0, 2});
     },
     24},
    {"empty (a file of length 0)", [](Session& s) { s.d.ImportPicture(RasterImage()); }, 24},
    {"zoomed in twice",
     [](Session& s) {
         s.d.ImportPicture(Shore(40, 30));
         PlaceWave(s.d, s.settings, 2, 7, {25, 20});
         s.d.ZoomIn();
         s.d.ZoomIn();
     },
     24},
    {"after a failed export (the map palette's own 8 bits)",
     [](Session& s) {
         s.d.ImportPicture(Shore(23, 19));
         PlaceWave(s.d, s.settings, 5, 6, {12, 9});
         EXPECT_THROW(s.d.Export(s.folder.File("no-such-folder/map.bmp")), Exception);
     },
     8},
};

struct Target {
    const char* name;
    MapFormat format;
    // A hard link to the target makes both exports write it in place, the map gathered whole.
    bool linked;
};

const Target kTargets[] = {{"BMP", MapFormat::Bmp, false},
                           {"PNG", MapFormat::Png, false},
                           {"BMP over a file with a second link", MapFormat::Bmp, true},
                           {"PNG over a file with a second link", MapFormat::Png, true}};

class ExportCopyWrites : public ::testing::TestWithParam<Picture> {};

TEST_P(ExportCopyWrites, TheBytesExportWritesNextAndLeavesTheDocumentAsItWas) {
    for (const Target& t : kTargets) {
        SCOPED_TRACE(t.name);
        Session s;
        GetParam().make(s);
        ASSERT_NE(s.d.WorkBitmap(), nullptr);
        ASSERT_EQ(s.d.WorkBitmap()->BitsPerPixel(), GetParam().bits);
        const std::string copy = s.folder.File("copy.map"), exported = s.folder.File("map.map");
        if (t.linked) {
            WriteBytes(copy, Bytes(5000, 0x5A));
            std::filesystem::create_hard_link(copy, s.folder.File("copy-link"));
            WriteBytes(exported, Bytes(5000, 0x5A));
            std::filesystem::create_hard_link(exported, s.folder.File("map-link"));
        }
        const State before = StateOf(s.d);
        const Bytes expected = OracleMap(*s.d.WorkBitmap(), t.format);
        s.emitted.clear();

        ASSERT_TRUE(ExportCopy(s.d, copy, t.format));
        EXPECT_EQ(ReadBytes(copy), expected);
        if (t.linked) {
            EXPECT_EQ(ReadBytes(s.folder.File("copy-link")), expected) << "written in place";
        }
        EXPECT_TRUE(s.emitted.empty()) << s.emitted.begin()->first;
        const State after = StateOf(s.d);
        EXPECT_TRUE(after == before);
        EXPECT_EQ(after.working, before.working) << "the same working picture";
        EXPECT_EQ(after.bytes, before.bytes) << "its bytes where they were, not a copy";
        EXPECT_EQ(after.journalSize, before.journalSize) << "nothing journaled";
        EXPECT_EQ(after.journalHash, before.journalHash);
        EXPECT_EQ(after.beginnings, before.beginnings);

        // A second copy, then Export itself: the same file each time.
        ASSERT_TRUE(ExportCopy(s.d, copy, t.format));
        EXPECT_EQ(ReadBytes(copy), expected);
        ASSERT_TRUE(s.d.Export(exported, t.format));
        EXPECT_EQ(ReadBytes(exported), ReadBytes(copy));
        EXPECT_EQ(s.d.WorkBitmap(), nullptr) << "Export still ends the working picture";
        EXPECT_FALSE(ExportCopy(s.d, s.folder.File("after.map"), t.format));
        EXPECT_FALSE(std::filesystem::exists(s.folder.File("after.map")));
    }
}

INSTANTIATE_TEST_SUITE_P(Document, ExportCopyWrites, ::testing::ValuesIn(kPictures),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0' && *c != '('; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST(ExportCopy, WithoutAWorkingPictureWritesNothing) {
    Session s;
    const std::string path = s.folder.File("map.bmp");
    EXPECT_FALSE(ExportCopy(s.d, path)) << "before the first import";
    s.d.ImportPicture(Shore(8, 6));
    ASSERT_TRUE(s.d.Export(s.folder.File("first.bmp")));
    EXPECT_FALSE(ExportCopy(s.d, path, MapFormat::Png)) << "after an export";
    EXPECT_FALSE(std::filesystem::exists(path));
    // The last zoom step out takes the view's picture back: there is one again.
    s.d.ZoomIn();
    s.d.ZoomOut();
    EXPECT_TRUE(ExportCopy(s.d, path));
    EXPECT_EQ(ReadBytes(path), ReadBytes(s.folder.File("first.bmp")));
}

// What a folder holds, by name and bytes: a failed write leaves it as it was.
std::map<std::string, Bytes> Files(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        files[std::filesystem::relative(e.path(), folder).string()] =
            e.is_regular_file() ? ReadBytes(e.path().string()) : Bytes{};
    return files;
}

struct Failure {
    const char* name;
    MapFormat format;
    // Where the map goes, made ready in maps (a folder of the test's own).
    std::function<std::string(const std::string& maps)> prepare;
    // The message, "%s" standing for the path.
    std::string message;
    rlim_t sizeLimit = RLIM_INFINITY; // bytes a file may grow to, for a disk that fills up
};

void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.name;
}

const Bytes kOld(3000, 0xA5);

std::string OldFileAt(const std::string& maps) {
    WriteBytes(maps + "/map.bmp", kOld);
    return maps + "/map.bmp";
}

class ExportCopyFails : public ::testing::TestWithParam<Failure> {};

// The failure reaches the caller (the error box), the file and its folder are as they were, and
// the document is as it was: the picture not reduced to the map palette, unlike Export's.
// Afterwards, with the obstacle gone, the copy writes the map.
TEST_P(ExportCopyFails, KeepsTheFileAndTheDocumentAsTheyWere) {
    const Failure& f = GetParam();
    TempDir maps;
    const std::string path = f.prepare(maps.Path().string());
    const auto files = Files(maps.Path().string());

    const std::string report = testing::InChild([&]() -> std::string {
        Session s;
        s.d.ImportPicture(Shore(37, 23));
        NoProgress quiet;
        if (!s.d.BlueWater(quiet))
            return "no Blue Water";
        s.d.ArmAddWave();
        s.settings.direction = 3;
        s.settings.length = 8;
        s.d.ClickOnMap({20, 5});
        const State before = StateOf(s.d);
        const Bytes expected = OracleMap(*s.d.WorkBitmap(), f.format);
        s.emitted.clear();
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t hard = limit.rlim_max;
        limit.rlim_cur = f.sizeLimit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string out;
        try {
            ExportCopy(s.d, path, f.format);
            out = "written";
        } catch (const Exception& e) {
            out = e.Message();
        }
        limit.rlim_cur = hard;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        out += Files(maps.Path().string()) == files ? "|files kept" : "|files changed";
        const State after = StateOf(s.d);
        out += after == before ? "|as it was" : "|changed";
        out += "|bits " + std::to_string(s.d.WorkBitmap()->BitsPerPixel());
        out += s.emitted.empty() ? "|no signal" : "|" + s.emitted.begin()->first;
        // Undo works on as before.
        s.d.UndoStack().undo();
        out += s.d.UndoStack().index() == before.index - 1 ? "|undone" : "|not undone";
        s.d.UndoStack().redo();
        // The disk has room again; the obstacle of the folders goes with the test's folder.
        if (f.sizeLimit != RLIM_INFINITY) {
            ExportCopy(s.d, path, f.format);
            out += ReadBytes(path) == expected ? "|then written" : "|then wrong";
        }
        return out;
    });

    std::string message = f.message;
    if (const std::size_t at = message.find("%s"); at != std::string::npos)
        message.replace(at, 2, path);
    const std::string then = f.sizeLimit != RLIM_INFINITY ? "|then written" : "";
    EXPECT_EQ(report, message + "|files kept|as it was|bits 24|no signal|undone" + then);
}

INSTANTIATE_TEST_SUITE_P(
    Document, ExportCopyFails,
    ::testing::Values(Failure{"MissingFolder", MapFormat::Bmp,
                              [](const std::string& maps) {
                                  return maps + "/no-such-folder/map.bmp";
                              },
                              "Cannot create file %s"},
                      Failure{"InsideARegularFile", MapFormat::Png,
                              [](const std::string& maps) { return OldFileAt(maps) + "/map.png"; },
                              "Cannot create file %s"},
                      Failure{"FolderOfThatName", MapFormat::Bmp,
                              [](const std::string& maps) {
                                  std::filesystem::create_directory(maps + "/map.bmp");
                                  return maps + "/map.bmp";
                              },
                              "Cannot create file %s"},
                      Failure{"DiskFullInsideTheRowsOverAnOldFile", MapFormat::Bmp, OldFileAt,
                              "Stream write error", 1078 + 40 * 7 + 3},
                      Failure{"DiskFullInsideThePngOverAnOldFile", MapFormat::Png, OldFileAt,
                              "Stream write error", 100},
                      Failure{"DiskFullBeforeAnything", MapFormat::Bmp,
                              [](const std::string& maps) { return maps + "/new.bmp"; },
                              "Stream write error", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExportCopy, ADeviceWithoutSpaceGivesTheWriteErrorAndLeavesThePictureUnreduced) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    Session s;
    s.d.ImportPicture(Shore(37, 23));
    const State before = StateOf(s.d);
    try {
        ExportCopy(s.d, "/dev/full");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    EXPECT_TRUE(StateOf(s.d) == before);
    EXPECT_EQ(s.d.WorkBitmap()->BitsPerPixel(), 24);
}

// The journal's base is written by a thread of its own from the working picture while the copy
// reads the same picture on the editor's thread, and edits follow. Under ThreadSanitizer this is
// the test of their sharing; everywhere, the copies are the maps of the picture as it was at each
// one, and the journal still restores the picture the edits left.
TEST(ExportCopy, ReadsThePictureWhileTheJournalsBaseIsWritten) {
    TempDir folder;
    FakeSettings settings;
    MapDocument d;
    d.SetWaveSettings(&settings);
    std::unique_ptr<JournalWriter> journal = JournalWriter::Create(folder.File("recovery"));
    journal->SetBaseBehindBytes(0); // every base on the journal's thread
    d.SetJournal(std::move(journal));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        d.ImportPicture(Shore(1200, 900)); // 3 MiB of rows: several bands of the base
        const std::uint64_t beginnings = d.Journal()->Beginnings();
        const MapFormat format = round % 2 == 0 ? MapFormat::Bmp : MapFormat::Png;
        const std::string path = folder.File("copy-" + std::to_string(round));
        const Bytes expected = OracleMap(*d.WorkBitmap(), format);
        ASSERT_TRUE(ExportCopy(d, path, format));
        EXPECT_EQ(ReadBytes(path), expected);
        for (int i = 0; i < 5; ++i) {
            settings.direction = i;
            settings.length = 40 + i;
            d.ArmAddWave();
            ASSERT_EQ(d.ClickOnMap({500 + 20 * i, 300 + 50 * i}), ClickOutcome::WaveCompleted);
            const Bytes now = OracleMap(*d.WorkBitmap(), MapFormat::Bmp);
            ASSERT_TRUE(ExportCopy(d, path, MapFormat::Bmp));
            EXPECT_EQ(ReadBytes(path), now) << "after wave " << i;
        }
        EXPECT_EQ(d.Journal()->Beginnings(), beginnings) << "the copies began nothing anew";
        d.Journal()->Sync();
        MapDocument restored;
        const MapDocument::RestoreReport report =
            restored.Restore(testing::ReadWhole(d.Journal()->Path()));
        EXPECT_TRUE(report.complete) << report.problem;
        ASSERT_NE(restored.WorkBitmap(), nullptr);
        EXPECT_EQ(*restored.WorkBitmap(), *d.WorkBitmap());
        EXPECT_EQ(restored.UndoStack().index(), d.UndoStack().index());
    }
    EXPECT_EQ(d.UndoStack().count(), 5);
    d.RemoveJournal();
}

} // namespace
} // namespace tidemoor::document
