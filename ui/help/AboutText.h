#pragma once

#include <QString>

namespace tidemoor::ui {

// Help -> About: the caption, and the text with the version, the licence and each library the
// editor is linked with, its version and its licence.
QString AboutCaption();
QString AboutText();

} // namespace tidemoor::ui
