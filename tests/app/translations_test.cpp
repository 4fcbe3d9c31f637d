#include "WindowTestSupport.h"

#include "app/QtDialogs.h"
#include "app/Translations.h"
#include "ui/settings/DirectionPicker.h"
#include "ui/shell/Guard.h"
#include "ui/waves/WaveTableModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>

namespace tidemoor::app {
namespace {

struct Entry {
    const char* context;
    const char* source;
    const char* translation;
};

// A translation file for language as lrelease makes it from a .ts holding entries.
void WriteTranslation(const QString& qmPath, const char* language,
                      const std::vector<Entry>& entries) {
    QString ts = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"%1\">\n")
                     .arg(QLatin1String(language));
    for (const Entry& e : entries)
        ts += QStringLiteral("<context><name>%1</name><message><source>%2</source>"
                             "<translation>%3</translation></message></context>\n")
                  .arg(QString::fromUtf8(e.context).toHtmlEscaped(),
                       QString::fromUtf8(e.source).toHtmlEscaped(),
                       QString::fromUtf8(e.translation).toHtmlEscaped());
    ts += QStringLiteral("</TS>\n");
    const QString tsPath = qmPath + QStringLiteral(".ts");
    QFile file(tsPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ts.toUtf8());
    file.close();
    QProcess lrelease;
    lrelease.start(QStringLiteral(TIDEMOOR_LRELEASE),
                   {QStringLiteral("-silent"), tsPath, QStringLiteral("-qm"), qmPath});
    ASSERT_TRUE(lrelease.waitForFinished());
    ASSERT_EQ(lrelease.exitCode(), 0) << lrelease.readAllStandardError().toStdString();
}

// Esperanto stands for any language the editor has no translation for yet.
class LocaleTranslation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ours.isValid() && qts.isValid());
        WriteTranslation(ours.filePath(QStringLiteral("tidemoor_eo.qm")), "eo",
                         {{"tidemoor::ui::TForm1", "&File", "&Dosiero"},
                          {"tidemoor::ui::TForm2", "Wave Settings", "Ondaj agordoj"},
                          {"tidemoor::ui::WavesWindow", "Waves", "Ondoj"},
                          {"QtMessageBoxes", "Later", "Poste"},
                          {"Messages", "Stream read error", "Legeraro"},
                          {"QtFileDialogs", "PNG map (*.png)", "PNG-mapo (*.png)"},
                          {"Directions", "North-East", "Nordoriento"}});
        WriteTranslation(qts.filePath(QStringLiteral("qtbase_eo.qm")), "eo",
                         {{"QPlatformTheme", "OK", "Bone"}});
    }

    // The texts a person sees: the main window's first menu, the settings panel's group and its
    // picker's second direction, the Waves window's caption, an error box's message and the OK
    // button of a box.
    static std::vector<QString> ShownTexts() {
        ui::test::Editor editor;
        const QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok);
        return {editor.form1->findChild<QMenu*>(QStringLiteral("FIle1"))->title(),
                editor.form2->findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->title(),
                editor.form2->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->itemText(1),
                editor.windows->Waves.windowTitle(),
                ui::ErrorBoxText("Stream read error"),
                box.button(QMessageBox::Ok)->text()};
    }

    const std::vector<QString> english{"&File", "Wave Settings",      "North-East",
                                       "Waves", "Stream read error.", "OK"};
    QTemporaryDir ours;
    QTemporaryDir qts;
};

TEST_F(LocaleTranslation, OursForTheLocaleTranslatesTheWindowsAndBringsQtsAlong) {
    const Translations translations(QLocale(QStringLiteral("eo")), ours.path(), qts.path());
    EXPECT_TRUE(translations.HasOurs());
    EXPECT_TRUE(translations.HasQts());
    EXPECT_EQ(ShownTexts(), (std::vector<QString>{"&Dosiero", "Ondaj agordoj", "Nordoriento",
                                                  "Ondoj", "Legeraro.", "Bone"}));
    // The save dialog offers the translated entry, and choosing it still exports the PNG map.
    const auto dialog = MakeSavePictureDialog();
    EXPECT_EQ(dialog->nameFilters().back(), "PNG-mapo (*.png) (*.png)");
    EXPECT_EQ(SaveFormatOf(QStringLiteral("PNG-mapo (*.png)")), MapFormat::Png);
}

