/*
 * Builds the About caption and text afresh at each call, from the translations installed at that
 * moment.
 */
#include "ui/help/AboutText.h"

#include "model/codecs/PngLibraries.h"

#include <QCoreApplication>

namespace tidemoor::ui {
namespace {

// The context here must match the one in each QT_TRANSLATE_NOOP, which only marks a text for
// extraction; a text without a translation comes back unchanged.
QString Tr(const char* text) {
    return QCoreApplication::translate("About", text);
}

} // namespace

QString AboutCaption() {
    return Tr(QT_TRANSLATE_NOOP("About", "About Tidemoor"));
}

// One arg call fills %1 to %4 in a single pass, so a percent sign in a version string is never
// taken for a placeholder.
QString AboutText() {
    // The versions are those of the libraries loaded, which a system update can change.
    return Tr(QT_TRANSLATE_NOOP("About", "Tidemoor %1\n"
                                         "A water map editor.\n"
                                         "\n"
                                         "Licence: MIT\n"
                                         "\n"
                                         "Built with:\n"
                                         "Qt %2 (LGPL-3.0)\n"
                                         "libspng %3 (BSD-2-Clause)\n"
                                         "zlib %4 (zlib licence)"))
        .arg(QStringLiteral(TIDEMOOR_VERSION), QString::fromLatin1(qVersion()),
             QString::fromStdString(SpngVersion()), QString::fromStdString(ZlibVersion()));
}

} // namespace tidemoor::ui
