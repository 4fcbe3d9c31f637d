// The typical run through the windows, end to end: import, BWater, Add Wave and a press, export.
// Short enough to run under valgrind's memcheck as well.
#include "WindowTestSupport.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tidemoor::ui::test {
namespace {

// Land on the left, bluish water (not yet pure blue) on the right.
TColor Coast(int x, int) {
    return x < 20 ? clWhite : TColor(0x804020);
}

TEST(TypicalRoad, ImportBlueWaterWaveExportWritesTheMap) {
    Editor e;
    e.Import(e.WriteBmp("coast.bmp", 60, 40, Coast));
    QTest::mouseClick(e.form2->Button1, Qt::LeftButton);
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    e.Click({30, 10}); // North, length 1: the marker pixel alone
    const QString map = e.Path("map.bmp");
    e.Export(map);

    EXPECT_EQ(e.boxes.errors, std::vector<QString>{});
    EXPECT_EQ(e.boxes.messages,
              (std::vector<QString>{"BWater: Process Completed Successfully!", "Wave added!"}));
    EXPECT_FALSE(e.document->WorkBitmap() != nullptr) << "the export releases the working picture";

    const std::vector<std::uint8_t> file = ReadFile(map);
    ASSERT_EQ(file.size(), 1078u + 60u * 40u);
    // Rows bottom-up, 60 bytes each: land 0, water 1, the North marker 7.
    auto index = [&](int x, int y) {
        return file[1078 + std::size_t(39 - y) * 60 + std::size_t(x)];
    };
    EXPECT_EQ(index(0, 0), 0);
    EXPECT_EQ(index(19, 39), 0);
    EXPECT_EQ(index(20, 0), 1);
    EXPECT_EQ(index(59, 39), 1);
    EXPECT_EQ(index(30, 10), 7);
    EXPECT_EQ(index(30, 9), 1);
}

} // namespace
} // namespace tidemoor::ui::test
