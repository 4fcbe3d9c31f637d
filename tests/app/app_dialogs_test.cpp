/*
 * Builds the real picture dialogs and message boxes and reads back from their widgets what a
 * person would see. The dialog tests check options, name filters and a preview pane, which PaneFor
 * drives by emitting the dialog's own signal. The recovery and About tests call functions that
 * block until their box closes, so they queue a zero timer first and do their reading and key
 * press from inside the box's event loop. Dialog size is shared state: what RememberDialogSize
 * takes from one dialog is the starting size of the ones made after it.
 */
#include "WindowTestSupport.h"

#include "BmpBuilder.h"
#include "PngBuilder.h"
#include "TempDir.h"

#include "app/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tidemoor::app {
namespace {

TEST(PictureDialogs, OfferTheDesignedFilterWithTheFirstEntrySelected) {
    // Each entry ends in two bracketed groups. Qt matches files by the last one, with patterns
    // parted by spaces; the group before it, with semicolons, is part of the description.
    const QStringList expected{"All (*.bmp;*.ico;*.emf;*.wmf) (*.bmp *.ico *.emf *.wmf)",
                               "Bitmaps (*.bmp) (*.bmp)", "Icons (*.ico) (*.ico)",
                               "Enhanced Metafiles (*.emf) (*.emf)", "Metafiles (*.wmf) (*.wmf)"};
    EXPECT_EQ(QtNameFilters(kPictureFilter), expected);
    // The designed entries first and unchanged, then the PNG entry of each dialog.
    for (const auto& dialog : {MakeOpenPictureDialog(), MakeSavePictureDialog()}) {
        const bool open = dialog->acceptMode() == QFileDialog::AcceptOpen;
        EXPECT_EQ(dialog->nameFilters(),
                  expected + QStringList{open ? "PNG (*.png) (*.png)" : "PNG map (*.png) (*.png)"});
        // Only the descriptions show, exactly as designed.
        EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
        // With the details hidden Qt drops the last group from the entry it reports, so this is
        // shorter than the first string in expected.
        EXPECT_EQ(dialog->selectedNameFilter(), "All (*.bmp;*.ico;*.emf;*.wmf)");
    }
}

// Only the save dialog's PNG map entry stands for the PNG map; the designed entries, whatever
// their patterns, for the BMP map.
TEST(PictureDialogs, TheSaveDialogsEntryGivesTheMapFormat) {
    // The format is decided from the text selectedNameFilter returns, which lacks the final
    // pattern group, so the test goes through a real dialog instead of passing the full entries.
    const auto save = MakeSavePictureDialog();
    const QStringList entries = save->nameFilters();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].toStdString());
        save->selectNameFilter(entries[i]);
        EXPECT_EQ(SaveFormatOf(save->selectedNameFilter()),
                  i + 1 == entries.size() ? MapFormat::Png : MapFormat::Bmp);
    }
    // The open dialog's PNG entry has the same pattern but not the word "map", so a match on *.png
    // alone would fail here.
    EXPECT_EQ(SaveFormatOf(QStringLiteral("PNG (*.png)")), MapFormat::Bmp);
}

TEST(PictureDialogs, BothHaveAPreviewAndSaveTakesTheNameAsTypedWithoutAsking) {
    const auto open = MakeOpenPictureDialog();
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_NE(open->findChild<QWidget*>("PicturePreview"), nullptr);

    const auto save = MakeSavePictureDialog();
    EXPECT_NE(save->findChild<QWidget*>("PicturePreview"), nullptr);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    // With no default suffix Qt adds nothing to a typed name, so "map" stays "map".
    EXPECT_TRUE(save->defaultSuffix().isEmpty());
    EXPECT_TRUE(save->testOption(QFileDialog::DontConfirmOverwrite));
}

