#pragma once

#include "ui/shell/Dialogs.h"

#include <functional>
#include <string>
#include <type_traits>

namespace tidemoor::ui {

// The error box's text for an exception message: a "." is added when the message is not empty
// and its last character's code is above that of "." itself.
QString ErrorBoxText(const std::string& message);

// Runs an event handler so that no exception crosses Qt's frames: Exception shows the error
// box, EAbort is dropped silently, anything else shows the error box with an empty text. What
// the handler changed before it threw stays changed.
void RunGuarded(MessageBoxes& boxes, const std::function<void()>& handler);

// The guard of a window's event handlers, with the boxes their errors go to. Each window runs
// every handler it connects through it.
class GuardedHandlers {
public:
    explicit GuardedHandlers(MessageBoxes& boxes) : boxes_(boxes) {}

    // Runs handler through the guard: no exception leaves it.
    void Guarded(const std::function<void()>& handler) const { RunGuarded(boxes_, handler); }
    // A slot for QObject::connect that runs handler through the guard, with the signal's
    // arguments when it takes them and with none when it takes none.
    template <typename Handler> auto GuardedSlot(Handler handler) const {
        return [this, handler](const auto&... arguments) {
            Guarded([&] { Invoke(handler, arguments...); });
        };
    }

private:
    template <typename Handler, typename... Arguments>
    static void Invoke(const Handler& handler, const Arguments&... arguments) {
        if constexpr (std::is_invocable_v<const Handler&, const Arguments&...>)
            handler(arguments...);
        else
            handler();
    }

    MessageBoxes& boxes_;
};

// Runs start-up and the event loop. Any exception (EAbort included) shows the error box; the
// result is 0 on every path, the program's exit status.
int RunStartup(MessageBoxes& boxes, const std::function<void()>& startup);

} // namespace tidemoor::ui
