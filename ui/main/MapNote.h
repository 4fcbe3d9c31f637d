#pragma once

#include <QLabel>
#include <QTimer>

namespace tidemoor::ui {

// A short note over the top-left corner of the map's visible area ("Wave added"), shown for a
// moment and then gone by itself. It lies over the view as a widget of its own, so it is never
// part of the picture, and presses pass through it to the map below.
class MapNote : public QLabel {
public:
    // How long a note shows.
    static constexpr int kShownMs = 1500;

    // parent: the area the note stands in (the scroll area's viewport, which does not scroll).
    explicit MapNote(QWidget* parent);

    // Shows text from now on for kShownMs, again from the start if a note is showing.
    void Show(const QString& text);

private:
    QTimer hide_;
};

} // namespace tidemoor::ui
