#include "ui/settings/Unit2.h"

#include "document/MapDocument.h"
#include "model/core/Progress.h"
#include "model/editing/WaveDirection.h"
#include "resources/Resources.h"
#include "ui/settings/ArmButton.h"
#include "ui/settings/DirectionPicker.h"
#include "ui/settings/PictureBox.h"
#include "ui/settings/UpDown.h"
#include "ui/shell/Guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <string_view>

namespace tidemoor::ui {
namespace {

constexpr QPoint kPosition(143, 113);
constexpr QSize kClientSize(179, 559);
constexpr int kMinimumLength = 1;
constexpr int kMaximumLength = 500;

// The pass reports to the panel's bar. A maximum of 0 (an empty picture) would turn Qt's bar
// into a busy indicator, so the bar's range never drops below one column.
class ProgressBarProgress final : public Progress {
public:
    explicit ProgressBarProgress(QProgressBar& bar) : bar_(bar) {}
    void SetMaximum(int maximum) override { bar_.setRange(0, std::max(maximum, 1)); }
    void SetPosition(int position) override { bar_.setValue(position); }

private:
    QProgressBar& bar_;
};

template <typename W> W* Place(W* widget, const char* name, int left, int top, int w, int h) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, w, h);
    return widget;
}

// Labels size themselves to their text from their top-left corner.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

// The group box starts at the panel's left edge: its title is drawn a few pixels in, so that it
// does not touch the edge (the box's own geometry stays as designed).
class TitleInsetStyle final : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control == CC_GroupBox && (sub == SC_GroupBoxLabel || sub == SC_GroupBoxCheckBox))
            rect.translate(kTitleInset, 0);
        return rect;
    }

private:
    static constexpr int kTitleInset = 6;
};

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QFont PanelFont() {
    // The designed face where it exists, else Carlito (the editor's package depends on it): at
    // 11 pixels every caption fits the box designed for it, "Custom" beside its indicator too,
    // where the wider faces (DejaVu Sans, which every Debian has) would clip them.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Carlito"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

} // namespace

TForm2::TForm2(document::MapDocument& document, Shell shell, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), GuardedHandlers(shell.boxes),
      document_(document), shell_(shell) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(tr("Settings"));
    setFont(PanelFont());
    // Closing the panel hides it; only the main window ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    BuildComponents();
    WireCommands();
    SubscribeToDocument();

    setFixedSize(kClientSize);
    move(kPosition);
}

