#pragma once

#include "document/WaveSettings.h"
#include "ui/settings/ArmButton.h"
#include "ui/settings/DirectionPicker.h"
#include "ui/settings/WaveKeys.h"
#include "ui/shell/Dialogs.h"
#include "ui/shell/Guard.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tidemoor::document {
class MapDocument;
}

namespace tidemoor::ui {

class PictureBox;
class Shape;
class UpDown;

// The settings panel: direction and length of the next wave, Add Wave, Custom, BWater with its
// progress, the pointer readout, the zoom buttons and the colour legend. It keeps no editing
// state of its own: its commands work on the map document, which reads the direction and length
// from it at each click.
class TForm2 : public QWidget, public document::WaveSettings, private GuardedHandlers {
    Q_OBJECT

public:
    TForm2(document::MapDocument& document, Shell shell, QWidget* parent = nullptr);

    // The picker's selected item, 0..7, or -1 when its text names no item.
    int DirectionIndex() const override;
    // The length of a one-click wave: the spinner's position.
    int WaveLength() override;

    // Binds the spinner to Edit1 (done by every import).
    void LinkWaveLength();
    // Loads the named picture into the preview; a missing name fails before the preview changes.
    void ShowPreview(const QString& name);

    // The zoom level in Label11, with "-" and "Add Wave" enabled as the level allows.
    void ShowZoomLevel(int level);
    // Shrinks the panel to end at the right and bottom edges of its screen's work area when it
    // reaches past them. It is never made larger.
    void FitIntoWorkArea();
    // The pointer's position over the map, in the main window's client coordinates.
    void ShowPointer(QPoint client);
    // File -> Show Settings Panel: shown in front, or hidden.
    void ShowFromMenu(bool shown);
    // A direction or length key: the picker takes the direction as a choice from its list (the
    // preview follows), the spinner's arrows are pressed.
    void WaveKeyPressed(const WaveKey& key);

    // Command handlers, named after their component and event.
    void ComboBox1Change();
    void Button4Click();
    void Button5Click();
    void Button2Click();
    void CheckBox1Click();
    void Button1Click();

    // Components, with the designer's names.
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label9 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QLabel* Label2 = nullptr;
    PictureBox* Image2 = nullptr;
    DirectionPicker* ComboBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    ArmButton* Button2 = nullptr;
    QLabel* Label3 = nullptr;
    UpDown* UpDown1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label5 = nullptr;
    Shape* Shape1 = nullptr;
    Shape* Shape2 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;

private:
    // The constructor's parts: the components placed as designed, the commands connected to
    // their handlers, and the document's signals followed.
    void BuildComponents();
    void WireCommands();
    void SubscribeToDocument();
    document::MapDocument& document_;
    Shell shell_;
};

} // namespace tidemoor::ui
