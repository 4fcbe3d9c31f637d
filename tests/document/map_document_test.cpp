// The map document without windows: what each operation changes and what it says it changed.
#include "FakeSettings.h"

#include "document/MapDocument.h"
#include "model/core/Exceptions.h"
#include "model/editing/WaveDirection.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace tidemoor::document {
namespace {

// A null rectangle, one whose width and height are both 0, reads as "all". A pixelsChanged
// carrying it therefore logs the same text as pictureReplaced, and the log cannot tell the two
// apart.
std::string Describe(const QRect& r) {
    if (r.isNull())
        return "all";
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// Every signal of the document, in order, as short texts.
struct Signals {
    // The lambdas capture this and the connections name no receiver object, so they last as long
    // as the document does. Keep the recorder in place, neither copied nor moved, and alive while
    // the document can still emit.
    explicit Signals(MapDocument& d) {
        QObject::connect(&d, &MapDocument::pixelsChanged,
                         [this](const QRect& r) { log.push_back("picture " + Describe(r)); });
        QObject::connect(&d, &MapDocument::pictureReplaced,
                         [this] { log.push_back("picture all"); });
        QObject::connect(&d, &MapDocument::imported, [this] { log.push_back("imported"); });
        QObject::connect(&d, &MapDocument::placementChanged,
                         [this] { log.push_back("placement"); });
        QObject::connect(&d, &MapDocument::zoomChanged,
                         [this](int level) { log.push_back("zoom " + std::to_string(level)); });
        QObject::connect(&d, &MapDocument::viewSizeChanged, [this](QSize s) {
            log.push_back("view " + std::to_string(s.width()) + "x" + std::to_string(s.height()));
        });
        QObject::connect(&d, &MapDocument::canEraseLastWaveChanged,
                         [this](bool on) { log.push_back(on ? "erase on" : "erase off"); });
    }
    // Hands over the log and leaves it empty, so each expectation sees only what was emitted since
    // the previous call. Called as a bare statement, it drops the signals of the setup steps.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
};

RasterImage Land(int width, int height) {
    RasterImage r(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            r.WritePixel(x, y, clWhite);
    return r;
}

using Log = std::vector<std::string>;

TEST(MapDocument, AnImportSizesTheViewRefreshesItAndWithdrawsTheLastWave) {
    MapDocument d;
    Signals s(d);
    d.ImportPicture(Land(30, 20));
    // The order is part of the check: the view has its new size before the picture is refreshed,
    // and imported comes last. No "erase off" appears because there was no wave to withdraw yet.
    EXPECT_EQ(s.Take(), (Log{"view 30x20", "picture all", "imported"}));
    EXPECT_EQ(d.ImportedWidth(), 30);
    EXPECT_EQ(d.ImportedHeight(), 20);
    ASSERT_TRUE(d.ShownPicture() != nullptr);
    EXPECT_EQ(*d.ShownPicture(), *d.WorkBitmap());

    // Draws a wave with no settings object attached, only so that the next import has a last wave
    // to withdraw.
    d.ArmAddWave();
    d.ClickOnMap({5, 5});
    s.Take();
    d.ImportPicture(Land(8, 8));
    EXPECT_EQ(s.Take(), (Log{"view 8x8", "picture all", "erase off", "imported"}));
    EXPECT_FALSE(d.CanEraseLastWave());
}

TEST(MapDocument, AFileThatCannotBeReadChangesNothingAndSaysNothing) {
    MapDocument d;
    d.ImportPicture(Land(12, 9));
    // Connected after the import, so the log starts empty and would show any signal from the
    // failed read.
    Signals s(d);
    const QTemporaryDir folder;
    EXPECT_THROW(d.Import(folder.filePath("missing.bmp").toStdString()), Exception);
    EXPECT_TRUE(s.Take().empty());
    EXPECT_EQ(*d.WorkBitmap(), Land(12, 9));
    EXPECT_EQ(d.ViewSize(), (ViewExtent{12, 9}));
}

TEST(MapDocument, AWaveTakesDirectionAndLengthAtTheClickAndReportsTheBoxItTouched) {
    MapDocument d;
    FakeSettings settings;
    d.SetWaveSettings(&settings);
    d.ImportPicture(Land(40, 40));
    Signals s(d);

    // Length 6 from x = 10 covers x = 10 to 15: the marker colour at 10, red up to 15, and 16
    // still white. That is the 6x1 box reported below.
    settings.direction = 3; // East
    settings.length = 6;
    d.ArmAddWave();
    EXPECT_EQ(d.ClickOnMap({10, 20}), ClickOutcome::WaveCompleted);
    // The rectangle holds the pixels drawn: the path's end is not one of them.
    EXPECT_EQ(s.Take(), (Log{"placement", "picture 10,20 6x1", "erase on", "placement"}));
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(10, 20), kWaveDirections[3].markerColor);
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(15, 20), clRed);
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(16, 20), clWhite);
    EXPECT_EQ(*d.ShownPicture(), *d.WorkBitmap());

