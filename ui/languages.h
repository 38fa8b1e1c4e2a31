// The French/English switch over the three windows, and the language commands that
// switch, tick the menu and save the choice.
#pragma once

#include "core/catalogue.h"
#include "core/commun.h"

#include <QString>

#include <vector>

class QWidget;

namespace kalderyn::platform {
class IniFile;
}

namespace kalderyn::ui {

class TForm1;
class TForm2;
class TForm3;

// The windows a switch reaches; a window that does not exist (yet) is null and skipped.
struct Forms {
    TForm1* Form1 = nullptr;
    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
};

// One text that a switch passes through the language table: a control's caption
// (a button's or label's text, a group box's title), its hint, or a window's title.
struct LanguageText {
    enum Part { Caption, Hint, Title };
    QWidget* control = nullptr;
    Part part = Caption;

    QString text() const;
    void setText(const QString& text) const;
};

// Every text a switch goes through, in the order it goes through them.
std::vector<LanguageText> LanguageTexts(const Forms& forms);

// Puts Qt's own texts (context menus, standard buttons and dialogs) in language:
// Qt's translation qtbase_fr or qtbase_en from its translations folder, in place of
// the one loaded before. False when the translation is not installed; Qt then
// speaks English.
bool LoadToolkitTranslation(int language);

// Sets SourceLanguage to from and CurrentLanguage to to, translates every listed
// text, then shows the information window's memos of language to and puts Qt's own
// texts in it.
void ApplyLanguage(core::Commun& commun, const Forms& forms, int from, int to);

// The "Français" (French) and "&English" (English) menu commands: switch
// from the other language, tick the chosen item and untick the other, and save the
// choice. Throws platform::IniWriteError when it cannot be saved, after the switch.
void LanguageCommand(core::Commun& commun, const Forms& forms, platform::IniFile& settings, core::Language language);

} // namespace kalderyn::ui