TEST_F(LocaleTranslation, WithoutOursEveryTextStaysEnglishEvenTheBoxesOK) {
    struct Case {
        const char* name;
        QLocale locale;
        bool oursInstalled;
    };
    // Ours is taken away in the last case only.
    const Case cases[] = {
        {"another locale", QLocale(QStringLiteral("de_DE")), true},
        {"the English locale", QLocale(QStringLiteral("en_US")), true},
        {"Qt's translation alone", QLocale(QStringLiteral("eo")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.oursInstalled) {
            ASSERT_TRUE(QFile::remove(ours.filePath(QStringLiteral("tidemoor_eo.qm"))));
        }
        const Translations translations(c.locale, ours.path(), qts.path());
        EXPECT_FALSE(translations.HasOurs());
        EXPECT_FALSE(translations.HasQts());
        EXPECT_EQ(ShownTexts(), english);
    }
}

// The template lupdate writes holds every text the windows show, each under the context the
// running editor looks it up in, so each went through tr(): every caption, label, button, menu
// and action of the editor's windows (a label made from a text with %1 matches it), but the main
// window's title, which is a name, and texts without a letter (numbers, "+", "-").
TEST(TranslationTemplate, HoldsEveryTextTheWindowsShow) {
    QFile file(QStringLiteral(TIDEMOOR_TRANSLATION_TEMPLATE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QSet<QString> sources;
    QSet<QString> entries; // context, a line break, source
    QList<QRegularExpression> formats;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            const QString source = xml.readElementText();
            sources.insert(source);
            entries.insert(context + QLatin1Char('\n') + source);
            QString pattern = QRegularExpression::escape(source);
            pattern.replace(QRegularExpression(QStringLiteral("\\\\%\\d")), QStringLiteral(".*"));
            formats << QRegularExpression(QRegularExpression::anchoredPattern(pattern));
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    ui::test::Editor editor;
    QStringList shown;
    for (QWidget* window : QList<QWidget*>{editor.form1, editor.form2, &editor.windows->Waves,
                                           &editor.windows->Overview}) {
        if (window != editor.form1)
            shown << window->windowTitle();
        for (const QLabel* w : window->findChildren<QLabel*>())
            shown << w->text();
        for (const QAbstractButton* w : window->findChildren<QAbstractButton*>())
            shown << w->text();
        for (const QGroupBox* w : window->findChildren<QGroupBox*>())
            shown << w->title();
        for (const QMenu* w : window->findChildren<QMenu*>())
            shown << w->title();
        for (const QAction* w : window->findChildren<QAction*>())
            shown << w->text();
    }
    EXPECT_EQ(editor.form1->windowTitle(), ui::kApplicationTitle);
    EXPECT_TRUE(shown.contains("&File") && shown.contains("Wave Settings") &&
                shown.contains("&Remove"))
        << "the walk reaches every window";
    for (const QString& text : shown) {
        if (!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            continue;
        const bool found = sources.contains(text) ||
                           std::any_of(formats.begin(), formats.end(),
                                       [&](const auto& f) { return f.match(text).hasMatch(); });
        EXPECT_TRUE(found) << text.toStdString();
    }

    // The contexts are those the windows' tr() and the free texts' translate() look in.
    const auto className = [](const QObject& o) {
        return QString::fromLatin1(o.metaObject()->className());
    };
    const QString expected[] = {
        className(*editor.form1) + "\n&File",
        className(*editor.form1) + "\nStray markers: %1\nOther: %2",
        className(*editor.form2) + "\nWave Settings",
        className(editor.windows->Waves) + "\n&Remove",
        QString::fromLatin1(ui::WaveTableModel::staticMetaObject.className()) + "\nplaced",
        QString::fromLatin1(ui::WaveTableModel::staticMetaObject.className()) + "\nDirection",
        "QtMessageBoxes\nRestore",
        "QtFileDialogs\n(%1 x %2)",
        "Recovery\nThe work could not be restored: %1",
        "Messages\nStream read error",
        "Messages\nFile is not valid!",
        QString::fromUtf8("MapStatus\nMap:\u00a0%1    Picture:\u00a0%2    Scale:\u00a0%3"),
    };
    for (const QString& entry : expected)
        EXPECT_TRUE(entries.contains(entry)) << entry.toStdString();
    // Each direction's name, which the model gives.
    for (const WaveDirection& d : kWaveDirections)
        EXPECT_TRUE(entries.contains("Directions\n" + ui::DirectionName(d))) << d.name;
    // Each of the picture dialogs' filter entries.
    for (const QString& filter : {kPictureFilter, kOpenPngFilter, kSavePngMapFilter}) {
        const QStringList parts = filter.split(QLatin1Char('|'));
        for (qsizetype i = 0; i < parts.size(); i += 2)
            EXPECT_TRUE(entries.contains("QtFileDialogs\n" + parts[i])) << parts[i].toStdString();
    }
}

} // namespace
} // namespace tidemoor::app
