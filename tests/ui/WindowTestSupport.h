#pragma once

// Test support for the window tests (not part of the editor): the document and both windows as
// the application makes them, with recorders behind the seams, and the inputs a person gives.

#include "model/core/RasterImage.h"
#include "ui/EditorWindows.h"
#include "ui/shell/Dialogs.h"

#include <QTemporaryDir>

class QComboBox;
class QLineEdit;

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tidemoor::ui::test {

// The message of a command that needs the working picture when there is none.
inline const QString kNotValid = QStringLiteral("File is not valid!");

// Keeps every box the windows show, in order.
class RecordingBoxes final : public MessageBoxes {
public:
    void ShowMessage(const QString& text) override { messages.push_back(text); }
    void ShowErrorBox(const QString& text) override { errors.push_back(text); }
    void ShowAbout(const QString& caption, const QString& text) override {
        abouts.push_back({caption, text});
    }
    // A Restore scripted for a question that does not offer it is taken as Enter: Later.
    RecoveryAnswer AskRecovery(const QString& text, bool canRestore) override {
        if (asking)
            asking();
        questions.push_back(text);
        restoreOffered.push_back(canRestore);
        return answer == RecoveryAnswer::Restore && !canRestore ? RecoveryAnswer::Later : answer;
    }
    std::vector<QString> messages;
    std::vector<QString> errors;
    struct About {
        QString caption, text;
    };
    std::vector<About> abouts;
    std::vector<QString> questions;
    std::vector<bool> restoreOffered; // for each question
    // Called as the start-up question comes, before it is answered.
    std::function<void()> asking;
    // What the start-up question is answered.
    RecoveryAnswer answer = RecoveryAnswer::Later;
};

// Answers each dialog with the next scripted path (nothing = the user cancels). A dialog that
// opens with no answer left counts as a fault of the test.
class ScriptedFiles final : public FileDialogs {
public:
    std::optional<QString> OpenPicturePath() override { return Next(opens); }
    // The save dialog's chosen filter entry comes from saveFormats, the BMP map when it is empty.
    std::optional<SaveChoice> SaveMapPath() override {
        const MapFormat format = saveFormats.empty() ? MapFormat::Bmp : saveFormats.front();
        if (!saveFormats.empty())
            saveFormats.pop_front();
        const std::optional<QString> path = Next(saves);
        return path ? std::optional<SaveChoice>(SaveChoice{*path, format}) : std::nullopt;
    }
    std::deque<std::optional<QString>> opens;
    std::deque<std::optional<QString>> saves;
    std::deque<MapFormat> saveFormats;
    int unexpected = 0;

private:
    std::optional<QString> Next(std::deque<std::optional<QString>>& script) {
        if (script.empty()) {
            ++unexpected;
            return std::nullopt;
        }
        const bool confirmed = script.front().has_value();
        const QString path = confirmed ? *script.front() : QString();
        script.pop_front();
        return confirmed ? std::optional<QString>(path) : std::nullopt;
    }
};

// A 24-bit BMP file's bytes, bottom-up, with colour(x, y) as 0x00BBGGRR.
std::vector<std::uint8_t> Bmp24(int width, int height,
                                const std::function<TColor(int, int)>& colour);
void WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes);
// A picture of land only.
inline TColor WhiteLand(int, int) {
    return clWhite;
}
// Drags a file over the main window and drops it; true when the window took the drag.
bool DropFile(TForm1& form, const QString& path);
// Replaces the box's text by typing, as the user does.
void TypeInto(QLineEdit* edit, const QString& text);
// Chooses the list's item at index by keys, as the user does: up to the first item, then down.
void ChooseByKeys(QComboBox* list, int index);
std::vector<std::uint8_t> ReadFile(const QString& path);

// The document and both windows as the application makes them, shown offscreen, with recorders
// behind the seams.
class Editor {
public:
    explicit Editor(ViewExtent initialViewSize = document::MapDocument::kInitialViewSize);
    ~Editor();

    // Water Image -> Import with the path scripted into the open dialog.
    void Import(const QString& path);
    // Water Image -> Export with the path (or a cancel) scripted into the save dialog.
    void Export(const std::optional<QString>& path);
    // The same with the save dialog's filter entry standing for format.
    void ExportAs(const QString& path, MapFormat format);
    // A press and release on the map view's pixel at, (0, 0) included (QTest would take a null
    // position for the view's centre).
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    // Moves the pointer over the map view's pixel at.
    void MovePointer(QPoint at);
    // Wheel rotation over the client area in Qt's units: +120 is one notch away from the user
    // (up), -120 one towards the user (down).
    void Wheel(int angleDelta);
    // A horizontal wheel turn (tilt wheel, touchpad): +120 is one notch to the left.
    void HorizontalWheel(int angleDelta);
    // A file in the test's own folder.
    QString Path(const QString& name) const { return folder.filePath(name); }
    QString WriteBmp(const QString& name, int width, int height,
                     const std::function<TColor(int, int)>& colour);

    RecordingBoxes boxes;
    ScriptedFiles files;
    QTemporaryDir folder;
    std::unique_ptr<EditorWindows> windows;
    document::MapDocument* document = nullptr;
    TForm1* form1 = nullptr;
    TForm2* form2 = nullptr;
};

} // namespace tidemoor::ui::test
