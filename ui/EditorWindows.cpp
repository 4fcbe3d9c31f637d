#include "ui/EditorWindows.h"

namespace tidemoor::ui {

EditorWindows::EditorWindows(Shell shell, ViewExtent initialViewSize)
    : Document(initialViewSize), Form1(Document, shell), Form2(Document, shell),
      escape_(Document, shell.boxes) {
    Document.SetWaveSettings(&Form2);
    Form1.installEventFilter(&escape_);
    Form2.installEventFilter(&escape_);
    QObject::connect(&Form1, &TForm1::pointerMoved, &Form2, &TForm2::ShowPointer);
    QObject::connect(&Form1, &TForm1::settingsPanelToggled, &Form2, &TForm2::ShowFromMenu);
}

EditorWindows::~EditorWindows() {
    Document.SetWaveSettings(nullptr);
}

void EditorWindows::Show() {
    Form1.show();
    Form2.show();
}

} // namespace tidemoor::ui