// The pane's two labels after the dialog's current file became path: the size text, and the
// thumbnail's size (empty when it shows no picture).
std::pair<QString, QSize> PaneFor(QFileDialog& dialog, const std::string& path) {
    // The pane is read straight after the signal, so it has to be updated before emit returns.
    emit dialog.currentChanged(QString::fromStdString(path));
    QString text;
    QSize picture;
    for (const QLabel* label :
         dialog.findChild<QWidget*>("PicturePreview")->findChildren<QLabel*>()) {
        // The labels are told apart by what they hold, not by name. A pane that shows nothing
        // leaves both results at their defaults.
        if (!label->text().isEmpty())
            text = label->text();
        if (!label->pixmap().isNull())
            picture = label->pixmap().size();
    }
    return {text, picture};
}

TEST(PictureDialogs, PreviewShowsTheSizeAndAThumbnailOrNothingForARejectedFile) {
    using namespace tidemoor::testing;
    TempDir dir;
    // 400 x 100 at 24 bits, black.
    WriteBytes(dir.File("wide.bmp"),
               Bmp({.header = InfoHeader({.width = 400, .height = 100, .bits = 24}),
                    .pixels = Bytes(1200 * 100, 0)}));
    // Four rows of 12 bytes make the 48. The file is well formed until its first signature byte is
    // overwritten, so that byte alone causes the rejection.
    Bytes notBmp =
        Bmp({.header = InfoHeader({.width = 4, .height = 4, .bits = 24}), .pixels = Bytes(48, 0)});
    notBmp[0] = 'X';
    WriteBytes(dir.File("rejected.bmp"), notBmp);
    WriteBytes(dir.File("empty.bmp"), {});
    // 300 x 150 interlaced RGB, named as no picture is: read by its signature.
    const PngLayout layout{.width = 300, .height = 150, .interlaced = true};
    WriteBytes(dir.File("wide.dat"),
               EncodePng(layout, PngImage(layout, [](std::uint32_t x, std::uint32_t, int) {
                             // Columns run to 299, so the mask keeps each sample within 8 bits:
                             // column 256 starts again at 0.
                             return x & 0xFF;
                         })));
    // The first half still holds the signature and the header with the size, so this checks that a
    // picture failing later on shows no size either.
    Bytes cutPng = ReadBytes(dir.File("wide.dat"));
    cutPng.resize(cutPng.size() / 2);
    WriteBytes(dir.File("cut.png"), cutPng);

    // The save dialog has the same pane: choosing a map to replace shows what it holds.
    for (const auto& dialog : {MakeOpenPictureDialog(), MakeSavePictureDialog()}) {
        // One dialog takes all six files in turn, so an empty result after a good file also proves
        // that the earlier text and thumbnail were cleared.
        SCOPED_TRACE(dialog->acceptMode() == QFileDialog::AcceptOpen ? "open" : "save");
        // The thumbnail keeps the proportions at 160 wide: 400 x 100 shrinks by 0.4 to 160 x 40,
        // and 300 x 150 below becomes 160 x 80.
        EXPECT_EQ(PaneFor(*dialog, dir.File("wide.bmp")),
                  std::make_pair(QStringLiteral("(400 x 100)"), QSize(160, 40)));
        EXPECT_EQ(PaneFor(*dialog, dir.File("rejected.bmp")), std::make_pair(QString(), QSize()));
        // An empty file differs from a rejected or missing one: it has a size text, but no
        // thumbnail.
        EXPECT_EQ(PaneFor(*dialog, dir.File("empty.bmp")),
                  std::make_pair(QStringLiteral("(0 x 0)"), QSize()));
        EXPECT_EQ(PaneFor(*dialog, dir.File("missing.bmp")), std::make_pair(QString(), QSize()));
        EXPECT_EQ(PaneFor(*dialog, dir.File("wide.dat")),
                  std::make_pair(QStringLiteral("(300 x 150)"), QSize(160, 80)));
        EXPECT_EQ(PaneFor(*dialog, dir.File("cut.png")), std::make_pair(QString(), QSize()));
    }
}

