// Water Image -> Clean Up...: the window by keys and clicks, its preview over the map (never in
// the picture, never exported), Apply as one step that undo gives back, its picks and fills
// armed with Add Wave's rule, and the export of its clean against the batch tool's.
#include "DrawnScan.h"
#include "KeyTestSupport.h"
#include "WindowTestSupport.h"

#include "model/editing/CleanUp.h"
#include "model/editing/IndexedPromotion.h"
#include "ui/cleanup/CleanUpWindow.h"
#include "ui/main/MapView.h"
#include "ui/view/DisplayImage.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tidemoor::ui::test {
namespace {

using tidemoor::testing::DrawnScan;
using tidemoor::testing::ScanLayout;

const ScanLayout kScan{};

CleanUpWindow& Window(Editor& e) {
    return e.windows->CleanUp;
}

QString ImportScan(Editor& e, const RasterImage& scan = DrawnScan(kScan)) {
    QString path = e.WriteBmp("scan.bmp", scan.Width(), scan.Height(),
                              [&](int x, int y) { return scan.ReadPixel(x, y); });
    e.Import(path);
    return path;
}

// Alt+W, then U, in the main window.
void OpenByKeys(Editor& e) {
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_W, Qt::AltModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), e.form1->WaterImage1);
    PressKey(Qt::Key_U);
    ASSERT_TRUE(Window(e).isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Window(e); }));
}

// Until the preview has decided every band and the window shows its counts.
bool PreviewDone(Editor& e) {
    return QTest::qWaitFor([&] {
        return Window(e).Preview().Counts().has_value() &&
               Window(e).Preview().ReadyPlan(e.document->CleanUpSettings()) != nullptr;
    });
}

// A click on the box itself, beside its caption's start.
void ClickTheBox(QCheckBox& box) {
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box.height() / 2));
}

QRgb ViewPixel(Editor& e, QPoint at) {
    return e.form1->Image1->grab().toImage().pixel(at);
}

RasterImage Cleaned(const RasterImage& scan) {
    RasterImage cleaned = scan;
    PromoteFor(cleaned, CleanColors());
    CleanUp(cleaned, AutoCleanSettings(scan));
    return cleaned;
}

TEST(CleanUpWindow, AltWThenUOpensItWithThePreviewAndEnterAppliesAsTheToolCleans) {
    Editor e;
    const RasterImage scan = DrawnScan(kScan);
    const QString path = ImportScan(e, scan);
    QStringList water;
    for (QAction* a : e.form1->WaterImage1->actions())
        water << a->text();
    EXPECT_EQ(water.indexOf("Clean &Up..."), water.indexOf("&Check Map") + 1);

    OpenByKeys(e);
    EXPECT_EQ(Window(e).windowTitle(), "Clean Up");
    EXPECT_TRUE(Window(e).isAncestorOf(QApplication::focusWidget())) << "it takes the keys";
    EXPECT_EQ(e.document->CleanUpSettings(), AutoCleanSettings(scan));
    EXPECT_EQ(Window(e).ToleranceSlider->value(), AutoCleanSettings(scan).tolerance);
    EXPECT_EQ(Window(e).ToleranceBox->value(), AutoCleanSettings(scan).tolerance);
    EXPECT_TRUE(Window(e).PreviewBox->isChecked());
    EXPECT_EQ(e.form1->Image1->Tint(), &Window(e).Preview()) << "the preview shows at once";
    ASSERT_TRUE(PreviewDone(e));
    const CleanCounts counts = *Window(e).Preview().Counts();
    EXPECT_EQ(counts.land + counts.water + counts.wavePixels,
              std::uint64_t(kScan.width) * kScan.height);
    EXPECT_TRUE(Window(e).Counts->text().contains(QLocale().toString(qulonglong(counts.water))))
        << Window(e).Counts->text().toStdString();

    PressKey(Qt::Key_Return);
    const RasterImage cleaned = Cleaned(scan);
    EXPECT_EQ(*e.document->WorkBitmap(), cleaned);
    EXPECT_EQ(e.document->UndoStack().count(), 1);
    EXPECT_EQ(e.form1->Undo1->text(), "&Undo Clean Up");
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(*e.document->WorkBitmap(), scan) << "undo gives the scan back bit for bit";
    PressKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(*e.document->WorkBitmap(), cleaned);

    e.Export(e.Path("editor.bmp"));
    QProcess tool;
    tool.start(QStringLiteral(TIDEMOOR_MAP_TOOL), {"convert", path, e.Path("tool.bmp"), "--clean"});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const std::vector<std::uint8_t> exported = ReadFile(e.Path("editor.bmp"));
    ASSERT_GT(exported.size(), 1078u);
    EXPECT_TRUE(exported == ReadFile(e.Path("tool.bmp")));
    EXPECT_TRUE(e.boxes.errors.empty());
}

