/*
 * Joins one map document to its windows with signal connections and event filters. A window
 * reports what happened, and the handler connected here decides which other window acts on it. The
 * constructor does all of the wiring, partly through WireOverview and WireCleanUp, so everything
 * is connected before Show puts up the two designed windows. The tool windows open later, on
 * request, after PlaceOnFirstOpen has found them a place. ShowMapStatus writes the overview's
 * status line and remembers its pixel, so a zoom can renew the text without a pointer move.
 */
#include "ui/EditorWindows.h"

#include "ui/main/MapView.h"
#include "ui/overview/MapStatus.h"
#include "ui/shell/ToolWindowPlace.h"

#include <QPushButton>

#include <QCloseEvent>

#include <climits>

namespace tidemoor::ui {

// An event filter runs before the window's own close handling, so the journal is removed as the
// close begins. An end without a close event, such as a crash, does not pass through here.
class EditorWindows::JournalOnClose final : public QObject {
public:
    explicit JournalOnClose(document::MapDocument& document) : document_(document) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close)
            document_.RemoveJournal();
        // False lets the event go on to the window, so the close itself proceeds as usual.
        return false;
    }

private:
    document::MapDocument& document_;
};

// Members are made in the order the header declares them: the document first, because the windows
// take a reference to it, and the key filters after the windows. A wave key goes to Form2
// whichever designed window it was pressed in.
EditorWindows::EditorWindows(Shell shell, ViewExtent initialViewSize)
    : GuardedHandlers(shell.boxes), Document(initialViewSize), Form1(Document, shell),
      Form2(Document, shell), Waves(Document, shell.boxes), CleanUp(Document, shell.boxes),
      escape_(Document, shell.boxes),
      waveKeys_(shell.boxes, [this](const WaveKey& key) { Form2.WaveKeyPressed(key); }) {
    // The document is given a pointer to the panel, not ownership. The destructor withdraws it.
    Document.SetWaveSettings(&Form2);
    // The casts give the braced list a single element type; pointers to different window classes
    // would leave the loop nothing to deduce.
    for (QWidget* window : {static_cast<QWidget*>(&Form1), static_cast<QWidget*>(&Form2),
                            static_cast<QWidget*>(&Waves), static_cast<QWidget*>(&Overview),
                            static_cast<QWidget*>(&Shortcuts), static_cast<QWidget*>(&CleanUp)})
        window->installEventFilter(&escape_);
    // The designed windows take the wave keys, and Place Waves' key, which the panel holds too.
    for (QWidget* window : {static_cast<QWidget*>(&Form1), static_cast<QWidget*>(&Form2)})
        window->installEventFilter(&waveKeys_);
    // By default an action's shortcut answers only in windows that hold the action. Sharing the
    // one object, rather than making a second, keeps a single state for both windows.
    Form2.addAction(Form1.PlaceWaves1);
    journalOnClose_ = std::make_unique<JournalOnClose>(Document);
    // On the main window alone: closing a tool window must leave the journal in place.
    Form1.installEventFilter(journalOnClose_.get());
    // The third argument is the context object, here and below the window or widget the handler
    // acts on. Qt drops the connection when that object is destroyed, so no handler runs on a dead
    // window.
    QObject::connect(&Form1, &TForm1::pointerMoved, &Form2,
                     GuardedSlot([this](QPoint client) { Form2.ShowPointer(client); }));
    QObject::connect(&Form1, &TForm1::settingsPanelToggled, &Form2,
                     GuardedSlot([this](bool shown) { Form2.ShowFromMenu(shown); }));
    QObject::connect(&Form1, &TForm1::wavesWindowRequested, &Waves, GuardedSlot([this] {
        // Placing comes before showing, because PlaceOnFirstOpen leaves a visible window alone.
        PlaceOnFirstOpen(Waves, wavesPlaced_);
        Waves.ShowAndRaise();
    }));
    QObject::connect(&Form1, &TForm1::shortcutsWindowRequested, &Shortcuts, GuardedSlot([this] {
        PlaceOnFirstOpen(Shortcuts, shortcutsPlaced_);
        Shortcuts.ShowAndRaise();
    }));
    // The wave selected in the list is brought into sight on the map (the main window marks the
    // document's selected wave itself).
    QObject::connect(&Waves, &WavesWindow::waveSelected, &Form1,
                     GuardedSlot([this](std::optional<Point> marker) {
                         // With no marker there is nothing to bring into sight, and the map stays
                         // where it is.
                         if (marker)
                             Form1.ShowPicturePixel(*marker);
                     }));
    QObject::connect(&Waves, &WavesWindow::waveActivated, &Form1, GuardedSlot([this](Point marker) {
        Form1.ShowPicturePixel(marker);
        Form1.raise();
        Form1.activateWindow();
    }));
    // The zoom keys press the panel's buttons, only when a click could.
    QObject::connect(&Form1, &TForm1::zoomKeyPressed, &Form2, GuardedSlot([this](int step) {
        // Only the sign of the step counts: 1 and 3 both press Button4 once, while zero or less
        // presses Button5.
        QPushButton* button = step > 0 ? Form2.Button4 : Form2.Button5;
        if (button->isEnabled())
            button->click();
    }));
    WireOverview();
    WireCleanUp();
}

