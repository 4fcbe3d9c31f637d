#include "ui/main/Unit1.h"

#include "document/ExportCopy.h"
#include "document/MapDocument.h"
#include "ui/help/AboutText.h"
#include "ui/main/MapNote.h"
#include "ui/main/MapView.h"
#include "ui/main/SelectedWaveKeys.h"
#include "ui/main/WaveGrip.h"
#include "ui/settings/DirectionPicker.h"
#include "ui/shell/Guard.h"
#include "ui/shell/KeyTable.h"
#include "ui/waves/WaveNoteTexts.h"

#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>

#include <utility>
#include <vector>

namespace tidemoor::ui {
namespace {

constexpr QRect kOuterGeometry(376, 198, 590, 444);
constexpr int kArrowStep = 8;

// Check Map's message: the map's pixels by kind, the markers by direction.
QString MapCountsText(const MapCounts& c) {
    QString text = TForm1::tr("Land: %1\nWater: %2\nWave path: %3\nMarkers: %4\n")
                       .arg(c.land)
                       .arg(c.water)
                       .arg(c.path)
                       .arg(Total(c.markers));
    for (const WaveDirection& d : kWaveDirections)
        text += QStringLiteral("    %1: %2\n")
                    .arg(DirectionName(d))
                    .arg(c.markers[std::size_t(d.index)]);
    text += TForm1::tr("Stray markers: %1\nOther: %2").arg(Total(c.stray)).arg(c.other);
    if (Total(c.stray))
        text += TForm1::tr("\n\nStray markers are water shades that became direction "
                           "markers: was BWater forgotten?");
    return text;
}

// The client area hands wheel turns to the window instead of scrolling by its own rule.
class ClientScrollArea : public QScrollArea {
public:
    ClientScrollArea(TForm1& form, QWidget* parent) : QScrollArea(parent), form_(form) {}

protected:
    void wheelEvent(QWheelEvent* event) override {
        form_.WheelTurned(event->angleDelta());
        event->accept();
    }
    // With the focus on the map: the arrow keys scroll a wheel step, Page Up and Down a page,
    // Home and End to the top-left and bottom-right corners.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
            QScrollArea::keyPressEvent(event);
            return;
        }
        QScrollBar* across = horizontalScrollBar();
        QScrollBar* down = verticalScrollBar();
        switch (event->key()) {
        case Qt::Key_Left:
            across->setValue(across->value() - TForm1::kWheelStep);
            break;
        case Qt::Key_Right:
            across->setValue(across->value() + TForm1::kWheelStep);
            break;
        case Qt::Key_Up:
            down->setValue(down->value() - TForm1::kWheelStep);
            break;
        case Qt::Key_Down:
            down->setValue(down->value() + TForm1::kWheelStep);
            break;
        case Qt::Key_PageUp:
            down->setValue(down->value() - down->pageStep());
            break;
        case Qt::Key_PageDown:
            down->setValue(down->value() + down->pageStep());
            break;
        case Qt::Key_Home:
            across->setValue(across->minimum());
            down->setValue(down->minimum());
            break;
        case Qt::Key_End:
            across->setValue(across->maximum());
            down->setValue(down->maximum());
            break;
        default:
            QScrollArea::keyPressEvent(event);
            return;
        }
        event->accept();
    }

private:
    TForm1& form_;
};

// A text field: a line edit (the length), a spin box, an editable combo box (the picker, which
// takes keys as itself, its line edit behind it), or a part of one, such as its open list.
bool InTextField(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(w) != nullptr)
            return true;
        if (const auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->isEditable())
            return true;
    }
    return false;
}

// A text field with the focus keeps the keys of these actions: it claims them before Qt looks for
// a shortcut, as Qt's line edits claim undo and redo themselves, and gets the key instead. The
// actions chosen from a menu still run.
class KeptByTextFields final : public QObject {
public:
    KeptByTextFields(std::vector<const QAction*> actions, QObject* parent)
        : QObject(parent), actions_(std::move(actions)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType() ||
            !InTextField(static_cast<QWidget*>(watched)) || !Kept(*static_cast<QKeyEvent*>(event)))
            return false;
        event->accept();
        return true;
    }

