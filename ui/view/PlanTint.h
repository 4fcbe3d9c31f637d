#pragma once

#include "ui/view/ViewScale.h"

#include <QImage>
#include <QRect>

namespace tidemoor::document {
class CleanPreview;
}

namespace tidemoor::ui {

// The clean's preview over the map: each view pixel of exposed (view pixels) shows the outcome
// of the picture pixel the scale gives it, water in a veil of water blue, land in one of white;
// wave pixels, and rows not yet decided, stay clear. Drawn over the picture, never into it.
QImage PlanTint(const document::CleanPreview& preview, const QRect& exposed,
                const ViewScale& scale);

} // namespace tidemoor::ui
