#pragma once

#include "ui/shell/Dialogs.h"

#include <QSize>
#include <QStringList>

#include <memory>

class QFileDialog;
class QMessageBox;

namespace tidemoor::app {

// The picture dialogs' filter in its designed form: description|patterns pairs, ";"-separated.
inline const QString kPictureFilter = QStringLiteral(
    "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|Icons "
    "(*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");

// The entries that follow the designed ones: PNG pictures in the open dialog, the PNG map in the
// save dialog.
inline const QString kOpenPngFilter = QStringLiteral("PNG (*.png)|*.png");
inline const QString kSavePngMapFilter = QStringLiteral("PNG map (*.png)|*.png");

// The map format of the save dialog's selected filter entry (as selectedNameFilter gives it).
MapFormat SaveFormatOf(const QString& selectedFilter);

// The filter as Qt's name filters. Qt reads the patterns from the last parenthesised group and
// separates them by spaces, so each description gets the patterns appended in that form; with
// QFileDialog::HideNameFilterDetails the dialog then shows the description exactly.
QStringList QtNameFilters(const QString& filter);

// The two picture dialogs, set up but not shown: the open dialog, and the save dialog using the
// name exactly as typed and replacing without a question.
// Both open as large as a picture dialog was last left while the program runs (at first large
// enough for the size column and the places list), with the same preview pane.
std::unique_ptr<QFileDialog> MakeOpenPictureDialog();
std::unique_ptr<QFileDialog> MakeSavePictureDialog();
QSize RememberedDialogSize();
void RememberDialogSize(const QFileDialog& dialog);

// Widens a message box so that its caption shows the whole title.
void FitTitle(QMessageBox& box);

// The information message and the error box as QMessageBox.
class QtMessageBoxes final : public ui::MessageBoxes {
public:
    void ShowMessage(const QString& text) override;
    void ShowErrorBox(const QString& text) override;
    ui::RecoveryAnswer AskRecovery(const QString& text, bool canRestore) override;
    void ShowAbout(const QString& caption, const QString& text) override;
};

class QtFileDialogs final : public ui::FileDialogs {
public:
    std::optional<QString> OpenPicturePath() override;
    std::optional<ui::SaveChoice> SaveMapPath() override;
};

} // namespace tidemoor::app
