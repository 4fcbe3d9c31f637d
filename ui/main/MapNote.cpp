/*
 * Shows one reusable label over its parent and hides it again by a single-shot timer.
 */
#include "ui/main/MapNote.h"

namespace tidemoor::ui {
namespace {

constexpr int kMargin = 6;

} // namespace

MapNote::MapNote(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("MapNote"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("background: rgba(32, 32, 32, 200); color: white; "
                                 "padding: 3px 8px; border-radius: 3px;"));
    // Hidden explicitly, so that showing the parent does not show an empty note.
    hide();
    hide_.setSingleShot(true);
    hide_.setInterval(kShownMs);
    connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
}

void MapNote::Show(const QString& text) {
    setText(text);
    adjustSize();
    move(kMargin, kMargin);
    show();
    // Above the map view, the area's other child.
    raise();
    // Starting a running timer restarts it: a second note 1000 ms after the first hides at 2500
    // ms.
    hide_.start();
}

} // namespace tidemoor::ui
