#include "ui/EditorWindows.h"

#include "ui/main/MapView.h"

#include <QCloseEvent>

namespace tidemoor::ui {

class EditorWindows::JournalOnClose final : public QObject {
public:
    explicit JournalOnClose(document::MapDocument& document) : document_(document) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close)
            document_.RemoveJournal();
        return false;
    }

private:
    document::MapDocument& document_;
};

EditorWindows::EditorWindows(Shell shell, ViewExtent initialViewSize)
    : Document(initialViewSize), Form1(Document, shell), Form2(Document, shell),
      Waves(Document, shell.boxes), escape_(Document, shell.boxes) {
    Document.SetWaveSettings(&Form2);
    for (QWidget* window : {static_cast<QWidget*>(&Form1), static_cast<QWidget*>(&Form2),
                            static_cast<QWidget*>(&Waves)})
        window->installEventFilter(&escape_);
    journalOnClose_ = std::make_unique<JournalOnClose>(Document);
    Form1.installEventFilter(journalOnClose_.get());
    QObject::connect(&Form1, &TForm1::pointerMoved, &Form2, &TForm2::ShowPointer);
    QObject::connect(&Form1, &TForm1::settingsPanelToggled, &Form2, &TForm2::ShowFromMenu);
    QObject::connect(&Form1, &TForm1::wavesWindowRequested, &Waves, &WavesWindow::ShowAndRaise);
    // The selected wave is brought into sight on the map and marked there.
    QObject::connect(&Waves, &WavesWindow::waveSelected, &Form1,
                     [this](std::optional<Point> marker) {
                         Form1.Image1->SetSelectionMark(marker);
                         if (marker)
                             Form1.ShowPicturePixel(*marker);
                     });
    QObject::connect(&Waves, &WavesWindow::waveActivated, &Form1, [this](Point marker) {
        Form1.ShowPicturePixel(marker);
        Form1.raise();
        Form1.activateWindow();
    });
}

EditorWindows::~EditorWindows() {
    Document.SetWaveSettings(nullptr);
}

void EditorWindows::Show() {
    Form1.show();
    Form2.show();
}

} // namespace tidemoor::ui
