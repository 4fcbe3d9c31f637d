#pragma once

#include "model/map/MapExport.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace tidemoor::ui {

// The application title: the caption of both windows' boxes and of the main window.
inline const QString kApplicationTitle = QStringLiteral("Tidemoor by Quillane");

// The message of a command that needs the working picture when there is none.
inline QString FileIsNotValid() {
    return QCoreApplication::translate("Messages", "File is not valid!");
}

// The answers to the start-up question about died editors' journals.
enum class RecoveryAnswer { Restore, Discard, Later };

// Modal boxes block an offscreen test, so the windows reach them through this interface. The
// application installs QMessageBox-based ones; tests install recorders with scripted answers.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // The information message: the text exactly as given, one OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // The error box: text is already what is displayed (see ErrorBoxText).
    virtual void ShowErrorBox(const QString& text) = 0;
    // The start-up question about the work of editors that died: text lists their journals;
    // "Restore" (the default, taken by Enter) when canRestore, "Discard" and "Later" (then the
    // default).
    virtual RecoveryAnswer AskRecovery(const QString& text, bool canRestore) = 0;
    // Help -> About: the program's own box, with this caption and text and one OK button.
    virtual void ShowAbout(const QString& caption, const QString& text) = 0;
};

// What the save dialog returns for an export: the chosen full path and the map format that the
// chosen filter entry stands for.
struct SaveChoice {
    QString path;
    MapFormat format = MapFormat::Bmp;
};

// The picture open and save dialogs. Each returns the chosen full path, or nothing when the
// user cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QString> OpenPicturePath() = 0;
    // The save dialog of Export: the path with the format of the chosen filter entry, the PNG map
    // only for the "PNG map (*.png)" entry and the BMP map for every other, whatever the name.
    virtual std::optional<SaveChoice> SaveMapPath() = 0;
};

// What the windows need from the application around them.
struct Shell {
    MessageBoxes& boxes;
    FileDialogs& files;
};

} // namespace tidemoor::ui
