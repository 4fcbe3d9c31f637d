// What an edit changed, recorded as stored bits, puts the picture back exactly and does the edit
// again exactly, in every pixel format; the recording watcher leaves the blue-water pass as it is.
#include "model/core/Exceptions.h"
#include "model/editing/BlueWater.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/SegmentPixels.h"
#include "model/editing/WavePlacement.h"
#include "model/history/PixelChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include <random>

namespace tidemoor {
namespace {

struct Format {
    const char* name;
    int bits;
    std::vector<TColor> table;
    ChannelMasks masks;
};

// Every format the editor holds; the tables repeat a colour (so only the index tells them apart)
// and the 16- and 32-bit words have bits outside their masks.
std::vector<Format> Formats() {
    return {
        {"1-bit", 1, {clBlue, clBlue}, {}},
        {"4-bit", 4, {clWhite, 0xC08040, clBlue, clBlue, clRed, 0x808080, 0xFFFF00}, {}},
        {"8-bit", 8, {clWhite, 0xC08040, clBlue, clBlue, clRed, 0x808080, 0x330000, 0x320000}, {}},
        {"16-bit 5-5-5", 16, {}, kDefaultMasks16},
        {"16-bit 5-6-5", 16, {}, {0xF800, 0x07E0, 0x001F}},
        {"24-bit", 24, {}, {}},
        {"32-bit", 32, {}, kDefaultMasks32},
        {"32-bit other masks", 32, {}, {0x3FF00000, 0x000FFC00, 0x000003FF}},
    };
}

// Random stored values everywhere, padding included, so nothing is zero by luck.
RasterImage Noise(const Format& f, std::int32_t width, std::int32_t height, unsigned seed) {
    RasterImage r(width, height, f.bits, f.table, f.masks);
    std::mt19937 random(seed);
    for (auto& byte : r.Bytes())
        byte = std::uint8_t(random());
    // Mostly bluish and pure water blue, as maps are, with runs of both.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            if (random() % 3 == 0)
                r.WritePixel(x, y, random() % 2 ? clBlue : 0xC08040);
    return r;
}

TEST(PixelChanges, BlueWaterRunsUndoAndRedoExactly) {
    // Two column blocks of the pass and a few columns more at every depth, the last byte of a
    // 1- or 4-bit row partly padding.
    for (const Format& f : Formats()) {
        const RasterImage original = Noise(f, 65539, 7, 11);
        RasterImage plain = original;
        NoProgress quiet;
        ApplyBlueWater(plain, quiet);

        RasterImage picture = original;
        StepStore store(std::size_t(64) << 20);
        AppendChangeHeader(picture, store);
        RunRecorder recorder(picture, store);
        ApplyBlueWater(picture, quiet, &recorder);
        store.Finish();
        ASSERT_FALSE(recorder.Failed()) << f.name;
        EXPECT_EQ(picture, plain) << f.name << ": the watcher changed the pass";
        ASSERT_NE(picture, original) << f.name;

        ReplayChanges(picture, store, ChangeDirection::Undo);
        EXPECT_EQ(picture, original) << f.name;
        ReplayChanges(picture, store, ChangeDirection::Redo);
        EXPECT_EQ(picture, plain) << f.name;
        ReplayChanges(picture, store, ChangeDirection::Undo);
        EXPECT_EQ(picture, original) << f.name;

        // Only changed pixels are kept: a pass over an already blue picture records nothing.
        StepStore again(std::size_t(64) << 20);
        RunRecorder none(plain, again);
        ApplyBlueWater(plain, quiet, &none);
        EXPECT_EQ(again.Size(), 0u) << f.name;
        EXPECT_TRUE(none.Box().IsEmpty()) << f.name;
    }
}

TEST(PixelChanges, TheRunsBoxHoldsTheChangedPixelsOnly) {
    RasterImage r(30, 20, 24);
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 30; ++x)
            r.WritePixel(x, y, clWhite);
    r.WritePixel(4, 3, 0xC08040);
    r.WritePixel(17, 9, 0x808080);
    StepStore store(1 << 20);
    RunRecorder recorder(r, store);
    NoProgress quiet;
    ApplyBlueWater(r, quiet, &recorder);
    EXPECT_EQ(recorder.Box(), (PixelBox{4, 3, 18, 10}));
}

TEST(PixelChanges, PathsUndoAndRedoExactly) {
    struct Case {
        const char* name;
        Segment path;
    };
    const Case cases[] = {
        {"inside", {{3, 4}, {40, 2}}},
        {"steep", {{20, 1}, {25, 6}}},
        {"leaving the picture", {{60, 3}, {90, -20}}},
        {"starting outside", {{-10, -10}, {5, 5}}},
        {"a single pixel", {{7, 5}, {7, 5}}},
        {"wholly outside", {{-5, 2}, {-1, 6}}},
    };
    for (const Format& f : Formats()) {
        for (const Case& c : cases) {
            const RasterImage original = Noise(f, 61, 8, 5);
            RasterImage picture = original;
            const PathChange change(picture, c.path);
            // A wave as the editor draws it: the path in red, then the marker on its start.
            DrawSegment(picture, c.path.start, c.path.end, clRed);
            picture.WritePixel(c.path.start.x, c.path.start.y, 0x1C7700);
            const RasterImage drawn = picture;
            StepStore store(1 << 20);
            AppendChangeHeader(picture, store);
            change.Finish(picture, store);
            store.Finish();

            ReplayChanges(picture, store, ChangeDirection::Undo);
            EXPECT_EQ(picture, original) << f.name << ", " << c.name;
            ReplayChanges(picture, store, ChangeDirection::Redo);
            EXPECT_EQ(picture, drawn) << f.name << ", " << c.name;
        }
    }
}

// Waves removed together may cross: each path's record holds what was there before it, so
// undone, the paths go back last first and the picture is the original again.
TEST(PixelChanges, CrossingPathsOfOneStepUndoLastFirst) {
    for (const Format& f : Formats()) {
        const RasterImage original = Noise(f, 40, 12, 9);
        RasterImage picture = original;
        StepStore store(1 << 20);
        AppendChangeHeader(picture, store);
        for (const Segment path :
             {Segment{{2, 2}, {30, 9}}, Segment{{4, 10}, {25, 0}}, Segment{{10, 6}, {30, 6}}}) {
            const PathChange change(picture, path);
            DrawSegment(picture, path.start, path.end, clBlue);
            picture.WritePixel(path.start.x, path.start.y, clRed);
            change.Finish(picture, store);
        }
        store.Finish();
        const RasterImage done = picture;
        ReplayChanges(picture, store, ChangeDirection::Undo);
        EXPECT_EQ(picture, original) << f.name;
        ReplayChanges(picture, store, ChangeDirection::Redo);
        EXPECT_EQ(picture, done) << f.name;
    }
}

// The pixels a step's records wrote, each with its stored bits before the step: a path's pixels
// all (the segment's, then its start), in order; a run's changed pixels; past a promotion, the
// 24-bit picture's values.
TEST(PixelChanges, ForEachRecordedPixelVisitsWhatTheStepWroteWithItsBitsBefore) {
    struct Visit {
        std::int32_t x, y;
        std::uint32_t before;
        bool operator==(const Visit&) const = default;
    };
    for (const Format& f : Formats()) {
        for (const bool promote : {false, true}) {
            if (promote && f.bits > 8)
                continue;
            SCOPED_TRACE(std::string(f.name) + (promote ? ", promoted" : ""));
            RasterImage picture = Noise(f, 37, 9, 3);
            StepStore store(1 << 20);
            if (promote) {
                AppendPromotion(picture, store);
                picture = PromotedToDirect(picture);
            }
            AppendChangeHeader(picture, store);
            std::vector<Visit> expected;
            const Segment path{{-3, 1}, {20, 7}};
            ForEachSegmentPixel(picture.Width(), picture.Height(), path.start, path.end,
                                [&](std::int32_t x, std::int32_t y) {
                                    expected.push_back({x, y, picture.ReadRaw(x, y)});
                                });
            const PathChange change(picture, path);
            DrawSegment(picture, path.start, path.end, clRed);
            change.Finish(picture, store);
            const std::size_t pathPixels = expected.size();
            // The run recorder after the path, on pixels the path may have written.
            const RasterImage beforePass = picture;
            RunRecorder recorder(picture, store);
            NoProgress quiet;
            ApplyBlueWater(picture, quiet, &recorder);
            store.Finish();
            for (std::int32_t y = 0; y < picture.Height(); ++y)
                for (std::int32_t x = 0; x < picture.Width(); ++x)
                    if (beforePass.ReadRaw(x, y) != picture.ReadRaw(x, y))
                        expected.push_back({x, y, beforePass.ReadRaw(x, y)});
            // (The 1-bit table is two water blues: made 24-bit, it leaves the pass nothing.)
            if (!(promote && f.bits == 1)) {
                ASSERT_GT(expected.size(), pathPixels) << "the pass changed nothing";
            }

            std::vector<Visit> visited;
            const int bits = ForEachRecordedPixel(store, [&](const RecordedPixel& p) {
                visited.push_back({p.x, p.y, p.before});
            });
            EXPECT_EQ(bits, picture.BitsPerPixel());
            ASSERT_GE(visited.size(), pathPixels);
            EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + std::ptrdiff_t(pathPixels),
                                   visited.begin()));
            // The pass's runs in the pass's order: compared as sets.
            auto byPlace = [](const Visit& a, const Visit& b) {
                return a.y != b.y ? a.y < b.y : a.x < b.x;
            };
            std::vector<Visit> runsExpected(expected.begin() + std::ptrdiff_t(pathPixels),
                                            expected.end());
            std::vector<Visit> runsVisited(visited.begin() + std::ptrdiff_t(pathPixels),
                                           visited.end());
            std::sort(runsExpected.begin(), runsExpected.end(), byPlace);
            std::sort(runsVisited.begin(), runsVisited.end(), byPlace);
            EXPECT_TRUE(runsVisited == runsExpected);
        }
    }
}

