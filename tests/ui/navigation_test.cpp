// Finding the way on a big map: the map pixel under the pointer, the overview, and the keys that
// zoom and scroll.
#include "KeyTestSupport.h"
#include "WindowTestSupport.h"

#include "ui/main/MapView.h"
#include "ui/overview/OverviewWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tidemoor::ui::test {
namespace {

TColor Coast(int x, int y) {
    return (x + y) % 7 == 0 ? clWhite : clBlue;
}

// The status line as it reads (its parts hold no-break spaces), and its first part.
QString StatusText(const Editor& e) {
    return e.windows->Overview.Status->text().replace(QChar(0xa0), QLatin1Char(' '));
}

QString MapPart(const Editor& e) {
    return StatusText(e).section(QStringLiteral("    "), 0, 0);
}

// A left press and release at at, (0, 0) included (QTest takes a null point for the centre).
void ClickAt(QWidget* widget, QPoint at) {
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void Zoom(Editor& e, int steps) {
    for (; steps > 0; --steps)
        QTest::mouseClick(e.form2->Button4, Qt::LeftButton);
    for (; steps < 0; ++steps)
        QTest::mouseClick(e.form2->Button5, Qt::LeftButton);
}

// The readout and a click at the same place agree at every zoom, scrolled or not: the pixel
// the status line names is the one the wave's marker lands on.
TEST(Navigation, TheStatusLineNamesThePixelAClickThereWouldPlaceAWaveOn) {
    Editor e;
    e.Import(e.WriteBmp("coast.bmp", 800, 600, Coast));
    ASSERT_NE(e.document->ShownPicture(), nullptr);
    EXPECT_EQ(MapPart(e), QStringLiteral("Map: \u2013"));
    struct Case {
        int level;
        QPoint scroll;
        QPoint at;
    };
    const Case cases[] = {
        {0, {0, 0}, {17, 23}},   {0, {40, 30}, {101, 55}}, {1, {0, 0}, {250, 199}},
        {5, {0, 0}, {333, 121}}, {5, {90, 70}, {7, 300}},  {0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "zoom " << c.level << ", at " << c.at.x() << "," << c.at.y());
        // A placement armed before zooming lands where the pointer is.
        QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
        Zoom(e, c.level);
        e.form1->ClientArea->horizontalScrollBar()->setValue(c.scroll.x());
        e.form1->ClientArea->verticalScrollBar()->setValue(c.scroll.y());
        const QPoint at = c.at + c.scroll; // in the view's own pixels
        e.MovePointer(at);
        const QString readout = MapPart(e);
        e.Click(at);
        const Point marker = e.document->Placement().LastWave.start;
        EXPECT_EQ(readout, QStringLiteral("Map: %1, %2").arg(marker.x).arg(marker.y));
        if (c.level == 5) {
            EXPECT_NE(StatusText(e).indexOf("Scale: 161 %"), -1) << StatusText(e).toStdString();
        }
        e.files.saves.clear();
        Zoom(e, -c.level);
    }
    // Past the picture, and off the map, there is no map pixel.
    e.MovePointer(QPoint(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(e.form1->Image1, &leave);
    EXPECT_EQ(MapPart(e), QStringLiteral("Map: \u2013"));
}

TEST(Navigation, TheOverviewCentresTheMapWhereItIsClickedAndShowsWhatTheMapShows) {
    Editor e;
    e.Import(e.WriteBmp("big.bmp", 2000, 1500, Coast));
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_3, Qt::ControlModifier);
    OverviewWindow& overview = e.windows->Overview;
    ASSERT_TRUE(overview.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overview));
    OverviewArea* area = overview.Area;
    const QSize image = area->Overview().Image().size();
    ASSERT_FALSE(image.isEmpty());
    auto visible = [&] { return e.form1->VisiblePictureRect(); };
    struct Case {
        const char* name;
        QPoint at;
        Point seen; // a picture pixel the map shows afterwards
    };
    const Case cases[] = {
        {"lower right", {image.width() - 1, image.height() - 1}, {1999, 1499}},
        {"upper left", {0, 0}, {0, 0}},
        {"below the picture, in the area", {image.width() / 2, area->height() - 1}, {1000, 1499}},
        {"the middle", {image.width() / 2, image.height() / 2}, {1000, 750}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickAt(area, c.at);
        EXPECT_TRUE(visible().contains(c.seen.x, c.seen.y))
            << visible().x() << "," << visible().y() << " " << visible().width() << "x"
            << visible().height();
        EXPECT_EQ(area->VisibleRect(), visible());
    }
    // A drag carries the map along.
    ClickAt(area, QPoint(0, 0));
    QMouseEvent drag(QEvent::MouseMove, QPointF(image.width() - 1, 1),
                     area->mapToGlobal(QPointF(image.width() - 1, 1)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(area, &drag);
    EXPECT_TRUE(visible().contains(1999, 0));
    // The wheel over the overview scrolls the map as the main window's wheel does.
    const int before = e.form1->ClientArea->verticalScrollBar()->value();
    QWheelEvent turn(QPointF(10, 10), area->mapToGlobal(QPointF(10, 10)), {}, {0, -120},
                     Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &turn);
    EXPECT_EQ(e.form1->ClientArea->verticalScrollBar()->value(), before + TForm1::kWheelStep);
    // Closing it only hides it; Ctrl+3 brings it back at the size it had.
    const QSize size = overview.size();
    overview.close();
    EXPECT_FALSE(overview.isVisible());
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(overview.isVisible());
    EXPECT_EQ(overview.size(), size);
}

TEST(Navigation, TheOverviewFollowsEditsUndoAndImports) {
    Editor e;
    e.Import(e.WriteBmp("coast.bmp", 600, 400, Coast));
    OverviewArea* area = e.windows->Overview.Area;
    auto fresh = [&] {
        OverviewImage o;
        o.Build(e.document->ShownPicture(), area->size());
        return o.Image();
    };
    ASSERT_EQ(area->Overview().Image(), fresh());
    // A long wave across the picture changes samples the overview shows.
    e.form2->Edit1->setText("400");
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    e.Click(QPoint(100, 10));
    EXPECT_EQ(area->Overview().Image(), fresh());
    e.form1->Undo1->trigger();
    EXPECT_EQ(area->Overview().Image(), fresh());
    e.Import(e.WriteBmp("other.bmp", 90, 700, WhiteLand));
    EXPECT_EQ(area->Overview().Image(), fresh());
    EXPECT_EQ(area->Overview().PictureSize(), QSize(90, 700));
}

TEST(Navigation, ZoomKeysPressThePanelsButtonsFromEitherWindowButNotInATextField) {
    Editor e;
    e.Import(e.WriteBmp("coast.bmp", 300, 200, Coast));
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(e.document->ZoomLevel(), 1);
    PressKey(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(e.document->ZoomLevel(), 2);
    ASSERT_TRUE(GiveFocus(e.form2->Button1));
    PressKey(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(e.document->ZoomLevel(), 1);
    // Both buttons can be pressed now, yet the text fields keep all three keys: the picker takes
    // them as itself (its text field is behind it), the length as its box.
    ASSERT_TRUE(e.form2->Button4->isEnabled() && e.form2->Button5->isEnabled());
    for (QWidget* field :
         {static_cast<QWidget*>(e.form2->ComboBox1), static_cast<QWidget*>(e.form2->Edit1)}) {
        ASSERT_TRUE(GiveFocus(field));
        for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Equal, Qt::Key_Minus}) {
            PressKey(key, Qt::ControlModifier);
            EXPECT_EQ(e.document->ZoomLevel(), 1)
                << field->objectName().toStdString() << " keeps Ctrl+"
                << QKeySequence(key).toString().toStdString();
        }
    }
    // The picker with its list open keeps them too.
    ASSERT_TRUE(GiveFocus(e.form2->ComboBox1));
    e.form2->ComboBox1->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    PressKey(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(e.document->ZoomLevel(), 1) << "the open list keeps Ctrl+-";
    PressKey(Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_TRUE(GiveFocus(e.form2->Button1));
    PressKey(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(e.document->ZoomLevel(), 0);
    // At the imported size "-" is disabled, and so is its key.
    ASSERT_FALSE(e.form2->Button5->isEnabled());
    PressKey(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(e.document->ZoomLevel(), 0);
}

TEST(Navigation, ArrowPageHomeAndEndKeysScrollTheMapOnceItHasTheFocus) {
    Editor e;
    e.Import(e.WriteBmp("big.bmp", 1500, 1200, Coast));
    ASSERT_TRUE(Activate(e.form1));
    // A click on the map gives it the focus, as it gives a person's keys to it.
    e.Click(QPoint(30, 30));
    ASSERT_EQ(QApplication::focusWidget(), e.form1->ClientArea);
    QScrollBar* across = e.form1->ClientArea->horizontalScrollBar();
    QScrollBar* down = e.form1->ClientArea->verticalScrollBar();
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Right);
    EXPECT_EQ(down->value(), 25);
    EXPECT_EQ(across->value(), 25);
    PressKey(Qt::Key_PageDown);
    EXPECT_EQ(down->value(), 25 + down->pageStep());
    PressKey(Qt::Key_Up);
    EXPECT_EQ(down->value(), down->pageStep());
    PressKey(Qt::Key_End);
    EXPECT_EQ(down->value(), down->maximum());
    EXPECT_EQ(across->value(), across->maximum());
    PressKey(Qt::Key_PageUp);
    EXPECT_EQ(down->value(), down->maximum() - down->pageStep());
    PressKey(Qt::Key_Home);
    EXPECT_EQ(down->value(), 0);
    EXPECT_EQ(across->value(), 0);
}

} // namespace
} // namespace tidemoor::ui::test