private:
    bool Kept(const QKeyEvent& key) const {
        // Ctrl++ comes with Shift on most layouts, where "+" is a shifted key.
        const QKeySequence pressed(key.keyCombination());
        const QKeySequence unshifted(
            QKeyCombination(key.modifiers() & ~Qt::ShiftModifier, Qt::Key(key.key())));
        for (const QAction* action : actions_)
            for (const QKeySequence& shortcut : action->shortcuts())
                if (shortcut == pressed || shortcut == unshifted)
                    return true;
        return false;
    }

    std::vector<const QAction*> actions_;
};

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The one local file a drag carries, or an empty string.
QString DroppedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

TForm1::TForm1(document::MapDocument& document, Shell shell, QWidget* parent)
    : QMainWindow(parent), GuardedHandlers(shell.boxes), document_(document), shell_(shell) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kApplicationTitle);
    setAcceptDrops(true);

    BuildMenu();
    BuildClientArea();
    WireCommands();
    SubscribeToDocument();

    // Qt paints every window through an off-screen buffer already: scrolling does not flicker.
    // The designed place and size are the outer ones, frame and menu bar included; the frame is
    // taken off once it is known (showEvent).
    resize(kOuterGeometry.size());
    move(kOuterGeometry.topLeft());
}

void TForm1::BuildMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    FIle1 = MainMenu1->addMenu(tr("&File"));
    FIle1->setObjectName(QStringLiteral("FIle1"));
    ShowSettingsPanel1 = FIle1->addAction(tr("&Show Settings Panel"));
    ShowSettingsPanel1->setObjectName(QStringLiteral("ShowSettingsPanel1"));
    ShowSettingsPanel1->setCheckable(true);
    ShowSettingsPanel1->setChecked(true);
    // A group of one that may be left empty: the item shows a round bullet and still unchecks.
    auto* radio = new QActionGroup(this);
    radio->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    radio->addAction(ShowSettingsPanel1);
    Close1 = FIle1->addAction(tr("&Close"));
    Close1->setObjectName(QStringLiteral("Close1"));

    WaterImage1 = MainMenu1->addMenu(tr("&Water Image"));
    WaterImage1->setObjectName(QStringLiteral("WaterImage1"));
    Import1 = WaterImage1->addAction(tr("&Import"));
    Import1->setObjectName(QStringLiteral("Import1"));
    Export1 = WaterImage1->addAction(tr("&Export"));
    Export1->setObjectName(QStringLiteral("Export1"));
    ExportCopy1 = WaterImage1->addAction(tr("Export C&opy..."));
    ExportCopy1->setObjectName(QStringLiteral("ExportCopy1"));
    ExportCopy1->setShortcuts(Shortcuts(KeyCommand::ExportCopy));
    // From the settings panel too, which starts in front.
    ExportCopy1->setShortcutContext(Qt::ApplicationShortcut);
    CheckMap1 = WaterImage1->addAction(tr("&Check Map"));
    CheckMap1->setObjectName(QStringLiteral("CheckMap1"));
    CleanUp1 = WaterImage1->addAction(tr("Clean &Up..."));
    CleanUp1->setObjectName(QStringLiteral("CleanUp1"));

    RemoveAllWaves1 = MainMenu1->addAction(tr("&Delete Last Wave"));
    RemoveAllWaves1->setObjectName(QStringLiteral("RemoveAllWaves1"));
    RemoveAllWaves1->setEnabled(document_.CanEraseLastWave());

    // The picture's history, after the designed items. Its shortcuts work from both windows; a
    // text field with the focus keeps them for its own text (Qt's line edits ask for them).
    EditMenu1 = MainMenu1->addMenu(tr("&Edit"));
    EditMenu1->setObjectName(QStringLiteral("EditMenu1"));
    QUndoStack& history = document_.UndoStack();
    Undo1 = history.createUndoAction(this, tr("&Undo"));
    Undo1->setObjectName(QStringLiteral("Undo1"));
    Undo1->setShortcuts(Shortcuts(KeyCommand::Undo));
    Redo1 = history.createRedoAction(this, tr("&Redo"));
    Redo1->setObjectName(QStringLiteral("Redo1"));
    Redo1->setShortcuts(Shortcuts(KeyCommand::Redo));
    for (QAction* action : {Undo1, Redo1}) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        EditMenu1->addAction(action);
    }
    // Its key works in the windows that hold the action: this one and the panel (EditorWindows).
    PlaceWaves1 = EditMenu1->addAction(tr("Place &Waves"));
    PlaceWaves1->setObjectName(QStringLiteral("PlaceWaves1"));
    PlaceWaves1->setCheckable(true);
    PlaceWaves1->setShortcuts(Shortcuts(KeyCommand::PlaceWaves));
    // W held down is one press: its repeats would switch the tool on and off.
    PlaceWaves1->setAutoRepeat(false);

    // Views of the waves, after Edit; like Undo, their shortcuts work from every window.
    ViewMenu1 = MainMenu1->addMenu(tr("&View"));
    ViewMenu1->setObjectName(QStringLiteral("ViewMenu1"));
    WaveArrows1 = ViewMenu1->addAction(tr("Wave &Arrows"));
    WaveArrows1->setObjectName(QStringLiteral("WaveArrows1"));
    WaveArrows1->setCheckable(true);
    WaveArrows1->setShortcuts(Shortcuts(KeyCommand::WaveArrows));
    Waves1 = ViewMenu1->addAction(tr("&Waves"));
    Waves1->setObjectName(QStringLiteral("Waves1"));
    Waves1->setShortcuts(Shortcuts(KeyCommand::Waves));
    Overview1 = ViewMenu1->addAction(tr("&Overview"));
    Overview1->setObjectName(QStringLiteral("Overview1"));
    Overview1->setShortcuts(Shortcuts(KeyCommand::Overview));
    // Help, last on the bar as on the desktop's other programs.
    HelpMenu1 = MainMenu1->addMenu(tr("&Help"));
    HelpMenu1->setObjectName(QStringLiteral("HelpMenu1"));
    About1 = HelpMenu1->addAction(tr("&About Tidemoor"));
    About1->setObjectName(QStringLiteral("About1"));
    KeyboardShortcuts1 = HelpMenu1->addAction(tr("&Keyboard Shortcuts"));
    KeyboardShortcuts1->setObjectName(QStringLiteral("KeyboardShortcuts1"));
    // The zoom keys belong to no menu: the panel's buttons stay the zoom's place.
    ZoomInKey = new QAction(this);
    ZoomInKey->setObjectName(QStringLiteral("ZoomInKey"));
    ZoomInKey->setShortcuts(Shortcuts(KeyCommand::ZoomIn));
    ZoomOutKey = new QAction(this);
    ZoomOutKey->setObjectName(QStringLiteral("ZoomOutKey"));
    ZoomOutKey->setShortcuts(Shortcuts(KeyCommand::ZoomOut));
    addAction(ZoomInKey);
    addAction(ZoomOutKey);
    for (QAction* action : {WaveArrows1, Waves1, Overview1, ZoomInKey, ZoomOutKey})
        action->setShortcutContext(Qt::ApplicationShortcut);
}

