/*
 * Loads and installs two translators in order, the second only after the first succeeded.
 */
#include "app/Translations.h"

#include <QCoreApplication>

namespace tidemoor::app {

Translations::Translations(const QLocale& locale, const QString& ourFolder,
                           const QString& qtFolder) {
    const QString separator = QStringLiteral("_");
    hasOurs_ = ours_.load(locale, QStringLiteral("tidemoor"), separator, ourFolder) &&
               QCoreApplication::installTranslator(&ours_);
    if (!hasOurs_)
        return;
    // Qt asks the translator installed last first, so its own texts are looked up here before the
    // editor's.
    hasQts_ = qts_.load(locale, QStringLiteral("qtbase"), separator, qtFolder) &&
              QCoreApplication::installTranslator(&qts_);
}

QString InstalledTranslationsFolder() {
    // A program in /usr/bin gives /usr/bin/../share/tidemoor/translations.
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../share/tidemoor/translations");
}

} // namespace tidemoor::app
