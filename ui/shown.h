// Names and system texts as the windows show them: plain text, with the characters
// that would reorder the line or break it replaced by a visible mark.
#pragma once

#include "core/catalogue.h"

#include <QString>

#include <string>
#include <string_view>

namespace kalderyn::ui {

// UTF-8 bytes from core/ as a QString, as they are.
inline QString fromBytes(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A row of the catalogue in language.
inline QString said(const core::Text& row, core::Language language)
{
    return fromBytes(core::say(row, language));
}

// text with core::markControls applied.
QString shownText(const QString& text);

// A tool tip that shows text as it is: Qt takes a tool tip that looks like markup for
// rich text, so such a one is given escaped, its lines kept.
QString plainToolTip(const QString& text);

// A path's bytes decoded in the file-name encoding, then as shownText.
QString shownPath(const std::string& path);

// French puts a space before ":", ";", "?", "!" and "%", and between a figure and its
// unit: in a window each is a no-break one, so that no line starts with the sign or parts
// a figure from its unit. Other languages' text is returned as it is.
QString typesetFor(QString text, core::Language language);

} // namespace kalderyn::ui
