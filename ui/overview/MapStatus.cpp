/*
 * Formats values passed in by the caller, putting a dash wherever one is missing or empty.
 */
#include "ui/overview/MapStatus.h"

namespace tidemoor::ui {

// The scale adds half the divisor before dividing: 2 shown columns of 3 imported give (400 + 3) /
// 6 = 67. The products are 64-bit so that wide pictures do not overflow.
QString MapStatusText(std::optional<Point> mapPixel, QSize picture, QSize shown, QSize imported) {
    const QString dash = QStringLiteral("\u2013");
    const QString map =
        mapPixel ? QStringLiteral("%1, %2").arg(mapPixel->x).arg(mapPixel->y) : dash;
    const QString size =
        picture.isEmpty()
            ? dash
            : QStringLiteral("%1 \u00d7 %2").arg(picture.width()).arg(picture.height());
    // Rounded to the nearest whole percent, by the width (the zoom keeps the proportions).
    const QString scale =
        imported.isEmpty()
            ? dash
            : QStringLiteral("%1 %").arg((std::int64_t(shown.width()) * 200 + imported.width()) /
                                         (2 * std::int64_t(imported.width())));
    return QStringLiteral("Map: %1    Picture: %2    Scale: %3").arg(map, size, scale);
}

} // namespace tidemoor::ui