TEST(PictureDialogs, OpenLargeAndAsLargeAsTheLastOneWasLeft) {
    const auto first = MakeOpenPictureDialog();
    EXPECT_GE(first->width(), 900);
    EXPECT_GE(first->height(), 560);
    first->resize(1010, 700);
    // Taken from an open dialog, the size must come back in both kinds.
    RememberDialogSize(*first);
    EXPECT_EQ(MakeSavePictureDialog()->size(), QSize(1010, 700));
    EXPECT_EQ(MakeOpenPictureDialog()->size(), QSize(1010, 700));
}

// The start-up question as the user meets it: its buttons, and Enter on it.
TEST(MessageBoxes, TheRecoveryQuestionOffersRestoreOnlyWhenThereIsOneToRestore) {
    for (const bool canRestore : {true, false}) {
        SCOPED_TRACE(canRestore ? "with a journal to restore" : "with none");
        QStringList buttons;
        // Queued before AskRecovery because that call blocks; the timer fires once the box's own
        // event loop runs.
        QTimer::singleShot(0, [&buttons] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            for (const QAbstractButton* button : box->buttons())
                buttons << button->text();
            // Enter presses the default button, so the answer checked below tells which one that
            // is.
            QTest::keyClick(box, Qt::Key_Return);
        });
        QtMessageBoxes boxes;
        const ui::RecoveryAnswer answer = boxes.AskRecovery("Journals", canRestore);
        // Button order depends on the platform's style, so the texts are compared alphabetically.
        buttons.sort();
        const QStringList offered = canRestore ? QStringList{"Discard", "Later", "Restore"}
                                               : QStringList{"Discard", "Later"};
        EXPECT_EQ(buttons, offered);
        // With nothing to restore Enter gives Later, not Discard, so a hasty key press keeps the
        // journals.
        EXPECT_EQ(answer, canRestore ? ui::RecoveryAnswer::Restore : ui::RecoveryAnswer::Later);
    }
}

// Help -> About as the user meets it: its caption, its text as given, one OK that Enter and Esc
// both press.
TEST(MessageBoxes, TheAboutBoxShowsItsTextWithOneOkThatEnterAndEscPress) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Esc");
        QString caption, text;
        QStringList buttons;
        bool closed = false;
        // Starts at a value other than the expected one, so a callback that finds no box cannot
        // pass the format check.
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            caption = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            for (const QAbstractButton* button : box->buttons())
                buttons << button->text();
            QTest::keyClick(box, key);
            // Read inside the callback, while the box still exists: ShowAbout cannot return until
            // this lambda has.
            closed = !box->isVisible();
        });
        QtMessageBoxes boxes;
        boxes.ShowAbout("About Tidemoor", "Tidemoor 1.2.3\n<b>MIT</b>");
        EXPECT_EQ(caption, "About Tidemoor");
        EXPECT_EQ(text, "Tidemoor 1.2.3\n<b>MIT</b>");
        EXPECT_EQ(format, Qt::PlainText) << "the text shows as written, marks and all";
        EXPECT_EQ(buttons, QStringList{"OK"});
        EXPECT_TRUE(closed);
    }
}

TEST(MessageBoxes, AreWideEnoughForTheWholeTitle) {
    QMessageBox box(QMessageBox::NoIcon, ui::kApplicationTitle, "OK?", QMessageBox::Ok);
    const int title = box.fontMetrics().horizontalAdvance(ui::kApplicationTitle);
    // Without this the final check could pass even if FitTitle did nothing.
    ASSERT_LT(box.sizeHint().width(), title + 160) << "a short text makes a narrow box";
    FitTitle(box);
    // The box is not shown here, so its layout's minimum is checked instead of a width on screen.
    EXPECT_GE(box.layout()->minimumSize().width(), title + 160);
}

} // namespace
} // namespace tidemoor::app
