#include "ui/shell/Guard.h"

#include "model/core/Exceptions.h"

#include <QCoreApplication>

namespace tidemoor::ui {

namespace {

// The model's messages that never carry a name or a number, so that a translation can give them;
// the error box looks every message up under "Messages" and shows any other as it is.
[[maybe_unused]] const char* const kKnownMessages[] = {
    QT_TRANSLATE_NOOP("Messages", "Stream read error"),
    QT_TRANSLATE_NOOP("Messages", "Stream write error"),
    QT_TRANSLATE_NOOP("Messages", "Bitmap image is not valid"),
    QT_TRANSLATE_NOOP("Messages", "The undo step does not belong to this picture"),
};

} // namespace

QString ErrorBoxText(const std::string& message) {
    const QString shown = QCoreApplication::translate("Messages", message.c_str());
    return QString::fromStdString(WithErrorPeriod(shown.toStdString()));
}

void RunGuarded(MessageBoxes& boxes, const std::function<void()>& handler) {
    // The EAbort clause stands first because the first matching clause wins.
    try {
        handler();
    } catch (const EAbort&) {
        // The silent failure: nothing to show.
    } catch (const Exception& e) {
        boxes.ShowErrorBox(ErrorBoxText(e.Message()));
    } catch (...) {
        boxes.ShowErrorBox(QString());
    }
}

int RunStartup(MessageBoxes& boxes, const std::function<void()>& startup) {
    try {
        startup();
    } catch (const Exception& e) {
        boxes.ShowErrorBox(ErrorBoxText(e.Message()));
    } catch (...) {
        boxes.ShowErrorBox(QString());
    }
    return 0;
}

} // namespace tidemoor::ui
