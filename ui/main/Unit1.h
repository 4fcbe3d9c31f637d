#pragma once

#include "model/RasterImage.h"
#include "model/WavePlacement.h"
#include "ui/shell/Dialogs.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QScrollArea;

namespace tidemoor::ui {

class MapView;
class TForm2;

// The main window: the map in its scrolling view, the menu, and the editing state that the
// settings panel and the commands work on.
class TForm1 : public QMainWindow {
public:
    explicit TForm1(Shell shell, QWidget* parent = nullptr);
    ~TForm1() override;

    // The settings panel is made after this window; until then the commands use the panel's
    // start values (direction North, length 1).
    void SetSettingsPanel(TForm2* panel) { settings_ = panel; }
    TForm2* SettingsPanel() const { return settings_; }

    // Gives the map view a fresh copy of WorkBitmap (or no picture when there is none).
    void RefreshView();
    // The import after the file is chosen, shared by the menu command and a dropped file.
    void ImportFile(const QString& path);

    // Command handlers, named after their component and event.
    void Import1Click();
    void FormMouseWheelDown();
    void FormMouseWheelUp();
    void Image1MouseDown(Qt::MouseButton button, QPoint position);
    void Close1Click();
    void Export1Click();
    void ShowSettingsPanel1Click();
    void Image1MouseMove(QPointF globalPosition);
    void RemoveAllWaves1Click();

    // Zoom steps of the settings panel's "+" and "-": the view grows or shrinks by a tenth of
    // its current size; the last step out restores the imported size and takes the working
    // picture back from the view.
    void ZoomIn();
    void ZoomOut();
    // The picture pixel under a press on the view: the identity while the view has the
    // picture's size, scaled (rounded down) while it is zoomed.
    Point ViewToPicture(QPoint position) const;

    // Runs a handler through the guard: no exception leaves it.
    void Guarded(const std::function<void()>& handler);
    Shell& Services() { return shell_; }

    // Wheel rotation in Qt's units (120 a notch), turned into whole wheel steps.
    void WheelTurned(int angleDelta);

    // Components, with the designer's names.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* FIle1 = nullptr;
    QMenu* WaterImage1 = nullptr;
    QAction* Import1 = nullptr;
    QAction* Export1 = nullptr;
    MapView* Image1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* ShowSettingsPanel1 = nullptr;
    QAction* RemoveAllWaves1 = nullptr;
    // The scrollable client area below the menu bar, which holds Image1 at its origin.
    QScrollArea* ClientArea = nullptr;

    // Editing state.
    bool WheelHorizontal = false;
    std::int32_t ImportedWidth = 0;
    std::int32_t ImportedHeight = 0;
    std::int32_t ZoomLevel = 0;
    PlacementState Placement;
    std::optional<RasterImage> WorkBitmap;

    static constexpr int kWheelStep = 25;
    // The largest side Qt gives a widget; a zoom-in past it does nothing.
    static constexpr std::int32_t kMaxViewSide = 16777215;

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What both zoom steps do around the new view size: panel fitted to the screen, scroll
    // positions kept as pixel offsets, repaint held until the step is done.
    void ApplyZoomStep(QSize viewSize);

    Shell shell_;
    TForm2* settings_ = nullptr;
    int wheelRemainder_ = 0;
    bool framePlaced_ = false;
};

} // namespace tidemoor::ui
