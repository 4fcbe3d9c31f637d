#pragma once

#include "model/core/Geometry.h"
#include "ui/shell/Dialogs.h"
#include "ui/shell/Guard.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QScrollArea;

namespace tidemoor::document {
class MapDocument;
}

namespace tidemoor::ui {

class MapNote;
class MapView;
class WaveGrip;

// The main window: the map in its scrolling view and the menu. The editing state is the map
// document's; this window shows it and turns the user's commands into the document's operations.
class TForm1 : public QMainWindow, private GuardedHandlers {
    Q_OBJECT

public:
    TForm1(document::MapDocument& document, Shell shell, QWidget* parent = nullptr);
    ~TForm1() override;

    // The map view shows the working picture as it is now (or none when there is none); the view
    // shares its pixels.
    void RefreshView();
    // The import after the file is chosen, shared by the menu command and a dropped file.
    void ImportFile(const QString& path);
    // The same for a file given from outside (a drop, the command line): a failure shows the
    // error box.
    void OpenFile(const QString& path);
    // Scrolls the map so that the view pixels showing this picture pixel are in sight: to the
    // middle of the view (CentreOn) when they are not in sight with room around them.
    void ShowPicturePixel(Point pixel);
    // Scrolls the map so that this picture pixel is in the middle of the view, as far as the
    // scroll range allows.
    void CentreOn(Point pixel);
    // The picture pixels the view shows now (empty without a picture).
    QRect VisiblePictureRect() const;

    // Command handlers, named after their component and event.
    void Import1Click();
    void FormMouseWheelDown();
    void FormMouseWheelUp();
    void Image1MouseDown(Qt::MouseButton button, QPoint position);
    void Close1Click();
    void Export1Click();
    void ExportCopy1Click();
    void ShowSettingsPanel1Click();
    void Image1MouseMove(QPointF globalPosition);
    void RemoveAllWaves1Click();
    void CheckMap1Click();
    void WaveArrows1Click();
    void PlaceWaves1Click();
    void About1Click();

    // Wheel rotation in Qt's units (120 a notch), turned into whole wheel steps: the vertical
    // wheel along the chosen axis, a horizontal wheel (tilt wheel, touchpad) always sideways.
    void WheelTurned(QPoint angleDelta);

    // Components, with the designer's names.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* FIle1 = nullptr;
    QMenu* WaterImage1 = nullptr;
    QAction* Import1 = nullptr;
    QAction* Export1 = nullptr;
    // Export Copy, after Export: the same map written while the working picture stays.
    QAction* ExportCopy1 = nullptr;
    QAction* CheckMap1 = nullptr;
    // Water Image -> Clean Up..., after Check Map: the Clean Up window.
    QAction* CleanUp1 = nullptr;
    MapView* Image1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* ShowSettingsPanel1 = nullptr;
    QAction* RemoveAllWaves1 = nullptr;
    // Edit: Undo and Redo of the picture's edits, their texts naming the step.
    QMenu* EditMenu1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    // Edit -> Place Waves: a placement that stays armed after each wave, checked while on.
    QAction* PlaceWaves1 = nullptr;
    // View: the arrows over the markers, and the list of waves.
    QMenu* ViewMenu1 = nullptr;
    QAction* WaveArrows1 = nullptr;
    QAction* Waves1 = nullptr;
    QAction* Overview1 = nullptr;
    // Help, after View: the About box and the list of keys.
    QMenu* HelpMenu1 = nullptr;
    QAction* About1 = nullptr;
    QAction* KeyboardShortcuts1 = nullptr;
    // Ctrl++ (and Ctrl+=) and Ctrl+-, in no menu: the panel's "+" and "-".
    QAction* ZoomInKey = nullptr;
    QAction* ZoomOutKey = nullptr;
    // The scrollable client area below the menu bar, which holds Image1 at its origin.
    QScrollArea* ClientArea = nullptr;
    // "Wave added" over the map's corner while Place Waves is on, for a moment.
    MapNote* Note = nullptr;

    // Which way the wheel scrolls; a middle press on the map switches it.
    bool WheelHorizontal = false;

    static constexpr int kWheelStep = 25;

signals:
    // The pointer moved over the map: its position in the client area below the menu bar.
    void pointerMoved(QPoint client);
    // File -> Show Settings Panel: whether the panel is wanted now.
    void settingsPanelToggled(bool shown);
    // View -> Waves: the list of waves is wanted in front.
    void wavesWindowRequested();
    // View -> Overview: the overview is wanted in front.
    void overviewWindowRequested();
    // Help -> Keyboard Shortcuts: the list of keys is wanted in front.
    void shortcutsWindowRequested();
    // Water Image -> Clean Up...: the Clean Up window is wanted in front.
    void cleanUpWindowRequested();
    // The picture pixels in view changed: scrolled, resized or zoomed.
    void visibleRectChanged();
    // The pointer is over this picture pixel of the map, or over none.
    void mapPointerMoved(std::optional<Point> pixel);
    // Ctrl++ or Ctrl+- outside a text field: +1 zooms in, -1 out.
    void zoomKeyPressed(int step);

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's parts: the menu with its actions, the scrolling client area with the
    // map view, the commands connected to their handlers, and the document's signals followed.
    void BuildMenu();
    void BuildClientArea();
    void WireCommands();
    void SubscribeToDocument();
    // The view takes the document's size, its scroll positions kept as pixel offsets and the
    // repaint held until it is done.
    void ApplyViewSize(QSize viewSize);
    // Once the window manager's frame is known: the outer size and place as designed.
    void FitFrameToDesign();

    // The save dialog of both exports, then "File is not valid!" when there is no working
    // picture: the path and format to write, or nothing.
    std::optional<SaveChoice> AskMapPath();

    // The picture pixel shown at this point of the client area, or none.
    std::optional<Point> MapPixelAt(QPoint client) const;

    document::MapDocument& document_;
    Shell shell_;
    // A wave picked up and dragged on the map.
    std::unique_ptr<WaveGrip> grip_;
    // Where the pointer is over the map, in client coordinates, while it is there.
    std::optional<QPoint> pointerInClient_;
    int wheelRemainder_ = 0;
    int horizontalRemainder_ = 0;
    bool framePlaced_ = false;
};

} // namespace tidemoor::ui