void EditorWindows::WireCleanUp() {
    QObject::connect(&Form1, &TForm1::cleanUpWindowRequested, &CleanUp, GuardedSlot([this] {
        PlaceOnFirstOpen(CleanUp, cleanUpPlaced_);
        CleanUp.ShowAndRaise();
    }));
    // The preview over the map while the window is open with Preview ticked, band by band.
    MapView* view = Form1.Image1;
    QObject::connect(&CleanUp, &CleanUpWindow::tintChanged, view,
                     GuardedSlot([this, view] { view->SetTint(CleanUp.Tint()); }));
    const document::CleanPreview* preview = &CleanUp.Preview();
    QObject::connect(
        preview, &document::CleanPreview::rowsReady, view,
        GuardedSlot([view](int top, int bottom) { view->TintRowsChanged(top, bottom); }));
    // A replaced plan can differ in any row. INT_MAX as the bottom covers a picture of any height,
    // so the height need not be known here.
    QObject::connect(preview, &document::CleanPreview::planReplaced, view,
                     GuardedSlot([view] { view->TintRowsChanged(0, INT_MAX); }));
}

void EditorWindows::WireOverview() {
    // Its size; its place is found when it first opens.
    PlaceOnScreen(Overview, QRect(976, 660, 272, 300));
    OverviewArea* area = Overview.Area;
    QObject::connect(&Form1, &TForm1::overviewWindowRequested, &Overview, GuardedSlot([this] {
        PlaceOnFirstOpen(Overview, overviewPlaced_);
        Overview.show();
        Overview.raise();
        Overview.activateWindow();
    }));
    // A new picture makes the old rectangle and pointer pixel meaningless, so all three are
    // renewed together. The picture goes in first, as the rectangle is measured on it.
    QObject::connect(&Document, &document::MapDocument::pictureReplaced, area,
                     GuardedSlot([this, area] {
                         area->SetPicture(Document.ShownPicture());
                         area->SetVisibleRect(Form1.VisiblePictureRect());
                         ShowMapStatus(std::nullopt);
                     }));
    QObject::connect(&Document, &document::MapDocument::pixelsChanged, area,
                     GuardedSlot([area](const QRect& rect) { area->PixelsChanged(rect); }));
    // A zoom changes the scale; the pixel under the pointer is the main window's to tell.
    QObject::connect(&Document, &document::MapDocument::viewSizeChanged, area,
                     GuardedSlot([this] { ShowMapStatus(pointerPixel_); }));
    QObject::connect(&Form1, &TForm1::visibleRectChanged, area, GuardedSlot([this, area] {
        area->SetVisibleRect(Form1.VisiblePictureRect());
    }));
    QObject::connect(area, &OverviewArea::centreRequested, &Form1,
                     GuardedSlot([this](Point pixel) { Form1.CentreOn(pixel); }));
    QObject::connect(area, &OverviewArea::wheelTurned, &Form1,
                     GuardedSlot([this](QPoint angleDelta) { Form1.WheelTurned(angleDelta); }));
    // The pointer may be over the map or over the overview. Both report picture pixels to the same
    // line, and the latest report stands.
    QObject::connect(&Form1, &TForm1::mapPointerMoved, &Overview,
                     GuardedSlot([this](std::optional<Point> pixel) { ShowMapStatus(pixel); }));
    QObject::connect(area, &OverviewArea::pointerMoved, &Overview,
                     GuardedSlot([this](std::optional<Point> pixel) { ShowMapStatus(pixel); }));
    // Gives the status line its text before the first signal arrives.
    ShowMapStatus(std::nullopt);
}

// The flag passed in belongs to the one window being placed. It is set only when a place is really
// sought, so a window found already visible still gets its placing at a later opening. With Waves
// open and Overview asked for, the windows to avoid are Form1, Form2 and Waves. QRect's right edge
// is its last column: a frame 800 wide at x 0 ends at 799, and the added 1 asks for 800.
void EditorWindows::PlaceOnFirstOpen(QWidget& tool, bool& placed) {
    if (placed || tool.isVisible())
        return;
    placed = true;
    // The designed windows stand where they were designed to, shown or not; another tool window
    // counts while it is open.
    std::vector<const QWidget*> others{&Form1, &Form2};
    for (const QWidget* window :
         {static_cast<QWidget*>(&Waves), static_cast<QWidget*>(&Overview),
          static_cast<QWidget*>(&Shortcuts), static_cast<QWidget*>(&CleanUp)})
        if (window != &tool && window->isVisible())
            others.push_back(window);
    // Beside the main window, at its top, where the screen has room.
    PlaceToolWindow(tool, Form1.frameGeometry().topRight() + QPoint(1, 0), others);
}

void EditorWindows::ShowMapStatus(std::optional<Point> pixel) {
    pointerPixel_ = pixel;
    const RasterImage* shown = Document.ShownPicture();
    // Without a picture the size is Qt's invalid QSize, -1 by -1, which can be told apart from a
    // real size.
    const QSize picture = shown ? QSize(shown->Width(), shown->Height()) : QSize();
    const ViewExtent view = Document.ViewSize();
    Overview.SetStatus(MapStatusText(pixel, picture, QSize(view.width, view.height),
                                     QSize(Document.ImportedWidth(), Document.ImportedHeight())));
}

// This body runs before the members are destroyed, and the panel goes before the document. Without
// the reset the document would hold a dangling pointer in between.
EditorWindows::~EditorWindows() {
    Document.SetWaveSettings(nullptr);
}

void EditorWindows::Show() {
    Form1.show();
    Form2.show();
}

} // namespace tidemoor::ui