TEST(PixelChanges, APathsBoxHoldsItsPixelsInsideThePicture) {
    const RasterImage r(40, 30, 24);
    EXPECT_EQ(PathChange(r, {{10, 20}, {16, 20}}).Box(), (PixelBox{10, 20, 16, 21}));
    EXPECT_EQ(PathChange(r, {{3, 1}, {-6, 1}}).Box(), (PixelBox{0, 1, 4, 2}));
    EXPECT_EQ(PathChange(r, {{5, 5}, {5, 5}}).Box(), (PixelBox{5, 5, 6, 6}));
    EXPECT_TRUE(PathChange(r, {{-5, -5}, {-1, -1}}).Box().IsEmpty());
}

TEST(PixelChanges, RecordsOfAnotherPictureAreRefused) {
    RasterImage picture(20, 10, 24);
    StepStore store(1 << 20);
    AppendChangeHeader(picture, store);
    PathChange(picture, {{1, 1}, {8, 1}}).Finish(picture, store);
    store.Finish();
    for (RasterImage other : {RasterImage(21, 10, 24), RasterImage(20, 10, 32)}) {
        const RasterImage before = other;
        try {
            ReplayChanges(other, store, ChangeDirection::Undo);
            FAIL() << "replayed on another picture";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::NotValid);
        }
        EXPECT_EQ(other, before);
    }
}

