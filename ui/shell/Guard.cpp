/*
 * Turns exceptions into error boxes at two boundaries, one for single event handlers and one for
 * start-up, which differ in that only the first keeps EAbort silent.
 */
#include "ui/shell/Guard.h"

#include "model/core/Exceptions.h"

namespace tidemoor::ui {

QString ErrorBoxText(const std::string& message) {
    return QString::fromStdString(WithErrorPeriod(message));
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