TEST(CleanUpWindow, ThePreviewTintsTheViewOnlyAndIsNeverExported) {
    const RasterImage scan = DrawnScan(kScan);
    // A speck of ink on the land, and a pixel of the lake.
    const QPoint speck{26, 4}, lake{kScan.lakeX + 3, kScan.lakeY + 3};
    std::vector<std::uint8_t> maps[2];
    for (const bool open : {false, true}) {
        Editor e;
        ImportScan(e, scan);
        const QRgb speckBefore = ViewPixel(e, speck);
        const QRgb lakeBefore = ViewPixel(e, lake);
        if (open) {
            OpenByKeys(e);
            ASSERT_TRUE(PreviewDone(e));
            ASSERT_TRUE(QTest::qWaitFor([&] { return ViewPixel(e, speck) != speckBefore; }))
                << "the speck is shown cleaned";
            EXPECT_NE(ViewPixel(e, lake), lakeBefore) << "the lake is shown as water";
            EXPECT_GT(qBlue(ViewPixel(e, lake)), qRed(ViewPixel(e, lake)));
            EXPECT_EQ(*e.document->WorkBitmap(), scan) << "no pixel of the picture changes";
            EXPECT_EQ(e.document->UndoStack().count(), 0);

            // Preview off: the picture as it is; on again; closed: no tint.
            ClickTheBox(*Window(e).PreviewBox);
            EXPECT_FALSE(Window(e).PreviewBox->isChecked());
            EXPECT_EQ(e.form1->Image1->Tint(), nullptr);
            EXPECT_EQ(ViewPixel(e, speck), speckBefore);
            ClickTheBox(*Window(e).PreviewBox);
            EXPECT_NE(ViewPixel(e, speck), speckBefore);
            Window(e).close();
            EXPECT_EQ(e.form1->Image1->Tint(), nullptr);
            EXPECT_FALSE(Window(e).Preview().Active()) << "closed, it decides nothing";
            EXPECT_EQ(ViewPixel(e, speck), speckBefore);
            OpenByKeys(e);
            ASSERT_TRUE(PreviewDone(e));
        }
        // Exported with the preview showing, or never opened: the same map.
        e.Export(e.Path("map.bmp"));
        maps[open] = ReadFile(e.Path("map.bmp"));
        ASSERT_GT(maps[open].size(), 1078u);
    }
    EXPECT_TRUE(maps[0] == maps[1]);
}

TEST(CleanUpWindow, ToleranceSliderAndNumberMoveTogetherAndThePreviewFollows) {
    Editor e;
    ImportScan(e);
    OpenByKeys(e);
    ASSERT_TRUE(PreviewDone(e));
    ASSERT_TRUE(GiveFocus(Window(e).ToleranceSlider));
    const int start = Window(e).ToleranceSlider->value();
    PressKey(Qt::Key_Right);
    EXPECT_EQ(Window(e).ToleranceBox->value(), start + 1);
    EXPECT_EQ(e.document->CleanUpSettings().tolerance, start + 1);
    PressKey(Qt::Key_PageDown);
    EXPECT_EQ(Window(e).ToleranceSlider->value(), start + 1 - 10);
    ASSERT_TRUE(GiveFocus(Window(e).ToleranceBox));
    Retype("441");
    EXPECT_EQ(Window(e).ToleranceSlider->value(), 441);
    Retype("500");
    EXPECT_EQ(Window(e).ToleranceBox->value(), 50) << "the key past 441 is refused";
    Retype("0");
    EXPECT_EQ(e.document->CleanUpSettings().tolerance, 0);
    EXPECT_EQ(Window(e).Preview().Settings().tolerance, 0) << "the preview decides again";
    ASSERT_TRUE(PreviewDone(e));
    // Enter in the number applies what it shows.
    PressKey(Qt::Key_Enter);
    RasterImage expected = DrawnScan(kScan);
    PromoteFor(expected, CleanColors());
    CleanUp(expected, e.document->CleanUpSettings());
    EXPECT_EQ(*e.document->WorkBitmap(), expected);
}

