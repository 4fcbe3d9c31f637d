#pragma once

#include "document/CleanPreview.h"
#include "model/editing/CleanUp.h"
#include "ui/shell/Guard.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace tidemoor::document {
class MapDocument;
}

namespace tidemoor::ui {

// The tool window "Clean Up": the water and land colours with their picks, the tolerance, the
// preview and its counts, Apply (the default button) and the fills. Non-modal: the map takes
// clicks while it is open. The settings are the document's (a pick on the map sets them there);
// they start as those found in the picture each time the window opens and each time a picture
// is imported while it is open. Closing it only hides it, and ends the preview.
class CleanUpWindow : public QDialog, private GuardedHandlers {
    Q_OBJECT

public:
    CleanUpWindow(document::MapDocument& document, MessageBoxes& boxes, QWidget* parent = nullptr);
    ~CleanUpWindow() override;

    // Shows the window, or brings it to the front, with the tolerance taking the keys.
    void ShowAndRaise();
    // Apply: the clean as one step, with the preview's plan when it is decided.
    void ApplyClick();

    // The preview to tint the map with, or none (the preview off, the window closed).
    const document::CleanPreview* Tint() const;
    const document::CleanPreview& Preview() const { return preview_; }

    QLabel* WaterSwatch = nullptr;
    QLabel* LandSwatch = nullptr;
    QPushButton* PickWater = nullptr;
    QPushButton* PickLand = nullptr;
    QSlider* ToleranceSlider = nullptr;
    QSpinBox* ToleranceBox = nullptr;
    QCheckBox* PreviewBox = nullptr;
    QLabel* Counts = nullptr;
    QPushButton* ApplyButton = nullptr;
    QPushButton* FillWater = nullptr;
    QPushButton* FillLand = nullptr;

signals:
    // Tint() changed: another preview to show, or none.
    void tintChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The settings found in the working picture become the document's.
    void TakeFoundSettings();
    // The controls show the document's settings, and the preview follows them.
    void ShowSettings();
    void ShowArmed();
    void ShowCounts();
    void SetTolerance(int tolerance);
    void UpdatePreview();

    document::MapDocument& document_;
    MessageBoxes& boxes_;
    document::CleanPreview preview_;
};

} // namespace tidemoor::ui
