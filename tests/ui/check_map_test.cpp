#include "WindowTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tidemoor::ui::test {
namespace {

// What the folder holds, names and sizes, to see that nothing was written.
QStringList Listing(const QString& folder) {
    QStringList out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot))
        out << f.fileName() + " " + QString::number(f.size());
    return out;
}

QString Counts(int land, int water, int path, int north, int east, int stray) {
    QString text = QStringLiteral("Land: %1\nWater: %2\nWave path: %3\nMarkers: %4\n"
                                  "    North: %5\n    North-East: 0\n    South-East: 0\n"
                                  "    East: %6\n    South: 0\n    South-West: 0\n    West: 0\n"
                                  "    North-West: 0\nStray markers: %7\nOther: 0")
                       .arg(land)
                       .arg(water)
                       .arg(path)
                       .arg(north + east)
                       .arg(north)
                       .arg(east)
                       .arg(stray);
    if (stray)
        text += QStringLiteral("\n\nStray markers are water shades that became direction "
                               "markers: was BWater forgotten?");
    // The one wave placed on water, whole: no notes.
    return text + QStringLiteral("\n\nNotes on waves:\n    on land: 0\n    cut at the edge: 0\n"
                                 "    no path: 0\n    against its path: 0");
}

// Land on the left, a 3 x 3 patch in North's marker colour (light water shades as an export
// without BWater sees them) and one East wave of length 2 placed through the windows.
TEST(CheckMap, ShowsTheCountsOfTheMapAnExportWouldWriteAndChangesNothing) {
    Editor e;
    EXPECT_EQ(e.form1->CheckMap1->objectName(), "CheckMap1"); // after Export: see the menu test
    const QString input = e.WriteBmp("shades.bmp", 10, 8, [](int x, int y) -> TColor {
        if (x < 3)
            return clWhite;
        return x >= 5 && x < 8 && y >= 2 && y < 5 ? 0xFF9AA4 : clBlue;
    });
    e.Import(input);
    e.form2->ComboBox1->setCurrentIndex(3); // East
    TypeInto(e.form2->Edit1, "2");
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton); // Add Wave
    e.Click({4, 6});
    ASSERT_TRUE(e.document->WorkBitmap() != nullptr);
    const RasterImage before = *e.document->WorkBitmap();
    const RasterImage* working = e.document->WorkBitmap();
    const QStringList files = Listing(e.folder.path());
    e.boxes.messages.clear();

    e.form1->CheckMap1->trigger();
    e.form1->CheckMap1->trigger();
    EXPECT_EQ(e.boxes.messages, std::vector<QString>(2, Counts(24, 45, 1, 9, 1, 9)));
    EXPECT_TRUE(e.boxes.errors.empty());
    ASSERT_EQ(e.document->WorkBitmap(), working) << "the same working picture";
    EXPECT_EQ(*e.document->WorkBitmap(), before) << "bit for bit";
    EXPECT_EQ(e.document->WorkBitmap()->BitsPerPixel(), 24) << "not reduced for the map";
    EXPECT_EQ(Listing(e.folder.path()), files);
    EXPECT_EQ(e.files.unexpected, 0) << "no dialog";

    // After BWater the patch is water and no marker is stray; an export then writes the map the
    // check described.
    QTest::mouseClick(e.form2->Button1, Qt::LeftButton);
    e.boxes.messages.clear();
    e.form1->CheckMap1->trigger();
    EXPECT_EQ(e.boxes.messages, std::vector<QString>{Counts(24, 54, 1, 0, 1, 0)});
}

TEST(CheckMap, WithoutAWorkingPictureSaysFileIsNotValid) {
    Editor e;
    e.form1->CheckMap1->trigger();
    e.Import(e.WriteBmp("land.bmp", 4, 3, WhiteLand));
    e.Export(e.Path("out.bmp")); // an export ends the working picture
    e.form1->CheckMap1->trigger();
    EXPECT_EQ(e.boxes.messages, std::vector<QString>(2, kNotValid));
    EXPECT_TRUE(e.boxes.errors.empty());
}

} // namespace
} // namespace tidemoor::ui::test