    // Changed at the panel after arming: the click takes what the panel says at that moment.
    d.ArmAddWave();
    // South from (30, 5) with length 2 gives the marker at y = 5 and red at y = 6. Had the click
    // used the values from arming, the wave would have run east instead.
    settings.direction = 4; // South
    settings.length = 2;
    EXPECT_EQ(d.ClickOnMap({30, 5}), ClickOutcome::WaveCompleted);
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(30, 5), kWaveDirections[4].markerColor);
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(30, 6), clRed);
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(30, 7), clWhite);
    // A wave that reaches past the picture reports only the part inside it.
    s.Take();
    // West from x = 3 with length 9 would run to x = -5; only x = 3 down to 0 lie in the picture,
    // hence the box 0,1 4x1. There is no "erase on" this time because a last wave was already
    // available.
    settings.direction = 6; // West
    settings.length = 9;
    d.ArmAddWave();
    d.ClickOnMap({3, 1});
    EXPECT_EQ(s.Take(), (Log{"placement", "picture 0,1 4x1", "placement"}));
}

TEST(MapDocument, ClicksThatDrawNothingLeaveTheViewsPictureAlone) {
    MapDocument d;
    FakeSettings settings;
    d.SetWaveSettings(&settings);
    d.ImportPicture(Land(10, 10));
    Signals s(d);

    EXPECT_EQ(d.ClickOnMap({2, 2}), ClickOutcome::Nothing); // not armed
    d.SetCustomMode(true);
    d.ArmAddWave();
    EXPECT_EQ(d.ClickOnMap({2, 2}), ClickOutcome::FirstPointTaken);
    // Set between the two clicks, so the first point is accepted and the second click fails for
    // want of a direction. The placement stays armed after it.
    settings.direction = -1; // the picker names no direction
    EXPECT_EQ(d.ClickOnMap({6, 6}), ClickOutcome::Nothing);
    EXPECT_EQ(s.Take(), (Log{"placement", "placement", "placement"}));
    EXPECT_EQ(*d.WorkBitmap(), Land(10, 10));
    EXPECT_TRUE(d.Placement().AddWaveArmed);
}

TEST(MapDocument, PlaceWavesArmsAgainAfterEachWaveUntilDisarmOrNoneTurnsItOff) {
    using Tool = MapDocument::Tool;
    MapDocument d;
    FakeSettings settings;
    d.SetWaveSettings(&settings);
    d.ImportPicture(Land(40, 40));
    Signals s(d);

    // A first point left pending by a quick wave in between stays pending, as Add Wave leaves it.
    d.SetCustomMode(true);
    d.ArmAddWave();
    d.ClickOnMap({5, 5});
    // Custom mode goes off with (5, 5) already taken. The quick wave at (20, 20) completes and
    // disarms without using that point up.
    d.SetCustomMode(false);
    ASSERT_EQ(d.ClickOnMap({20, 20}), ClickOutcome::WaveCompleted);
    ASSERT_FALSE(d.Placement().AddWaveArmed);
    s.Take();

    d.SetTool(Tool::PlaceWaves);
    EXPECT_EQ(s.Take(), Log{"placement"});
    EXPECT_EQ(d.ActiveTool(), Tool::PlaceWaves);
    EXPECT_TRUE(d.Placement().AddWaveArmed);
    // False means a first point is held: (5, 5) outlived both the quick wave and the choice of the
    // tool.
    EXPECT_FALSE(d.Placement().AwaitingFirstPoint);
    d.SetTool(Tool::PlaceWaves);
    d.ArmAddWave();
    // One entry for two calls: choosing the active tool again is silent, while ArmAddWave reports
    // even when already armed.
    EXPECT_EQ(s.Take(), Log{"placement"}) << "on already: only Add Wave says so";

    EXPECT_EQ(d.ClickOnMap({30, 20}), ClickOutcome::WaveCompleted);
    EXPECT_TRUE(d.Placement().AddWaveArmed);
    // Back in custom mode a single click completes a wave, running from the held (5, 5) to (9,
    // 30).
    d.SetCustomMode(true);
    EXPECT_EQ(d.ClickOnMap({9, 30}), ClickOutcome::WaveCompleted) << "from the pending point";
    EXPECT_EQ(d.Placement().LastWave, (Segment{{5, 5}, {9, 30}}));
    EXPECT_TRUE(d.Placement().AddWaveArmed);
    d.UndoStack().undo();
    EXPECT_TRUE(d.Placement().AddWaveArmed) << "undo leaves the placement as it is";
    EXPECT_EQ(d.ActiveTool(), Tool::PlaceWaves);
    // The previous wave used up the held point, so this click starts a new pair. It also leaves a
    // point pending for the switch-off below.
    EXPECT_EQ(d.ClickOnMap({12, 12}), ClickOutcome::FirstPointTaken);
    s.Take();

    // Off as Disarm (Esc) turns a placement off, and Disarm turns the tool off too.
    d.SetTool(Tool::None);
    EXPECT_EQ(s.Take(), Log{"placement"});
    EXPECT_EQ(d.ActiveTool(), Tool::None);
    EXPECT_FALSE(d.Placement().AddWaveArmed);
    // Turning the tool off drops the point taken at (12, 12), unlike the quick wave earlier, which
    // left a pending point alone.
    EXPECT_TRUE(d.Placement().AwaitingFirstPoint);
    d.SetTool(Tool::None);
    EXPECT_EQ(s.Take(), Log{}) << "off already";
    d.SetTool(Tool::PlaceWaves);
    d.Disarm();
    EXPECT_EQ(d.ActiveTool(), Tool::None);
    EXPECT_FALSE(d.Placement().AddWaveArmed);
    EXPECT_EQ(d.ClickOnMap({25, 25}), ClickOutcome::Nothing);
}

