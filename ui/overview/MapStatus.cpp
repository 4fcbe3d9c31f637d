#include "ui/overview/MapStatus.h"

#include <QCoreApplication>

namespace tidemoor::ui {

QString MapStatusText(std::optional<Point> mapPixel, QSize picture, QSize shown, QSize imported) {
    // Inside a part the spaces are no-break ones: a narrow window wraps the line between the
    // parts, never "%" or "× 4000" onto a line of their own.
    const QString dash = QStringLiteral("\u2013");
    const QString map =
        mapPixel ? QStringLiteral("%1,\u00a0%2").arg(mapPixel->x).arg(mapPixel->y) : dash;
    const QString size =
        picture.isEmpty()
            ? dash
            : QStringLiteral("%1\u00a0\u00d7\u00a0%2").arg(picture.width()).arg(picture.height());
    // Rounded to the nearest whole percent, by the width (the zoom keeps the proportions).
    const QString scale = imported.isEmpty()
                              ? dash
                              : QStringLiteral("%1\u00a0%")
                                    .arg((std::int64_t(shown.width()) * 200 + imported.width()) /
                                         (2 * std::int64_t(imported.width())));
    return QCoreApplication::translate("MapStatus",
                                       "Map:\u00a0%1    Picture:\u00a0%2    Scale:\u00a0%3")
        .arg(map, size, scale);
}

} // namespace tidemoor::ui