// A blue-water step is runs of the header's value alone, byte for byte as before a run could name
// a value of its own: the tag, row, column and count, then the bits before.
TEST(PixelChanges, ABlueWaterRecordIsRunsOfTheHeadersValue) {
    RasterImage picture(5, 2, 24);
    for (std::int32_t x = 0; x < 5; ++x)
        picture.WritePixel(x, 0, clWhite);
    picture.WritePixel(1, 1, clWhite);
    picture.WritePixel(2, 1, clWhite);
    picture.WritePixel(1, 0, 0xE01010); // bluish
    picture.WritePixel(3, 1, 0xF02020); // bluish
    picture.WritePixel(4, 1, 0xF02020);
    StepStore store(1 << 20);
    AppendChangeHeader(picture, store);
    const std::uint64_t header = store.Size();
    RunRecorder recorder(picture, store);
    NoProgress progress;
    ApplyBlueWater(picture, progress, &recorder);
    store.Finish();
    std::vector<std::uint8_t> bytes(std::size_t(store.Size()));
    StepStore::Reader in(store);
    in.Read(bytes.data(), bytes.size());
    auto run = [](std::uint32_t y, std::uint32_t x, std::vector<std::uint8_t> before) {
        std::vector<std::uint8_t> r{'R'};
        for (const std::uint32_t v : {y, x, std::uint32_t(before.size() / 3)})
            for (int b = 0; b < 4; ++b)
                r.push_back(std::uint8_t(v >> (8 * b)));
        r.insert(r.end(), before.begin(), before.end());
        return r;
    };
    std::vector<std::uint8_t> expected = run(0, 1, {0xE0, 0x10, 0x10});
    const std::vector<std::uint8_t> second = run(1, 3, {0xF0, 0x20, 0x20, 0xF0, 0x20, 0x20});
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(header), bytes.end()),
              expected);
}

