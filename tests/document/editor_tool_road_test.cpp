// The editor's edits and the batch tool's steps go one road: the same steps on the same picture
// export the same map, byte for byte, also where an indexed picture has to become 24-bit.
#include "BmpBuilder.h"
#include "DrawnScan.h"
#include "FakeSettings.h"
#include "TempDir.h"

#include "document/MapDocument.h"
#include "model/core/Progress.h"
#include "model/editing/CleanUp.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tidemoor::document {
namespace {

using testing::Bytes;

// One step, as both take it.
struct Step {
    enum Kind { Quick, Custom, Erase, BlueWater, Remove, Clean, CleanWith, Fill } kind;
    int direction = 0;
    int length = 1;
    Point at{};               // the marker, or where a fill starts
    Point to{};               // a custom wave's second point
    CleanSettings settings{}; // CleanWith's
    CleanKind fill = CleanKind::Water;
    // A fill's; without it, the one the clean would find on the picture as it is.
    std::optional<int> tolerance;
};

QString Hex(TColor c) {
    return QString::asprintf("%02x%02x%02x", RedOf(c), GreenOf(c), BlueOf(c));
}

QStringList ToolArguments(const Step& s) {
    const auto point = [](Point p) { return QString("%1,%2").arg(p.x).arg(p.y); };
    switch (s.kind) {
    case Step::Quick:
        return {"--wave", QString("%1,%2,%3").arg(s.direction).arg(s.length).arg(point(s.at))};
    case Step::Custom:
        return {"--custom-wave",
                QString("%1,%2,%3").arg(s.direction).arg(point(s.at), point(s.to))};
    case Step::Erase:
        return {"--erase-last"};
    case Step::BlueWater:
        return {"--blue-water"};
    case Step::Remove:
        return {"--remove-wave", point(s.at)};
    case Step::Clean:
        return {"--clean"};
    case Step::CleanWith:
        return {"--clean-with", QString("%1,%2,%3")
                                    .arg(Hex(s.settings.water), Hex(s.settings.land))
                                    .arg(s.settings.tolerance)};
    case Step::Fill: {
        QString fill =
            QString("%1,%2").arg(s.fill == CleanKind::Water ? "water" : "land", point(s.at));
        if (s.tolerance)
            fill += QString(",%1").arg(*s.tolerance);
        return {"--fill", fill};
    }
    }
    return {};
}

void Edit(MapDocument& d, FakeSettings& settings, const Step& s) {
    settings.direction = s.direction;
    settings.length = s.length;
    switch (s.kind) {
    case Step::Quick:
        d.ArmAddWave();
        ASSERT_EQ(d.ClickOnMap(s.at), ClickOutcome::WaveCompleted);
        return;
    case Step::Custom:
        d.SetCustomMode(true);
        d.ArmAddWave();
        ASSERT_EQ(d.ClickOnMap(s.at), ClickOutcome::FirstPointTaken);
        ASSERT_EQ(d.ClickOnMap(s.to), ClickOutcome::WaveCompleted);
        d.SetCustomMode(false);
        return;
    case Step::Erase:
        ASSERT_EQ(d.EraseLastWave(), MapDocument::EraseOutcome::Erased);
        return;
    case Step::BlueWater: {
        NoProgress quiet;
        ASSERT_TRUE(d.BlueWater(quiet));
        return;
    }
    case Step::Remove:
        ASSERT_EQ(d.RemoveWaves(std::vector<Point>{s.at}), 1u);
        return;
    case Step::Clean:
        // What the Clean Up window starts with on the picture as it is.
        ASSERT_TRUE(d.CleanUp(AutoCleanSettings(*d.WorkBitmap())));
        return;
    case Step::CleanWith:
        ASSERT_TRUE(d.CleanUp(s.settings));
        return;
    case Step::Fill: {
        const int tolerance =
            s.tolerance ? *s.tolerance : AutoCleanSettings(*d.WorkBitmap()).tolerance;
        ASSERT_TRUE(d.Fill(s.at, s.fill, tolerance));
        return;
    }
    }
}

// A 40 x 30 8-bit picture: land on the left, a bluish shade on the right, and a found East wave
// (marker and six pixels of path red) on row 10 when the table holds red and the markers.
Bytes Picture8(const std::vector<TColor>& table, bool withFoundWave) {
    std::vector<Bytes> rows;
    for (int stored = 0; stored < 30; ++stored) {
        const int y = 29 - stored;
        Bytes row;
        for (int x = 0; x < 40; ++x)
            row.push_back(x < 20 ? 0 : 1);
        if (withFoundWave && y == 10) {
            row[5] = 5; // East's marker in the table below
            for (int x = 6; x < 12; ++x)
                row[std::size_t(x)] = 2;
        }
        rows.push_back(row);
    }
    return testing::Bmp(
        {.header = testing::InfoHeader(
             {.width = 40, .height = 30, .bits = 8, .clrUsed = std::uint32_t(table.size())}),
         .table = testing::Table(table),
         .pixels = testing::Rows(rows, 40)});
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The steps in the editor, exported, and the same steps of the batch tool on the same file.
void ExpectTheSameMap(const Bytes& picture, const std::vector<Step>& steps) {
    testing::TempDir dir;
    const std::string input = dir.File("picture.bmp");
    testing::WriteBytes(input, picture);

    MapDocument d;
    FakeSettings settings;
    d.SetWaveSettings(&settings);
    d.Import(input);
    for (const Step& s : steps)
        Edit(d, settings, s);
    ASSERT_TRUE(d.Export(dir.File("editor.bmp")));

    QStringList arguments{"convert", QString::fromStdString(input),
                          QString::fromStdString(dir.File("tool.bmp"))};
    for (const Step& s : steps)
        arguments << ToolArguments(s);
    QProcess tool;
    tool.start(QStringLiteral(TIDEMOOR_MAP_TOOL), arguments);
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const std::string editor = ReadAll(dir.File("editor.bmp"));
    ASSERT_GT(editor.size(), 1078u);
    EXPECT_TRUE(editor == ReadAll(dir.File("tool.bmp")));
}

TEST(EditorAndTool, TheSameStepsExportTheSameMap) {
    constexpr TColor kShade = 0x904020;
    // The table holds red and East's marker but not water blue: the waves keep the picture
    // indexed, and the first edit that paints water blue makes it 24-bit.
    const std::vector<TColor> withRed{clWhite, kShade, clRed, 0xFF9AA4, clAqua, 0x1C7700};
    struct Case {
        const char* name;
        Bytes picture;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"without the editor's colours: the first wave makes it 24-bit",
         Picture8({clWhite, kShade}, false),
         {{Step::Quick, 4, 6, {25, 3}},
          {Step::Custom, 3, 1, {2, 20}, {15, 26}},
          {Step::Erase},
          {Step::BlueWater},
          {Step::Quick, 6, 12, {30, 20}}}},
        {"with red but no water blue: the found wave's removal makes it 24-bit",
         Picture8(withRed, true),
         {{Step::Quick, 3, 8, {22, 4}},
          {Step::Custom, 4, 1, {10, 15}, {10, 25}},
          {Step::Remove, 0, 1, {5, 10}},
          {Step::Quick, 0, 5, {30, 28}}}},
        {"with red but no water blue: Delete Last Wave makes it 24-bit",
         Picture8(withRed, true),
         {{Step::Quick, 3, 8, {22, 4}}, {Step::Erase}, {Step::BlueWater}}},
        {"24-bit",
         testing::Bmp({.header = testing::InfoHeader({.width = 8, .height = 6, .bits = 24}),
                       .pixels = Bytes(8 * 6 * 3, 0xC0)}),
         {{Step::BlueWater}, {Step::Quick, 2, 4, {1, 1}}, {Step::Custom, 6, 1, {7, 5}, {0, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectTheSameMap(c.picture, c.steps);
    }
}

// The Clean Up window's Apply as it opens, its Apply with settings of the user's, and its fills,
// against --clean, --clean-with and --fill: also on a scan, and on a picture the clean makes
// 24-bit.
TEST(EditorAndTool, CleansAndFillsExportTheSameMap) {
    const testing::ScanLayout layout;
    const Bytes scan = testing::Bmp24Of(testing::DrawnScan(layout));
    const Point lake{layout.lakeX + 2, layout.lakeY + 2};
    struct Case {
        const char* name;
        Bytes picture;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a scan cleaned with the settings found in it", scan, {{Step::Clean}}},
        {"a wave, then the clean keeps it", scan, {{Step::Quick, 3, 6, {40, 30}}, {Step::Clean}}},
        {"a clean with the settings given",
         scan,
         {{.kind = Step::CleanWith, .settings = {0xBE643C, 0xF0F4F6, 30}}}},
        {"the lake filled, then the land, each tolerance given",
         scan,
         {{.kind = Step::Fill, .at = lake, .tolerance = 40},
          {.kind = Step::Fill, .at = {50, 2}, .fill = CleanKind::Land, .tolerance = 25}}},
        {"a fill with the clean's tolerance, then the clean",
         scan,
         {{.kind = Step::Fill, .at = lake}, {Step::Clean}}},
        {"an 8-bit picture without water blue",
         Picture8({clWhite, 0x904020}, false),
         {{Step::Clean}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectTheSameMap(c.picture, c.steps);
    }
}

} // namespace
} // namespace tidemoor::document