TEST(MapDocument, DeleteLastWavePaintsTheWaveOverOnceAndNeedsAPicture) {
    MapDocument d;
    EXPECT_EQ(d.EraseLastWave(), MapDocument::EraseOutcome::NotAvailable);
    d.ImportPicture(Land(20, 20));
    d.ArmAddWave();
    d.ClickOnMap({10, 10}); // North, length 1
    Signals s(d);
    EXPECT_EQ(d.EraseLastWave(), MapDocument::EraseOutcome::Erased);
    EXPECT_EQ(s.Take(), (Log{"picture 10,10 1x1", "erase off"}));
    // The erased pixel becomes water blue, not the white that was there before the wave: this
    // operation paints over and does not restore.
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(10, 10), clBlue);
    EXPECT_EQ(d.EraseLastWave(), MapDocument::EraseOutcome::NotAvailable);
    EXPECT_TRUE(s.Take().empty());

    // After an export there is no working picture: the wave stays offered.
    d.ArmAddWave();
    d.ClickOnMap({4, 4});
    const QTemporaryDir folder;
    ASSERT_TRUE(d.Export(folder.filePath("map.bmp").toStdString()));
    EXPECT_FALSE(d.CanEraseLastWave());
    // The first export gave up the working picture, so a second one returns false.
    EXPECT_FALSE(d.Export(folder.filePath("again.bmp").toStdString()));
}

TEST(MapDocument, ZoomStepsSignalTheLevelAndTheViewSizeAndTheBoundSaysNothing) {
    MapDocument d({100, 50});
    Signals s(d);
    d.ZoomIn();
    d.ZoomIn();
    d.ZoomOut();
    d.ZoomOut();
    // The sizes fit steps of a tenth of the current size, rounded: 55 grows to 60.5 and gives 60,
    // and 121 shrinks to 108.9 and gives 109. Stepping in and out again thus need not return to
    // the same size (110 became 109). Level 0 is not computed that way: the view goes to 0x0.
    EXPECT_EQ(s.Take(), (Log{"zoom 1", "view 110x55", "zoom 2", "view 121x60", "zoom 1",
                             "view 109x54", "zoom 0", "view 0x0"}));
    // Before any import the last step out leaves an empty working picture.
    ASSERT_TRUE(d.WorkBitmap() != nullptr);
    EXPECT_TRUE(d.WorkBitmap()->IsEmpty());

    // A tenth more width would pass kMaxViewSide, so the step is refused as a whole: neither level
    // nor size changes, and no signal is sent.
    MapDocument big({kMaxViewSide - 5, 20});
    Signals b(big);
    big.ZoomIn();
    EXPECT_TRUE(b.Take().empty());
    EXPECT_EQ(big.ZoomLevel(), 0);
}

} // namespace
} // namespace tidemoor::document
