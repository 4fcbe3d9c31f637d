#pragma once

#include "document/MapDocument.h"
#include "ui/DisarmOnEscape.h"
#include "ui/cleanup/CleanUpWindow.h"
#include "ui/help/ShortcutsWindow.h"
#include "ui/main/Unit1.h"
#include "ui/overview/OverviewWindow.h"
#include "ui/settings/Unit2.h"
#include "ui/settings/WaveKeys.h"
#include "ui/shell/Dialogs.h"
#include "ui/shell/Guard.h"
#include "ui/waves/WavesWindow.h"

#include <memory>

namespace tidemoor::ui {

// The map document and the windows on it, wired together in this one place for the application
// and the tests alike. No window knows another: what passes between them (the pointer readout,
// File -> Show Settings Panel, View -> Waves and Overview, the selected wave shown on the map,
// the zoom keys) is connected here, each through the guard.
class EditorWindows : private GuardedHandlers {
public:
    explicit EditorWindows(Shell shell,
                           ViewExtent initialViewSize = document::MapDocument::kInitialViewSize);
    ~EditorWindows();
    EditorWindows(const EditorWindows&) = delete;
    EditorWindows& operator=(const EditorWindows&) = delete;

    // The main window first, so the panel, shown second, starts in front of it.
    void Show();

    // Declared in the order of making: the windows go before the document they work on.
    document::MapDocument Document;
    TForm1 Form1;
    TForm2 Form2;
    // The list of waves, hidden until View -> Waves.
    WavesWindow Waves;
    // The whole map with the view's place on it, hidden until View -> Overview.
    OverviewWindow Overview;
    // Every key of the windows, hidden until Help -> Keyboard Shortcuts.
    ShortcutsWindow Shortcuts;
    // The clean of a scan with its preview over the map, hidden until Water Image -> Clean Up.
    CleanUpWindow CleanUp;

private:
    // The overview's status line for the pointer over this picture pixel, or over none.
    void ShowMapStatus(std::optional<Point> pixel);
    // The pixel the status line names now.
    std::optional<Point> pointerPixel_;
    void WireOverview();
    void WireCleanUp();
    // The first time a tool window opens, it is put where it covers neither designed window nor
    // the other tool window, or at least no title bar; later it opens where it was left.
    void PlaceOnFirstOpen(QWidget& tool, bool& placed);
    bool wavesPlaced_ = false;
    bool overviewPlaced_ = false;
    bool shortcutsPlaced_ = false;
    bool cleanUpPlaced_ = false;

    // Esc in either window, when nothing there takes it.
    DisarmOnEscape escape_;
    // The direction and length keys in either designed window, when nothing there takes them.
    WaveKeys waveKeys_;
    // A close of the main window (File -> Close, the close box, the desktop's keystroke) loses
    // the unexported edits, so the recovery journal goes with it.
    class JournalOnClose;
    std::unique_ptr<JournalOnClose> journalOnClose_;
};

} // namespace tidemoor::ui
