/*
 * Lets the user choose two colours and a tolerance for cleaning the picture, shows what the clean
 * would count, and applies it. The settings and the armed tool live in the document: controls
 * write them there, and the document's change signals bring them back to the controls, so a pick
 * on the map and a move of the slider are shown by the same path. UpdatePreview matches the
 * preview to the window's visibility and the current settings. Apply passes on the preview's plan
 * for those settings.
 */
#include "ui/cleanup/CleanUpWindow.h"

#include "document/MapDocument.h"
#include "ui/shell/Dialogs.h"
#include "ui/view/DisplayImage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tidemoor::ui {
namespace {

// The same name serves as style and tooltip: pure red gives #ff0000 in both. An alpha value is
// ignored by fromRgb, so the swatch is opaque.
void ShowSwatch(QLabel& swatch, TColor colour) {
    const QColor shown = QColor::fromRgb(ToQRgb(colour));
    swatch.setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid black;").arg(shown.name()));
    swatch.setToolTip(shown.name());
}

QPushButton* ToolButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCheckable(true);
    // Enter is Apply's wherever the focus is.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The controls get their ranges and first states before anything is connected, so setting them up
// triggers no handler. The three Show calls at the end then fill them from the document.
CleanUpWindow::CleanUpWindow(document::MapDocument& document, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::Tool), GuardedHandlers(boxes), document_(document),
      boxes_(boxes), preview_(document) {
    setObjectName(QStringLiteral("CleanUpWindow"));
    setWindowTitle(tr("Clean Up"));
    setModal(false);
    // Closing it hides it; only the main window ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    WaterSwatch = new QLabel(this);
    LandSwatch = new QLabel(this);
    for (QLabel* swatch : {WaterSwatch, LandSwatch})
        swatch->setFixedSize(48, 20);
    PickWater = ToolButton(tr("Pick Wat&er"), this);
    PickWater->setObjectName(QStringLiteral("PickWater"));
    PickLand = ToolButton(tr("Pick La&nd"), this);
    PickLand->setObjectName(QStringLiteral("PickLand"));
    ToleranceSlider = new QSlider(Qt::Horizontal, this);
    ToleranceSlider->setObjectName(QStringLiteral("ToleranceSlider"));
    ToleranceBox = new QSpinBox(this);
    ToleranceBox->setObjectName(QStringLiteral("ToleranceBox"));
    // One range for both controls, so neither clamps a value that the other can show.
    ToleranceSlider->setRange(0, kMaxCleanTolerance);
    ToleranceBox->setRange(0, kMaxCleanTolerance);
    ToleranceSlider->setPageStep(10);
    auto* toleranceLabel = new QLabel(tr("&Tolerance:"), this);
    toleranceLabel->setBuddy(ToleranceSlider);
    PreviewBox = new QCheckBox(tr("&Preview"), this);
    PreviewBox->setObjectName(QStringLiteral("PreviewBox"));
    PreviewBox->setChecked(true);
    Counts = new QLabel(this);
    Counts->setObjectName(QStringLiteral("Counts"));
    ApplyButton = new QPushButton(tr("&Apply"), this);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    ApplyButton->setDefault(true);
    FillWater = ToolButton(tr("Fill &Water"), this);
    FillWater->setObjectName(QStringLiteral("FillWater"));
    FillLand = ToolButton(tr("Fill &Land"), this);
    FillLand->setObjectName(QStringLiteral("FillLand"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Water:"), this), 0, 0);
    grid->addWidget(WaterSwatch, 0, 1);
    grid->addWidget(PickWater, 0, 2);
    grid->addWidget(new QLabel(tr("Land:"), this), 1, 0);
    grid->addWidget(LandSwatch, 1, 1);
    grid->addWidget(PickLand, 1, 2);
    grid->addWidget(toleranceLabel, 2, 0);
    grid->addWidget(ToleranceSlider, 2, 1);
    grid->addWidget(ToleranceBox, 2, 2);
    auto* fills = new QHBoxLayout;
    fills->addWidget(FillWater);
    fills->addWidget(FillLand);
    fills->addStretch();
    fills->addWidget(ApplyButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(PreviewBox);
    layout->addWidget(Counts);
    layout->addLayout(fills);
    setTabOrder(ToleranceSlider, ToleranceBox);
    // As small as its controls, with room for the counts of a big map: it stands beside the map.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The window's size follows its layout, so a label that grew with its digits would resize the
    // window as counts change. The width is measured on long numbers written with the locale's own
    // separators.
    Counts->setMinimumWidth(
        fontMetrics().horizontalAdvance(tr("Land: %1   Water: %2   Waves kept: %3")
                                            .arg(QLocale().toString(268435456))
                                            .arg(QLocale().toString(268435456))
                                            .arg(QLocale().toString(1000000))));
    ToleranceSlider->setMinimumWidth(160);

    using document::MapTool;
    const std::pair<QPushButton*, MapTool> tools[] = {{PickWater, MapTool::PickWater},
                                                      {PickLand, MapTool::PickLand},
                                                      {FillWater, MapTool::FillWater},
                                                      {FillLand, MapTool::FillLand}};
    // The handler listens to clicked, not toggled, because ShowArmed's setChecked emits toggled
    // and would otherwise arm tools by itself. The button has already flipped when clicked
    // arrives, so down is its new state. The tool is captured by an initialiser, which copies it
    // for use after the loop.
    for (const auto& [button, tool] : tools)
        connect(button, &QPushButton::clicked, this, GuardedSlot([this, tool = tool](bool down) {
                    document_.SetTool(down ? tool : MapTool::None);
                    // The button shows what the document armed, whatever the click did.
                    ShowArmed();
                }));
    connect(ToleranceSlider, &QSlider::valueChanged, this,
            GuardedSlot([this](int value) { SetTolerance(value); }));
    connect(ToleranceBox, &QSpinBox::valueChanged, this,
            GuardedSlot([this](int value) { SetTolerance(value); }));
    // The tick changes only what the map shows; the plan and its counts carry on.
    connect(PreviewBox, &QCheckBox::toggled, this, GuardedSlot([this] { emit tintChanged(); }));
    connect(ApplyButton, &QPushButton::clicked, this, GuardedSlot([this] { ApplyClick(); }));
    connect(&document_, &document::MapDocument::toolChanged, this,
            GuardedSlot([this] { ShowArmed(); }));
    connect(&document_, &document::MapDocument::cleanSettingsChanged, this,
            GuardedSlot([this] { ShowSettings(); }));
    // A hidden window ignores an import, as opening it works out the settings anyway.
    connect(&document_, &document::MapDocument::imported, this, GuardedSlot([this] {
        if (isVisible())
            TakeFoundSettings();
    }));
    connect(&preview_, &document::CleanPreview::finished, this,
            GuardedSlot([this] { ShowCounts(); }));
    connect(&preview_, &document::CleanPreview::planReplaced, this,
            GuardedSlot([this] { ShowCounts(); }));
    // The window is still hidden here, so the UpdatePreview inside ShowSettings starts no plan.
    ShowSettings();
    ShowArmed();
    ShowCounts();
    // Its size is known before it is first placed.
    adjustSize();
}

CleanUpWindow::~CleanUpWindow() = default;

// On a window already open, show sends no new show event, so the user's settings are not replaced
// by found ones; the window just comes forward with the slider focused.
void CleanUpWindow::ShowAndRaise() {
    show();
    raise();
    activateWindow();
    ToleranceSlider->setFocus(Qt::ActiveWindowFocusReason);
}

void CleanUpWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. That is no new opening, and the user's settings must survive it.
    if (event->spontaneous())
        return;
    Guarded([this] {
        // The found settings come first, so the plan is not started on old ones. If their change
        // signal has already started it, UpdatePreview sees an active preview with equal settings
        // and does not start it again. If nothing changed, this call starts it.
        TakeFoundSettings();
        UpdatePreview();
    });
    ToleranceSlider->setFocus(Qt::ActiveWindowFocusReason);
}

void CleanUpWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Minimising keeps the preview and any armed tool, since the window still counts as visible to
    // Qt.
    if (event->spontaneous())
        return;
    Guarded([this] {
        // Its picks and fills belong to the window: none stays armed behind it. Place Waves is the
        // main window's and stays on.
        if (document::TakesMapPress(document_.ActiveTool()))
            document_.SetTool(document::MapTool::None);
        // By now isVisible is false, so this stops the preview and has the map drop its tint.
        UpdatePreview();
    });
}

// Overwrites colours and tolerance alike, so it runs only on opening and on an import while open.
// Without a picture the settings stay as they are.
void CleanUpWindow::TakeFoundSettings() {
    if (const RasterImage* picture = document_.WorkBitmap())
        document_.SetCleanUpSettings(AutoCleanSettings(*picture));
}

// Changes a copy of the whole settings, so the chosen colours are kept.
void CleanUpWindow::SetTolerance(int tolerance) {
    CleanSettings settings = document_.CleanUpSettings();
    settings.tolerance = tolerance;
    document_.SetCleanUpSettings(settings);
}

void CleanUpWindow::ShowSettings() {
    const CleanSettings& settings = document_.CleanUpSettings();
    ShowSwatch(*WaterSwatch, settings.water);
    ShowSwatch(*LandSwatch, settings.land);
    {
        // Without the blockers, setting a control would call SetTolerance again from inside the
        // update. When the slider goes from 10 to 20, the document takes 20 and the box follows
        // silently. The block ends before UpdatePreview, so the controls signal again from there
        // on.
        const QSignalBlocker slider(ToleranceSlider), box(ToleranceBox);
        ToleranceSlider->setValue(settings.tolerance);
        ToleranceBox->setValue(settings.tolerance);
    }
    UpdatePreview();
}

// Each button is compared with the one active tool, so at most one is down. Clicking Pick Land
// while Pick Water is armed releases the first button here, and a tool from elsewhere releases all
// four.
void CleanUpWindow::ShowArmed() {
    using document::MapTool;
    const MapTool armed = document_.ActiveTool();
    PickWater->setChecked(armed == MapTool::PickWater);
    PickLand->setChecked(armed == MapTool::PickLand);
    FillWater->setChecked(armed == MapTool::FillWater);
    FillLand->setChecked(armed == MapTool::FillLand);
}

// Without counts the label says Counting while an active preview has a picture to work on, and is
// blank otherwise, so an empty document never seems to be busy.
void CleanUpWindow::ShowCounts() {
    const std::optional<CleanCounts> counts = preview_.Counts();
    if (!counts) {
        Counts->setText(preview_.Active() && document_.WorkBitmap() ? tr("Counting...")
                                                                    : QString());
        return;
    }
    const QLocale locale;
    // The casts settle on one toString overload whatever integer types the counts have.
    Counts->setText(tr("Land: %1   Water: %2   Waves kept: %3")
                        .arg(locale.toString(qulonglong(counts->land)),
                             locale.toString(qulonglong(counts->water)),
                             locale.toString(qulonglong(counts->waves))));
}

void CleanUpWindow::UpdatePreview() {
    const bool wanted = isVisible();
    // Read before Start or Stop can change it, since the comparison at the end needs the earlier
    // state.
    const bool was = preview_.Active();
    // The plan is decided while the window is open, for its counts and for Apply, whether or not
    // the map shows it.
    if (wanted && (!was || preview_.Settings() != document_.CleanUpSettings()))
        preview_.Start(document_.CleanUpSettings());
    else if (!wanted && was)
        preview_.Stop();
    ShowCounts();
    // Only a start or stop changes whether there is a preview to show. Opening emits this; a new
    // tolerance while open restarts the plan without it, and the map hears of that from the
    // preview's own signals.
    if (wanted != was)
        emit tintChanged();
}

// The pointer is to a member, so it is valid only as long as this window. The map has to ask again
// after tintChanged, which follows both the tick and the preview's start and stop.
const document::CleanPreview* CleanUpWindow::Tint() const {
    return isVisible() && PreviewBox->isChecked() && preview_.Active() ? &preview_ : nullptr;
}

// The settings are copied and the plan is held by a shared pointer, so both last through the clean
// even if it makes the preview let go of its plan. An empty pointer is passed on as null. When the
// document returns false, the user gets a message.
void CleanUpWindow::ApplyClick() {
    const CleanSettings settings = document_.CleanUpSettings();
    const std::shared_ptr<const CleanPlan> plan = preview_.ReadyPlan(settings);
    if (!document_.CleanUp(settings, plan.get()))
        boxes_.ShowMessage(FileIsNotValid());
}

} // namespace tidemoor::ui