// A run that became a value of its own (white, in a clean) names the value; one the picture's
// pixels cannot hold is refused, not cut down to what fits.
TEST(PixelChanges, ARunsOwnValueMustFitThePicture) {
    for (const auto& [bits, value, good] :
         std::vector<std::tuple<int, std::uint32_t, bool>>{{24, 0xFFFFFF, true},
                                                           {24, 0x1000000, false},
                                                           {4, 15, true},
                                                           {4, 16, false},
                                                           {8, 255, true},
                                                           {16, 0x10000, false},
                                                           {32, 0xFFFFFFFF, true}}) {
        SCOPED_TRACE(std::to_string(bits) + " bits, value " + std::to_string(value));
        RasterImage picture(6, 2, bits,
                            bits <= 8 ? std::vector<TColor>(1u << bits) : std::vector<TColor>{});
        StepStore store(1 << 20);
        AppendChangeHeader(picture, store);
        std::vector<std::uint8_t> run{'V'};
        for (const std::uint32_t v : {1u, 2u, 3u, value})
            for (int b = 0; b < 4; ++b)
                run.push_back(std::uint8_t(v >> (8 * b)));
        run.resize(run.size() + 3 * std::size_t(bits <= 8 ? 1 : bits / 8));
        store.Append(run.data(), run.size());
        store.Finish();
        const RasterImage before = picture;
        if (good) {
            ReplayChanges(picture, store, ChangeDirection::Redo);
            EXPECT_EQ(picture.ReadRaw(4, 1), value);
            EXPECT_EQ(picture.ReadRaw(1, 1), 0u);
        } else {
            try {
                ReplayChanges(picture, store, ChangeDirection::Redo);
                FAIL() << "a value past the picture's bits was written";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Kind(), ErrorKind::NotValid);
            }
            EXPECT_EQ(picture, before);
        }
    }
}

TEST(PixelChanges, AStoreThatFailsEndsTheRecordingButNotThePass) {
    RasterImage original(200, 50, 24);
    for (std::int32_t y = 0; y < 50; ++y)
        for (std::int32_t x = 0; x < 200; ++x)
            original.WritePixel(x, y, x % 3 ? 0xC08040 : clWhite);
    RasterImage plain = original;
    NoProgress quiet;
    ApplyBlueWater(plain, quiet);

    RasterImage picture = original;
    StepStore store(256, "/nonexistent-folder-for-undo");
    RunRecorder recorder(picture, store);
    ApplyBlueWater(picture, quiet, &recorder);
    EXPECT_TRUE(recorder.Failed());
    EXPECT_EQ(picture, plain);
}

} // namespace
} // namespace tidemoor