void TForm1::BuildClientArea() {
    ClientArea = new ClientScrollArea(*this, this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setFrameShape(QFrame::NoFrame);
    ClientArea->setWidgetResizable(false);
    ClientArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ClientArea->verticalScrollBar()->setSingleStep(kArrowStep);
    ClientArea->horizontalScrollBar()->setSingleStep(kArrowStep);
    setCentralWidget(ClientArea);

    Image1 = new MapView;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->resize(document_.ViewSize().width, document_.ViewSize().height);
    ClientArea->setWidget(Image1);
    Note = new MapNote(ClientArea->viewport());
}

void TForm1::WireCommands() {
    connect(Import1, &QAction::triggered, this, GuardedSlot([this] { Import1Click(); }));
    connect(Export1, &QAction::triggered, this, GuardedSlot([this] { Export1Click(); }));
    connect(ExportCopy1, &QAction::triggered, this, GuardedSlot([this] { ExportCopy1Click(); }));
    connect(CheckMap1, &QAction::triggered, this, GuardedSlot([this] { CheckMap1Click(); }));
    connect(CleanUp1, &QAction::triggered, this,
            GuardedSlot([this] { emit cleanUpWindowRequested(); }));
    connect(Close1, &QAction::triggered, this, GuardedSlot([this] { Close1Click(); }));
    connect(ShowSettingsPanel1, &QAction::triggered, this,
            GuardedSlot([this] { ShowSettingsPanel1Click(); }));
    connect(RemoveAllWaves1, &QAction::triggered, this,
            GuardedSlot([this] { RemoveAllWaves1Click(); }));
    connect(WaveArrows1, &QAction::triggered, this, GuardedSlot([this] { WaveArrows1Click(); }));
    connect(PlaceWaves1, &QAction::triggered, this, GuardedSlot([this] { PlaceWaves1Click(); }));
    connect(Waves1, &QAction::triggered, this,
            GuardedSlot([this] { emit wavesWindowRequested(); }));
    connect(Overview1, &QAction::triggered, this,
            GuardedSlot([this] { emit overviewWindowRequested(); }));
    connect(About1, &QAction::triggered, this, GuardedSlot([this] { About1Click(); }));
    connect(KeyboardShortcuts1, &QAction::triggered, this,
            GuardedSlot([this] { emit shortcutsWindowRequested(); }));
    // A text field keeps its keys: undo, redo and the zoom keys are its own while it has the
    // focus, in whichever window (Qt's line edits claim undo and redo, not the picker's list).
    QCoreApplication::instance()->installEventFilter(
        new KeptByTextFields({Undo1, Redo1, ZoomInKey, ZoomOutKey, PlaceWaves1}, this));
    connect(ZoomInKey, &QAction::triggered, this, GuardedSlot([this] { emit zoomKeyPressed(+1); }));
    connect(ZoomOutKey, &QAction::triggered, this,
            GuardedSlot([this] { emit zoomKeyPressed(-1); }));
    // What the view shows follows the scroll bars.
    for (QScrollBar* bar : {ClientArea->horizontalScrollBar(), ClientArea->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this,
                GuardedSlot([this] { emit visibleRectChanged(); }));
    // The map moves under a pointer that stays where it is: the pixel under it is another.
    connect(this, &TForm1::visibleRectChanged, this, GuardedSlot([this] {
                if (pointerInClient_)
                    emit mapPointerMoved(MapPixelAt(*pointerInClient_));
            }));
    Image1->installEventFilter(this);
    // Undo and redo through the guard like every other command, not straight to the stack.
    for (QAction* action : {Undo1, Redo1})
        disconnect(action, &QAction::triggered, &document_.UndoStack(), nullptr);
    connect(Undo1, &QAction::triggered, this,
            GuardedSlot([this] { document_.UndoStack().undo(); }));
    connect(Redo1, &QAction::triggered, this,
            GuardedSlot([this] { document_.UndoStack().redo(); }));

    // Presses and moves on the map view.
    Image1->onMouseDown = [this](QMouseEvent* e) {
        Guarded([&] { Image1MouseDown(e->button(), e->position().toPoint()); });
    };
    Image1->onMouseMove = [this](QMouseEvent* e) {
        Guarded([&] {
            Image1MouseMove(e->globalPosition());
            if (e->buttons().testFlag(Qt::LeftButton))
                grip_->Drag(e->position().toPoint());
        });
    };
    grip_ = std::make_unique<WaveGrip>(document_, *Image1);
    Image1->onMouseUp = [this](QMouseEvent* e) {
        if (e->button() == Qt::LeftButton)
            Guarded([&] { grip_->Release(e->position().toPoint()); });
    };
    // The selected wave's keys look first, before the focus widget and the shortcuts.
    QCoreApplication::instance()->installEventFilter(new SelectedWaveKeys(
        document_, *this, shell_.boxes, [this](Point marker) { ShowPicturePixel(marker); }, this));
}

void TForm1::SubscribeToDocument() {
    using document::MapDocument;
    connect(&document_, &MapDocument::pixelsChanged, this,
            GuardedSlot([this](const QRect& rect) { Image1->PixelsChanged(rect); }));
    connect(&document_, &MapDocument::pictureReplaced, this, GuardedSlot([this] {
        Image1->SetPicture(document_.ShownPicture());
        // The list dropped its markers with the old picture: read the new one's now.
        if (Image1->ShowsArrows())
            document_.Waves().Index();
    }));
    connect(&document_.Waves(), &document::WaveList::strayChanged, this,
            GuardedSlot([this](const QRect& rect) { Image1->StrayChanged(rect); }));
    connect(&document_, &MapDocument::viewSizeChanged, this,
            GuardedSlot([this](QSize size) { ApplyViewSize(size); }));
    connect(&document_, &MapDocument::canEraseLastWaveChanged, RemoveAllWaves1,
            GuardedSlot([this](bool enabled) { RemoveAllWaves1->setEnabled(enabled); }));
    connect(&document_, &MapDocument::historyFailed, this,
            GuardedSlot([this](const QString& message) {
                shell_.boxes.ShowErrorBox(ErrorBoxText(message.toStdString()));
            }));
    connect(&document_.Selection(), &document::WaveSelection::changed, this,
            GuardedSlot([this](std::optional<Point> marker) { Image1->SetSelectionMark(marker); }));
    // A pending first point of a two-click wave is marked on the view until the wave is done.
    connect(&document_, &MapDocument::placementChanged, this, GuardedSlot([this] {
        const PlacementState& placement = document_.Placement();
        Image1->SetMark(placement.AwaitingFirstPoint ? std::nullopt
                                                     : std::optional<Point>(placement.FirstPoint));
        PlaceWaves1->setChecked(document_.ActiveTool() == MapDocument::Tool::PlaceWaves);
    }));
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window manager puts its frame around the window some time after it is shown, and Qt
    // says nothing when only the frame changes: look again on the moves and resizes that
    // follow, and once more a little later in case none follows.
    QTimer::singleShot(0, this, GuardedSlot([this] { FitFrameToDesign(); }));
    QTimer::singleShot(500, this, GuardedSlot([this] { FitFrameToDesign(); }));
}

void TForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitFrameToDesign();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitFrameToDesign();
    emit visibleRectChanged();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::Leave) {
        pointerInClient_.reset();
        emit mapPointerMoved(std::nullopt);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::CentreOn(Point pixel) {
    if (Image1->PictureRect().isEmpty())
        return;
    const QPoint at = Image1->Scale().Centre(pixel);
    const QSize seen = ClientArea->viewport()->size();
    ClientArea->horizontalScrollBar()->setValue(at.x() - seen.width() / 2);
    ClientArea->verticalScrollBar()->setValue(at.y() - seen.height() / 2);
}

QRect TForm1::VisiblePictureRect() const {
    const QRect shown = Image1->PictureRect();
    const QRect seen(QPoint(ClientArea->horizontalScrollBar()->value(),
                            ClientArea->verticalScrollBar()->value()),
                     ClientArea->viewport()->size());
    const QRect visible = seen.intersected(shown);
    if (visible.isEmpty())
        return {};
    return Image1->Scale().ToPicture(visible);
}

void TForm1::FitFrameToDesign() {
    if (framePlaced_ || !isVisible())
        return;
    // The designed size is the outer one, frame included; without a frame (offscreen, no window
    // manager) the window already has it.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return;
    framePlaced_ = true;
    resize(kOuterGeometry.size() - frame);
    move(kOuterGeometry.topLeft());
}

void TForm1::RefreshView() {
    document_.RefreshView();
}

void TForm1::Import1Click() {
    const std::optional<QString> path = shell_.files.OpenPicturePath();
    if (!path)
        return;
    ImportFile(*path);
}

void TForm1::ImportFile(const QString& path) {
    document_.Import(LocalPath(path));
}

std::optional<SaveChoice> TForm1::AskMapPath() {
    std::optional<SaveChoice> choice = shell_.files.SaveMapPath();
    if (!document_.WorkBitmap()) {
        shell_.boxes.ShowMessage(FileIsNotValid());
        return std::nullopt;
    }
    return choice;
}

void TForm1::Export1Click() {
    if (const std::optional<SaveChoice> choice = AskMapPath())
        document_.Export(LocalPath(choice->path), choice->format);
}

void TForm1::ExportCopy1Click() {
    if (const std::optional<SaveChoice> choice = AskMapPath())
        document::ExportCopy(document_, LocalPath(choice->path), choice->format);
}

void TForm1::CheckMap1Click() {
    const std::optional<MapCounts> counts = document_.CheckMap();
    if (!counts) {
        shell_.boxes.ShowMessage(FileIsNotValid());
        return;
    }
    // The notes follow the counts, which stay as they were.
    shell_.boxes.ShowMessage(MapCountsText(*counts) + QStringLiteral("\n\n") +
                             NoteCountsText(document_.Waves().CountNotes()));
}

void TForm1::Image1MouseDown(Qt::MouseButton button, QPoint position) {
    if (button == Qt::MiddleButton)
        WheelHorizontal = !WheelHorizontal;
    // Nothing armed: a left press picks a wave up, or drops the one picked up.
    if (button == Qt::LeftButton && !document_.Placement().AddWaveArmed &&
        !document::TakesMapPress(document_.ActiveTool())) {
        grip_->Press(position);
        return;
    }
    switch (document_.ClickOnMap(Image1->ViewToPicture(position))) {
    case ClickOutcome::WaveCompleted:
        // A tool that stays on is for wave after wave: a box after each would stop the work.
        if (document_.ActiveTool() == document::MapDocument::Tool::PlaceWaves)
            Note->Show(tr("Wave added"));
        else
            shell_.boxes.ShowMessage(tr("Wave added!"));
        break;
    case ClickOutcome::NoWorkingRaster:
        shell_.boxes.ShowMessage(FileIsNotValid());
        break;
    case ClickOutcome::Nothing:
    case ClickOutcome::FirstPointTaken:
        break;
    }
}

void TForm1::WaveArrows1Click() {
    // The markers are read when the arrows are first wanted, not at each import.
    Image1->SetArrows(WaveArrows1->isChecked() ? &document_.Waves().Index() : nullptr);
}

void TForm1::PlaceWaves1Click() {
    using Tool = document::MapDocument::Tool;
    document_.SetTool(PlaceWaves1->isChecked() ? Tool::PlaceWaves : Tool::None);
}

void TForm1::About1Click() {
    shell_.boxes.ShowAbout(AboutCaption(), AboutText());
}

void TForm1::ShowPicturePixel(Point pixel) {
    if (Image1->PictureRect().isEmpty())
        return;
    // In sight with room around it for the arrow and the selection mark, it stays where it is;
    // else it comes to the middle, where what lies around it shows too, not to the edge.
    constexpr int kRoom = 40;
    const QPoint at = Image1->Scale().Centre(pixel);
    const QRect seen(QPoint(ClientArea->horizontalScrollBar()->value(),
                            ClientArea->verticalScrollBar()->value()),
                     ClientArea->viewport()->size());
    if (!seen.adjusted(kRoom, kRoom, -kRoom, -kRoom).contains(at))
        CentreOn(pixel);
}

void TForm1::ApplyViewSize(QSize viewSize) {
    QScrollBar* vertical = ClientArea->verticalScrollBar();
    QScrollBar* horizontal = ClientArea->horizontalScrollBar();
    const int keptVertical = vertical->value();
    const int keptHorizontal = horizontal->value();
    setUpdatesEnabled(false);
    Image1->resize(viewSize);
    // The bars clamp each position to the new extent.
    vertical->setValue(keptVertical);
    horizontal->setValue(keptHorizontal);
    setUpdatesEnabled(true);
    emit visibleRectChanged();
}

std::optional<Point> TForm1::MapPixelAt(QPoint client) const {
    const QPoint inView = Image1->mapFrom(ClientArea->viewport(), client);
    return Image1->PictureRect().contains(inView)
               ? std::optional<Point>(Image1->ViewToPicture(inView))
               : std::nullopt;
}

void TForm1::Image1MouseMove(QPointF globalPosition) {
    // Client coordinates: from the top-left corner of the area below the menu bar, so they do
    // not follow the scrolling.
    const QPoint client = ClientArea->viewport()->mapFromGlobal(globalPosition).toPoint();
    pointerInClient_ = client;
    emit mapPointerMoved(MapPixelAt(client));
    emit pointerMoved(client);
    const Qt::CursorShape shape =
        document_.Placement().AddWaveArmed ? Qt::CrossCursor : Qt::ArrowCursor;
    if (Image1->cursor().shape() != shape)
        Image1->setCursor(shape);
}

void TForm1::WheelTurned(QPoint angleDelta) {
    // One step for each full notch; part turns (fine-grained wheels) add up.
    wheelRemainder_ += angleDelta.y();
    horizontalRemainder_ += angleDelta.x();
    Guarded([this] {
        for (; wheelRemainder_ >= 120; wheelRemainder_ -= 120)
            FormMouseWheelUp();
        for (; wheelRemainder_ <= -120; wheelRemainder_ += 120)
            FormMouseWheelDown();
        // A turn to the left (positive) shows what lies to the left.
        QScrollBar* bar = ClientArea->horizontalScrollBar();
        for (; horizontalRemainder_ >= 120; horizontalRemainder_ -= 120)
            bar->setValue(bar->value() - kWheelStep);
        for (; horizontalRemainder_ <= -120; horizontalRemainder_ += 120)
            bar->setValue(bar->value() + kWheelStep);
    });
}

void TForm1::wheelEvent(QWheelEvent* event) {
    WheelTurned(event->angleDelta());
    event->accept();
}

void TForm1::FormMouseWheelDown() {
    QScrollBar* bar =
        WheelHorizontal ? ClientArea->horizontalScrollBar() : ClientArea->verticalScrollBar();
    const int range = WheelHorizontal ? Image1->width() : Image1->height();
    // The bar clamps the new value to the largest position that still shows the far edge.
    if (bar->value() < range)
        bar->setValue(bar->value() + kWheelStep);
}

void TForm1::FormMouseWheelUp() {
    QScrollBar* bar =
        WheelHorizontal ? ClientArea->horizontalScrollBar() : ClientArea->verticalScrollBar();
    if (bar->value() > 0)
        bar->setValue(bar->value() - kWheelStep);
}

void TForm1::Close1Click() {
    close();
}

void TForm1::ShowSettingsPanel1Click() {
    emit settingsPanelToggled(ShowSettingsPanel1->isChecked());
}

void TForm1::RemoveAllWaves1Click() {
    if (document_.EraseLastWave() == document::MapDocument::EraseOutcome::NoWorkingPicture)
        shell_.boxes.ShowMessage(FileIsNotValid());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    OpenFile(path);
}

void TForm1::OpenFile(const QString& path) {
    Guarded([&] { ImportFile(path); });
}

} // namespace tidemoor::ui
