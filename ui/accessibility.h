// What screen readers say for the controls that show a picture and no text (the
// picture buttons, the flags, the logos) and for a few others, in the language in
// force. Nothing of it shows on screen.
#pragma once

#include "languages.h"

namespace kalderyn::ui {

// Accessible names and descriptions in language (1 French, 2 English; anything
// else reads as French). The logos are named by their hints, so run it after the
// hints are translated.
void ApplyAccessibleTexts(const Forms& forms, int language);

// The flag button's accessible name in language: the language of the flag it
// shows now, or "Langue" while it shows none.
void NameFlagButton(TForm1& form1, int language);

} // namespace kalderyn::ui
