#pragma once

// The map the batch tool writes of a picture file with waves drawn on it: what an edit of the
// editor's waves must export the same as.
#include "TempDir.h"

#include "model/core/Geometry.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemoor::testing {

// A wave as the batch tool's step names it.
struct ToolWave {
    int direction;
    int length; // 0: a two-click wave from `at` to `to`
    Point at;
    Point to{};
};

// Runs `tidemoor-map convert input output` with the waves as steps; the map's bytes.
inline std::vector<std::uint8_t> ToolMap(const std::string& input, const std::string& output,
                                         const std::vector<ToolWave>& waves) {
    QStringList arguments{"convert", QString::fromStdString(input), QString::fromStdString(output)};
    for (const ToolWave& w : waves) {
        if (w.length > 0)
            arguments
                << "--wave"
                << QString("%1,%2,%3,%4").arg(w.direction).arg(w.length).arg(w.at.x).arg(w.at.y);
        else
            arguments << "--custom-wave"
                      << QString("%1,%2,%3,%4,%5")
                             .arg(w.direction)
                             .arg(w.at.x)
                             .arg(w.at.y)
                             .arg(w.to.x)
                             .arg(w.to.y);
    }
    QProcess tool;
    tool.start(QStringLiteral(TIDEMOOR_MAP_TOOL), arguments);
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return ReadBytes(output);
}

} // namespace tidemoor::testing
