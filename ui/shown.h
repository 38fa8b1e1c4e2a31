// Names and system texts as the windows show them: plain text, with the characters
// that would reorder the line or break it replaced by a visible mark.
#pragma once

#include <QString>

#include <string>

namespace kalderyn::ui {

// text with core::markControls applied.
QString shownText(const QString& text);

// A path's bytes decoded in the file-name encoding, then as shownText.
QString shownPath(const std::string& path);

} // namespace kalderyn::ui
