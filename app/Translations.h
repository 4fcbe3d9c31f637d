#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace tidemoor::app {

// The editor's translation for a locale and, only together with it, Qt's own: Qt's alone would
// turn the boxes' buttons into another language while every other text stays English. Both are
// installed in the application while this lives.
class Translations {
public:
    // Looks for tidemoor_<language>.qm in ourFolder and qtbase_<language>.qm in qtFolder, for
    // each of the locale's UI languages in turn.
    Translations(const QLocale& locale, const QString& ourFolder, const QString& qtFolder);
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    bool HasOurs() const { return hasOurs_; }
    bool HasQts() const { return hasQts_; }

private:
    QTranslator ours_;
    QTranslator qts_;
    bool hasOurs_ = false;
    bool hasQts_ = false;
};

// Where the installed editor keeps its translations: share/tidemoor/translations beside the
// folder of the program.
QString InstalledTranslationsFolder();

} // namespace tidemoor::app