TEST(CleanUpWindow, PicksAndFillsAreArmedByClicksAndDisarmedByAddWaveAndEsc) {
    Editor e;
    const RasterImage scan = DrawnScan(kScan);
    ImportScan(e, scan);
    OpenByKeys(e);
    CleanUpWindow& w = Window(e);
    using document::MapTool;

    QTest::mouseClick(w.PickWater, Qt::LeftButton);
    EXPECT_EQ(e.document->ActiveTool(), MapTool::PickWater);
    EXPECT_TRUE(w.PickWater->isChecked());
    // Add Wave on the panel disarms the pick; the pick disarms Add Wave.
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    EXPECT_EQ(e.document->ActiveTool(), MapTool::None);
    EXPECT_FALSE(w.PickWater->isChecked());
    EXPECT_TRUE(e.document->Placement().AddWaveArmed);
    QTest::mouseClick(w.PickLand, Qt::LeftButton);
    EXPECT_FALSE(e.document->Placement().AddWaveArmed);
    EXPECT_TRUE(w.PickLand->isChecked());
    // Place Waves (W in the main window) turns the pick off, and a pick turns Place Waves off.
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_W);
    EXPECT_TRUE(e.form1->PlaceWaves1->isChecked());
    EXPECT_FALSE(w.PickLand->isChecked());
    QTest::mouseClick(w.PickLand, Qt::LeftButton);
    EXPECT_FALSE(e.form1->PlaceWaves1->isChecked());
    EXPECT_FALSE(e.document->Placement().AddWaveArmed);
    EXPECT_TRUE(w.PickLand->isChecked());
    // A second click on the armed button lets it go.
    QTest::mouseClick(w.PickLand, Qt::LeftButton);
    EXPECT_EQ(e.document->ActiveTool(), MapTool::None);

    // A pick on the map: the swatch and the document take the pixel's colour.
    QTest::mouseClick(w.PickWater, Qt::LeftButton);
    e.Click({5, 5});
    EXPECT_EQ(e.document->CleanUpSettings().water, scan.ReadPixel(5, 5));
    EXPECT_TRUE(
        w.WaterSwatch->styleSheet().contains(QColor::fromRgb(ToQRgb(scan.ReadPixel(5, 5))).name()));
    EXPECT_FALSE(w.PickWater->isChecked()) << "one pick, then disarmed";
    EXPECT_TRUE(e.boxes.messages.empty());

    // Esc, in the Clean Up window, disarms a fill.
    QTest::mouseClick(w.FillLand, Qt::LeftButton);
    EXPECT_TRUE(w.FillLand->isChecked());
    ASSERT_TRUE(Activate(&w));
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(e.document->ActiveTool(), MapTool::None);
    EXPECT_FALSE(w.FillLand->isChecked());
    EXPECT_TRUE(w.isVisible()) << "Esc disarms; it does not close the window";

    // Fill Water, then a click on the lake: the lake alone becomes water, one step.
    QTest::mouseClick(w.FillWater, Qt::LeftButton);
    e.Click({kScan.lakeX + 4, kScan.lakeY + 4});
    EXPECT_EQ(e.document->UndoStack().count(), 1);
    EXPECT_EQ(e.form1->Undo1->text(), "&Undo Fill");
    for (const auto& [x, y] : {std::pair{kScan.lakeX, kScan.lakeY},
                               std::pair{kScan.lakeX + kScan.lakeSide - 1, kScan.lakeY + 9}})
        EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(x, y), clBlue) << x << "," << y;
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(5, 5), scan.ReadPixel(5, 5)) << "the sea";
    EXPECT_FALSE(w.FillWater->isChecked());

    // Closing the window disarms its tool, but not Place Waves, which is the main window's.
    QTest::mouseClick(w.FillWater, Qt::LeftButton);
    w.close();
    EXPECT_EQ(e.document->ActiveTool(), MapTool::None);
    OpenByKeys(e);
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_W);
    ASSERT_EQ(e.document->ActiveTool(), MapTool::PlaceWaves);
    w.close();
    EXPECT_EQ(e.document->ActiveTool(), MapTool::PlaceWaves);
    EXPECT_TRUE(e.form1->PlaceWaves1->isChecked());
    EXPECT_TRUE(e.document->Placement().AddWaveArmed);
}

TEST(CleanUpWindow, TakesTheSettingsOfEachPictureImportedWhileItIsOpen) {
    Editor e;
    OpenByKeys(e);
    // Without a picture: nothing to find, and Apply says so.
    EXPECT_EQ(e.form1->Image1->Tint(), &Window(e).Preview());
    QTest::mouseClick(Window(e).ApplyButton, Qt::LeftButton);
    EXPECT_EQ(e.boxes.messages, (std::vector<QString>{kNotValid}));

    const RasterImage first = DrawnScan(kScan);
    ImportScan(e, first);
    EXPECT_EQ(e.document->CleanUpSettings(), AutoCleanSettings(first));
    ASSERT_TRUE(PreviewDone(e));
    // Another picture: other colours, found again, and a preview of it.
    const RasterImage second = DrawnScan(
        {.width = 40, .height = 30, .coast = 10, .lakeX = 20, .lakeY = 5, .lakeSide = 8}, 11);
    ImportScan(e, second);
    EXPECT_EQ(e.document->CleanUpSettings(), AutoCleanSettings(second));
    ASSERT_TRUE(PreviewDone(e));
    EXPECT_EQ(Window(e).Preview().ReadyPlan(AutoCleanSettings(second))->Width(), 40);
}

} // namespace
} // namespace tidemoor::ui::test
