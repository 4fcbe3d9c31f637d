// An edit that runs out of memory at any of its allocations leaves everything as it was: the
// picture's bytes and format, the history, the last wave, the wave list, the journal and what the
// view shows; past its last allocation it happens whole. This program replaces the global operator
// new so that the n-th allocation after arming fails, and tries each edit for n = 1, 2, ... until
// it succeeds without meeting the failure.
#include "FakeSettings.h"
#include "JournalFiles.h"
#include "TempDir.h"

#include "document/ExportCopy.h"
#include "document/MapDocument.h"
#include "model/core/Exceptions.h"
#include "model/core/Progress.h"
#include "model/editing/WaveDirection.h"
#include "model/editing/WavePlacement.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <vector>

namespace {

// Counted on the arming thread only: a helper thread's allocations are not the edit's.
thread_local long failAt = 0; // 0: nothing fails
thread_local long seen = 0;
thread_local bool failed = false;

void* Allocate(std::size_t size) {
    if (failAt != 0 && ++seen == failAt) {
        failAt = 0;
        failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace tidemoor::document {
namespace {

// What the view holds, as a view that shares the picture's bytes does: their address, taken at
// each replaced picture, and read back at each check.
struct ViewFollower {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    explicit ViewFollower(MapDocument& d) {
        QObject::connect(&d, &MapDocument::pictureReplaced, [this, &d] {
            const RasterImage* shown = d.ShownPicture();
            bytes = shown != nullptr ? shown->Bytes().data() : nullptr;
            size = shown != nullptr ? shown->Bytes().size() : 0;
        });
    }
};

// Everything an edit may change.
struct State {
    RasterImage picture;
    std::vector<QString> steps;
    int index = 0;
    bool canErase = false;
    PlacementState placement;
    std::vector<WaveRow> waves;
    friend bool operator==(const State&, const State&) = default;
};

State StateOf(MapDocument& d) {
    State s{*d.WorkBitmap(), {}, d.UndoStack().index(), d.CanEraseLastWave(), d.Placement(), {}};
    for (int i = 0; i < d.UndoStack().count(); ++i)
        s.steps.push_back(d.UndoStack().text(i));
    for (std::size_t row = 0; row < d.Waves().Count(); ++row)
        s.waves.push_back(d.Waves().Row(row));
    return s;
}

// Land on the left, shades of bluish water on the right, and a lake of water blue below.
RasterImage Coast(int bits, std::vector<TColor> table = {}) {
    RasterImage r(48, 32, bits, std::move(table));
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x) {
            const std::uint32_t index = x < 16 ? 0 : y >= 20 ? 3 : 1 + std::uint32_t(x + y) % 2;
            if (bits <= 8)
                r.WriteRaw(x, y, index);
            else
                r.WritePixel(x, y, std::vector<TColor>{clWhite, 0xE0A070, 0xC08040, clBlue}[index]);
        }
    return r;
}

// The coast with a South-East wave of length 6 on its lake.
RasterImage CoastWithWave() {
    RasterImage r = Coast(24);
    DrawWave(r, QuickWavePlan({30, 22}, kWaveDirections[2], 6));
    return r;
}

const std::vector<TColor> kShades{clWhite, 0xE0A070, 0xC08040, 0x808070};

// The coast with a table of 2^bits shades, every index held by the bottom rows: a colour the
// table lacks makes a 1- or 4-bit picture 8-bit, an 8-bit one 24-bit.
RasterImage Crowded(int bits) {
    std::vector<TColor> table = kShades;
    for (std::uint32_t i = std::uint32_t(table.size()); i < (1u << bits); ++i)
        table.push_back(MakeColor(std::uint8_t(i), 60, 90));
    RasterImage r = Coast(bits, table);
    for (std::int32_t i = 0; i < (1 << bits); ++i)
        r.WriteRaw(i % r.Width(), 26 + i / r.Width(), std::uint32_t(i));
    return r;
}

struct Case {
    const char* name;
    RasterImage picture;
    // Steps before the edit: they leave a wave, a done step and one that can be redone.
    std::function<void(MapDocument&, FakeSettings&)> before;
    void (*edit)(MapDocument&, FakeSettings&);
    int bitsAfter;
};

// Runs command with the n-th allocation of this thread failing (when it comes to n): true when it
// gave up, as it must then, with "Out of memory".
bool RefusedAt(long n, const std::function<void()>& command) {
    failed = false;
    seen = 0;
    failAt = n;
    bool threw = false;
    try {
        command();
    } catch (const Exception& e) {
        threw = true;
        EXPECT_EQ(e.Kind(), ErrorKind::OutOfMemory) << "allocation " << n;
        EXPECT_STREQ(e.what(), "Out of memory");
    } catch (const std::bad_alloc&) {
        threw = true;
        ADD_FAILURE() << "std::bad_alloc left the command at allocation " << n;
    }
    failAt = 0;
    return threw;
}

void WaveThenUndone(MapDocument& d, FakeSettings& settings) {
    PlaceWave(d, settings, 3, 5, {20, 4});
    PlaceWave(d, settings, 4, 6, {30, 8});
    d.UndoStack().undo();
}

// The click of a wave armed before: a click refused for want of memory leaves it armed.
void Wave(MapDocument& d, FakeSettings& settings) {
    settings.direction = 6;
    settings.length = 7;
    if (!d.Placement().AddWaveArmed)
        d.ArmAddWave();
    ASSERT_EQ(d.ClickOnMap({40, 24}), ClickOutcome::WaveCompleted);
}

void BlueWater(MapDocument& d, FakeSettings&) {
    NoProgress quiet;
    ASSERT_TRUE(d.BlueWater(quiet));
}

TEST(EditOutOfMemory, EveryFailedAllocationLeavesEverythingAsItWas) {
    const Case cases[] = {
        // The edit that changes the picture's format finds an undone step and nothing else.
        {"wave on 8-bit without the editor's colours", Coast(8, kShades),
         [](MapDocument& d, FakeSettings& s) {
             WaveThenUndone(d, s);
             d.UndoStack().undo();
         },
         Wave, 8},
        {"wave on 8-bit with every index held", Crowded(8),
         [](MapDocument& d, FakeSettings& s) {
             WaveThenUndone(d, s);
             d.UndoStack().undo();
         },
         Wave, 24},
        {"wave on 4-bit with every index held", Crowded(4),
         [](MapDocument& d, FakeSettings& s) {
             WaveThenUndone(d, s);
             d.UndoStack().undo();
         },
         Wave, 8},
        {"wave on 24-bit", Coast(24), WaveThenUndone, Wave, 24},
        {"BWater on 24-bit", Coast(24), WaveThenUndone, BlueWater, 24},
        {"BWater on 8-bit without the editor's colours", Coast(8, kShades),
         [](MapDocument&, FakeSettings&) {}, BlueWater, 8},
        {"BWater on 8-bit with every index held", Crowded(8), [](MapDocument&, FakeSettings&) {},
         BlueWater, 24},
        {"Delete Last Wave on 24-bit", Coast(24),
         [](MapDocument& d, FakeSettings& s) {
             PlaceWave(d, s, 3, 5, {20, 4});
         },
         [](MapDocument& d, FakeSettings&) {
             ASSERT_EQ(d.EraseLastWave(), MapDocument::EraseOutcome::Erased);
         },
         24},
        {"move a placed wave on 24-bit", Coast(24),
         [](MapDocument& d, FakeSettings& s) {
             PlaceWave(d, s, 3, 5, {20, 4});
             PlaceWave(d, s, 4, 6, {30, 8});
             ASSERT_TRUE(d.SelectWaveAt({20, 4}));
         },
         [](MapDocument& d, FakeSettings&) {
             ASSERT_TRUE(d.MoveSelectedWave({1, 2}));
         },
         24},
        {"turn a found wave on 24-bit", CoastWithWave(),
         [](MapDocument& d, FakeSettings&) {
             ASSERT_TRUE(d.SelectWaveAt({30, 22}));
         },
         [](MapDocument& d, FakeSettings&) { ASSERT_TRUE(d.TurnSelectedWave(0)); }, 24},
        {"remove two waves on 24-bit", Coast(24),
         [](MapDocument& d, FakeSettings& s) {
             PlaceWave(d, s, 3, 5, {20, 4});
             PlaceWave(d, s, 4, 6, {30, 8});
         },
         [](MapDocument& d, FakeSettings&) {
             const Point markers[] = {{20, 4}, {30, 8}};
             ASSERT_EQ(d.RemoveWaves(markers), 2u);
         },
         24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A document with the steps before the edit, and its wave list built, so that the list's
        // update is part of the edit; a wave's edit finds it armed.
        struct Session {
            testing::TempDir folder;
            MapDocument d;
            FakeSettings settings;
            ViewFollower view{d};
            bool journalLost = false;
            QString journalMessage;
            explicit Session(const Case& c) {
                d.SetJournal(JournalWriter::Create(folder.Path().string()));
                QObject::connect(&d, &MapDocument::journalFailed, [this](const QString& message) {
                    journalLost = true;
                    journalMessage = message;
                });
                d.SetWaveSettings(&settings);
                d.ImportPicture(c.picture);
                c.before(d, settings);
                d.Waves().Count();
                if (c.edit == Wave)
                    d.ArmAddWave();
            }
        };
        Session reference(c);
        const State before = StateOf(reference.d);
        c.edit(reference.d, reference.settings);
        const State after = StateOf(reference.d);
        ASSERT_EQ(after.picture.BitsPerPixel(), c.bitsAfter);
        ASSERT_NE(after.picture, before.picture);
        ASSERT_EQ(after.index, before.index + 1);
        ASSERT_EQ(int(after.steps.size()), before.index + 1);

        long n = 1;
        for (;; ++n) {
            Session s(c);
            ASSERT_TRUE(StateOf(s.d) == before);
            const bool threw = RefusedAt(n, [&] { c.edit(s.d, s.settings); });
            // What the view reads is the picture's, and its bytes are the working picture's own
            // (a repaint reads them: under AddressSanitizer, bytes that went are caught here).
            const State& expected = threw ? before : after;
            ASSERT_EQ(s.view.size, expected.picture.Bytes().size()) << "allocation " << n;
            EXPECT_EQ(std::memcmp(s.view.bytes, expected.picture.Bytes().data(), s.view.size), 0);
            ASSERT_EQ(s.view.bytes, s.d.ShownPicture()->Bytes().data()) << "allocation " << n;
            // Either nothing happened, or the edit happened whole (a follower of the view that
            // ran out of memory takes the whole picture instead).
            const State now = StateOf(s.d);
            ASSERT_EQ(now.picture, expected.picture) << "allocation " << n << " threw " << threw;
            ASSERT_EQ(now.steps, expected.steps) << "allocation " << n;
            ASSERT_EQ(now.index, expected.index) << "allocation " << n;
            ASSERT_EQ(now.canErase, expected.canErase) << "allocation " << n;
            ASSERT_TRUE(now.placement == expected.placement) << "allocation " << n;
            ASSERT_TRUE(now.waves == expected.waves) << "allocation " << n;
            // The journal leads to the picture and its history, or it has stopped (or gone) and
            // said so.
            if (s.d.Journal() == nullptr || s.d.Journal()->Failed()) {
                EXPECT_TRUE(s.journalLost) << "allocation " << n;
                EXPECT_EQ(s.journalMessage, "Out of memory");
            } else if (s.d.Journal() != nullptr) {
                EXPECT_FALSE(s.journalLost);
                s.d.Journal()->Sync();
                MapDocument restored;
                restored.Restore(testing::ReadWhole(s.d.Journal()->Path()));
                ASSERT_TRUE(restored.WorkBitmap() != nullptr);
                EXPECT_EQ(*restored.WorkBitmap(), now.picture) << "allocation " << n;
                EXPECT_EQ(restored.UndoStack().index(), now.index) << "allocation " << n;
            }
            if (s.d.Journal() == nullptr) {
                EXPECT_TRUE(s.folder.Names().empty()) << "allocation " << n;
            }
            if (!failed)
                break;
            if (!threw)
                continue;
            // What failed once is made when asked again.
            c.edit(s.d, s.settings);
            ASSERT_EQ(*s.d.WorkBitmap(), after.picture) << "allocation " << n;
            s.d.UndoStack().undo();
            ASSERT_EQ(*s.d.WorkBitmap(), before.picture) << "allocation " << n;
        }
        EXPECT_GT(n, 10);
    }
}

// Undo and redo put a step's records back in place: one that runs out of memory part way breaks
// the history (historyFailed), but the view never keeps the bytes of a picture that went, and
// the picture is one of the step's two sides.
TEST(EditOutOfMemory, AnUndoOrRedoThatFailsLeavesTheViewOnThePicture) {
    struct Move {
        const char* name;
        RasterImage picture;
        void (*steps)(MapDocument&, FakeSettings&);
        bool redo; // the step is undone first, and the failing move is its redo
    };
    auto promotingWave = [](MapDocument& d, FakeSettings& s) { PlaceWave(d, s, 3, 5, {20, 4}); };
    auto twoRemoved = [](MapDocument& d, FakeSettings& s) {
        PlaceWave(d, s, 3, 5, {20, 4});
        PlaceWave(d, s, 4, 6, {30, 8});
        const Point markers[] = {{20, 4}, {30, 8}};
        ASSERT_EQ(d.RemoveWaves(markers), 2u);
    };
    const Move moves[] = {
        {"undo of a wave that took new entries", Coast(8, kShades), promotingWave, false},
        {"redo of a wave that took new entries", Coast(8, kShades), promotingWave, true},
        {"undo of a promoting wave", Crowded(8), promotingWave, false},
        {"redo of a promoting wave", Crowded(8), promotingWave, true},
        {"undo of a widening wave", Crowded(4), promotingWave, false},
        {"redo of a widening wave", Crowded(4), promotingWave, true},
        {"undo of two removals", Coast(24), twoRemoved, false},
        {"redo of two removals", Coast(24), twoRemoved, true},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        for (long n = 1;; ++n) {
            MapDocument d;
            FakeSettings settings;
            d.SetWaveSettings(&settings);
            ViewFollower view(d);
            d.ImportPicture(m.picture);
            m.steps(d, settings);
            const RasterImage done = *d.WorkBitmap();
            d.UndoStack().undo();
            const RasterImage undone = *d.WorkBitmap();
            if (!m.redo)
                d.UndoStack().redo();
            failed = false;
            seen = 0;
            failAt = n;
            if (m.redo)
                d.UndoStack().redo();
            else
                d.UndoStack().undo();
            failAt = 0;
            ASSERT_EQ(view.bytes, d.ShownPicture()->Bytes().data()) << "allocation " << n;
            ASSERT_EQ(view.size, d.ShownPicture()->Bytes().size());
            EXPECT_EQ(std::memcmp(view.bytes, d.WorkBitmap()->Bytes().data(), view.size), 0);
            EXPECT_TRUE(*d.WorkBitmap() == done || *d.WorkBitmap() == undone) << "allocation " << n;
            if (!failed) {
                EXPECT_EQ(*d.WorkBitmap(), m.redo ? done : undone);
                EXPECT_GT(n, 1);
                break;
            }
        }
    }
}

// How many descriptors the process holds open.
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Export Copy of a BMP and of a PNG map over an old file (renamed over it, or written in place for
// the sake of its second link): at any allocation that fails it says "Out of memory" (never a bare
// std::bad_alloc, whose box would be empty), and the file, its folder and the document stay as
// they were; past its last allocation it writes the map.
TEST(EditOutOfMemory, AnExportCopyThatRunsOutLeavesTheFileAndTheDocumentAsTheyWere) {
    struct Target {
        const char* name;
        MapFormat format;
        bool linked;
    };
    for (const Target& t :
         {Target{"BMP", MapFormat::Bmp, false}, Target{"PNG", MapFormat::Png, false},
          Target{"BMP in place", MapFormat::Bmp, true}}) {
        SCOPED_TRACE(t.name);
        const MapFormat format = t.format;
        testing::TempDir maps;
        const std::string path = maps.File("map");
        const std::vector<std::uint8_t> old(2000, 0x5A);
        testing::WriteBytes(path, old);
        if (t.linked)
            std::filesystem::create_hard_link(path, maps.File("link"));
        MapDocument d;
        FakeSettings settings;
        d.SetWaveSettings(&settings);
        ViewFollower view(d);
        d.ImportPicture(Coast(24));
        WaveThenUndone(d, settings);
        d.Waves().Count();
        const State before = StateOf(d);
        const std::uint8_t* shown = view.bytes;
        ASSERT_TRUE(ExportCopy(d, maps.File("expected"), format));
        const std::vector<std::uint8_t> expected = testing::ReadBytes(maps.File("expected"));
        long n = 1;
        for (;; ++n) {
            testing::WriteBytes(path, old);
            const std::vector<std::string> names = maps.Names();
            const std::size_t descriptors = OpenDescriptors();
            const bool threw = RefusedAt(n, [&] { EXPECT_TRUE(ExportCopy(d, path, format)); });
            ASSERT_TRUE(StateOf(d) == before) << "allocation " << n;
            ASSERT_EQ(view.bytes, shown) << "allocation " << n;
            ASSERT_EQ(maps.Names(), names) << "allocation " << n << ": a file left behind";
            ASSERT_EQ(OpenDescriptors(), descriptors)
                << "allocation " << n << ": a descriptor kept";
            ASSERT_EQ(testing::ReadBytes(path), threw ? old : expected) << "allocation " << n;
            if (t.linked) {
                ASSERT_EQ(testing::ReadBytes(maps.File("link")), testing::ReadBytes(path));
            }
            if (!failed)
                break;
            EXPECT_TRUE(threw) << "allocation " << n << " failed and the copy went on";
        }
        EXPECT_GT(n, 3);
    }
}

// Export at any allocation that fails says "Out of memory" too, and leaves the old file or the
// whole map; the picture it ends goes either way, as after any failed export.
TEST(EditOutOfMemory, AnExportThatRunsOutSaysSo) {
    for (const MapFormat format : {MapFormat::Bmp, MapFormat::Png}) {
        SCOPED_TRACE(format == MapFormat::Bmp ? "BMP" : "PNG");
        testing::TempDir maps;
        const std::string path = maps.File("map");
        const std::vector<std::uint8_t> old(2000, 0x5A);
        std::vector<std::uint8_t> expected;
        {
            MapDocument d;
            d.ImportPicture(Coast(24));
            ASSERT_TRUE(ExportCopy(d, maps.File("expected"), format));
            expected = testing::ReadBytes(maps.File("expected"));
        }
        long n = 1;
        for (;; ++n) {
            testing::WriteBytes(path, old);
            MapDocument d;
            d.ImportPicture(Coast(24));
            const std::vector<std::string> names = maps.Names();
            const bool threw = RefusedAt(n, [&] { EXPECT_TRUE(d.Export(path, format)); });
            ASSERT_EQ(maps.Names(), names) << "allocation " << n << ": a file left behind";
            ASSERT_EQ(testing::ReadBytes(path), threw ? old : expected) << "allocation " << n;
            if (!failed)
                break;
            EXPECT_TRUE(threw) << "allocation " << n << " failed and the export went on";
        }
        EXPECT_GT(n, 3);
    }
}

} // namespace
} // namespace tidemoor::document