void TForm2::BuildComponents() {
    GroupBox1 = Place(new QGroupBox(tr("Wave Settings"), this), "GroupBox1", 0, 4, 185, 557);
    auto* titleStyle = new TitleInsetStyle;
    titleStyle->setParent(GroupBox1);
    GroupBox1->setStyle(titleStyle);
    QWidget* g = GroupBox1;

    Label1 = MakeLabel(g, "Label1", tr("Progress:"), 16, 32);
    ProgressBar1 = Place(new QProgressBar(g), "ProgressBar1", 16, 48, 150, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Label8 = MakeLabel(g, "Label8", tr("X: 0"), 120, 80);
    Label4 = MakeLabel(g, "Label4", tr("Blue Water:"), 16, 88);
    Label9 = MakeLabel(g, "Label9", tr("Y: 0"), 120, 96);
    Button1 = Place(new QPushButton(tr("BWater"), g), "Button1", 16, 104, 75, 25);
    Label10 = MakeLabel(g, "Label10", tr("Zoom:"), 120, 120);
    Label11 = MakeLabel(g, "Label11", QStringLiteral("0"), 152, 120);
    // "Zoom:" must end before the level's number: where the face is wider than the designed
    // one, the label's letters get smaller rather than the label moving.
    for (QFont small = Label10->font(); Label10->geometry().right() + 1 >= Label11->x();) {
        if (small.pixelSize() > 7)
            small.setPixelSize(small.pixelSize() - 1);
        else if (small.pixelSize() < 0 && small.pointSizeF() > 5)
            small.setPointSizeF(small.pointSizeF() - 0.5);
        else
            break;
        Label10->setFont(small);
        Label10->adjustSize();
    }
    Button4 = Place(new QPushButton(QStringLiteral("+"), g), "Button4", 112, 136, 25, 25);
    Button5 = Place(new QPushButton(QStringLiteral("-"), g), "Button5", 136, 136, 25, 25);
    Button5->setEnabled(false);
    Label2 = MakeLabel(g, "Label2", tr("Waves Direction:"), 16, 152);
    Image2 = Place(new PictureBox(g), "Image2", 40, 176, 105, 105);
    ComboBox1 = Place(new DirectionPicker(*this, g), "ComboBox1", 24, 288, 145, 21);
    CheckBox1 = Place(new QCheckBox(tr("Custom"), g), "CheckBox1", 24, 320, 57, 17);
    Button2 = Place(new ArmButton(tr("Add Wave"), g), "Button2", 88, 320, 75, 25);
    Label3 = MakeLabel(g, "Label3", tr("Waves Length:"), 16, 360);
    UpDown1 = Place(new UpDown(kMinimumLength, kMaximumLength, kMinimumLength, *this, g), "UpDown1",
                    144, 376, 17, 25);
    Edit1 = Place(new QLineEdit(g), "Edit1", 16, 384, 121, 21);
    Label5 = MakeLabel(g, "Label5", tr("Info:"), 16, 424);
    Shape1 = Place(new Shape(QColor(255, 0, 0), g), "Shape1", 24, 448, 41, 25);
    Shape2 = Place(new Shape(QColor(0, 0, 255), g), "Shape2", 96, 448, 41, 25);
    Label6 = MakeLabel(g, "Label6", tr("Wave Path"), 16, 480);
    Label7 = MakeLabel(g, "Label7", tr("Water Color"), 88, 480);

    // Keyboard focus order; labels, the bar, the pictures and the spinner take none.
    setTabOrder(Button1, ComboBox1);
    setTabOrder(ComboBox1, Edit1);
    setTabOrder(Edit1, Button2);
    setTabOrder(Button2, Button4);
    setTabOrder(Button4, Button5);
    setTabOrder(Button5, CheckBox1);
    UpDown1->setFocusPolicy(Qt::NoFocus);

    // Selected at creation without running ComboBox1Change: the preview starts empty.
    ComboBox1->setCurrentIndex(0);
}

void TForm2::WireCommands() {
    // A choice from the list and every edit of the text both count as a change of the picker.
    connect(ComboBox1, &QComboBox::activated, this, GuardedSlot([this] { ComboBox1Change(); }));
    connect(ComboBox1, &DirectionPicker::edited, this, GuardedSlot([this] { ComboBox1Change(); }));
    connect(Button2, &QPushButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
    connect(CheckBox1, &QCheckBox::toggled, this, GuardedSlot([this] { CheckBox1Click(); }));
    connect(Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
    connect(Button4, &QPushButton::clicked, this, GuardedSlot([this] { Button4Click(); }));
    connect(Button5, &QPushButton::clicked, this, GuardedSlot([this] { Button5Click(); }));
}

void TForm2::SubscribeToDocument() {
    using document::MapDocument;
    connect(&document_, &MapDocument::zoomChanged, this, [this](int level) {
        Guarded([&] {
            ShowZoomLevel(level);
            FitIntoWorkArea();
        });
    });
    // Add Wave looks pressed while a placement is armed; it stays a plain button.
    connect(&document_, &MapDocument::placementChanged, this,
            GuardedSlot([this] { Button2->SetArmed(document_.Placement().AddWaveArmed); }));
    connect(&document_, &MapDocument::imported, this, [this] {
        Guarded([this] {
            LinkWaveLength();
            ShowPreview(Latin1(kWaveDirections[0].arrowPicture));
        });
    });
}

int TForm2::DirectionIndex() const {
    // Exactly an item's text selects that item; any other text selects none.
    return ComboBox1->findText(ComboBox1->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

int TForm2::WaveLength() {
    return UpDown1->Position();
}

void TForm2::LinkWaveLength() {
    UpDown1->Associate(Edit1);
}

void TForm2::ShowPreview(const QString& name) {
    RasterImage picture;
    LoadResourcePicture(name.toStdString(), picture);
    Image2->SetPicture(std::move(picture));
}

void TForm2::ComboBox1Change() {
    // A text that names no direction asks for the picture before the first arrow, which does not
    // exist: the error box says so.
    const WaveDirection* direction = FindWaveDirection(DirectionIndex());
    ShowPreview(direction != nullptr ? Latin1(direction->arrowPicture) : QStringLiteral("ID_BMP0"));
}

void TForm2::WaveKeyPressed(const WaveKey& key) {
    if (key.direction < 0) {
        UpDown1->Step(key.lengthSteps);
        return;
    }
    // Qt gives the text the item's name even when the item was selected already, as after an
    // edit that left a text naming none.
    ComboBox1->setCurrentIndex(key.direction);
    ComboBox1Change();
}

void TForm2::Button2Click() {
    document_.ArmAddWave();
}

void TForm2::CheckBox1Click() {
    document_.SetCustomMode(CheckBox1->isChecked());
}

void TForm2::Button4Click() {
    document_.ZoomIn();
}

void TForm2::Button5Click() {
    document_.ZoomOut();
}

void TForm2::ShowZoomLevel(int level) {
    Label11->setText(QString::number(level));
    Label11->adjustSize();
    // Zooming out is possible only above level 0; waves are placed only at the imported size.
    Button5->setEnabled(level > 0);
    Button2->setEnabled(level <= 0);
}

void TForm2::FitIntoWorkArea() {
    const QScreen* panelScreen = screen();
    if (panelScreen == nullptr)
        return;
    const QRect work = panelScreen->availableGeometry();
    const QRect outer = frameGeometry();
    const int limitW = work.x() + work.width() - outer.x();
    const int limitH = work.y() + work.height() - outer.y();
    // A panel that starts beyond the work area has no size that would end inside it.
    QSize client = size();
    if (limitW > 0 && outer.width() >= limitW)
        client.setWidth(limitW - (outer.width() - client.width()));
    if (limitH > 0 && outer.height() >= limitH)
        client.setHeight(limitH - (outer.height() - client.height()));
    if (client != size())
        setFixedSize(client.expandedTo(QSize(1, 1)));
}

void TForm2::Button1Click() {
    ProgressBarProgress progress(*ProgressBar1);
    if (!document_.BlueWater(progress)) {
        shell_.boxes.ShowMessage(FileIsNotValid());
        return;
    }
    shell_.boxes.ShowMessage(tr("BWater: Process Completed Successfully!"));
}

void TForm2::ShowPointer(QPoint client) {
    Label8->setText(tr("X: %1").arg(client.x()));
    Label9->setText(tr("Y: %1").arg(client.y()));
    Label8->adjustSize();
    Label9->adjustSize();
}

void TForm2::ShowFromMenu(bool shown) {
    if (shown) {
        show();
        raise();
        activateWindow();
    } else {
        hide();
    }
}

} // namespace tidemoor::ui
