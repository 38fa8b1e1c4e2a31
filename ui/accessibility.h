// What screen readers say for the controls that show a picture and no text (the
// picture buttons, the flags, the logos) and for a few others, in the language in
// force. Nothing of it shows on screen.
#pragma once

#include "languages.h"

class QWidget;

namespace kalderyn::ui {

// Tab and Shift+Tab (with or without Ctrl) leave every list, table and tree of window,
// now and of those added later: their arrow keys move within, Tab goes on to the next
// control, so that no view keeps the keyboard. Set once per window; more calls change
// nothing.
void LetTabLeaveViews(QWidget& window);

// Escape closes window (a window of its own, not a dialog box), as its close box does.
void CloseOnEscape(QWidget& window);

// Both, for a window of the program's own beyond the three of the design.
void SetUpWindowKeys(QWidget& window);

// Accessible names and descriptions in language (anything but English reads as
// French). The logos are named by their hints, so run it after the
// hints are translated.
void ApplyAccessibleTexts(const Forms& forms, core::Language language);

// The flag button's accessible name in language: the language of the flag it
// shows now, or "Langue" while it shows none.
void NameFlagButton(TForm1& form1, core::Language language);

} // namespace kalderyn::ui
