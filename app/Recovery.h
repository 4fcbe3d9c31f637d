#pragma once

#include "ui/EditorWindows.h"
#include "ui/shell/Dialogs.h"

#include <functional>

namespace tidemoor::app {

// Whether the environment leaves recovery on (TIDEMOOR_RECOVERY=off turns it off).
bool RecoveryWanted();

// The start-up side of recovery, run inside the event loop once the windows are shown. The
// recovery folder's died journals are found and checked by a thread of their own while the
// windows paint and take input; when that is done and editors that died left journals with work
// in them, one question lists them: Restore brings back the newest whose base picture is sound
// (and is offered only when there is one), Discard removes them all, Later keeps them for the
// next start. Then the editor journals its own work (a journal it restored, else a new one), and
// done is called with whether a journal was restored. A recovery folder that is not one to use,
// or a journal that cannot be kept, shows one error box, "Recovery is off: ...", and the editor
// goes on without. The search ends with the document: a close meanwhile waits for one read at
// most. done runs on the GUI thread, at once when recovery is off.
void StartRecovery(ui::EditorWindows& windows, ui::MessageBoxes& boxes,
                   std::function<void(bool restored)> done);

} // namespace tidemoor::app
