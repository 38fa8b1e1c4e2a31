/*
 * Switches the texts of up to three windows between French and English. LanguageCommand derives
 * the pair of languages from the menu choice and hands it to ApplyLanguage, which swaps Qt's own
 * translation, records the pair in commun, then passes each entry of LanguageTexts through
 * core::TranslateText. The text a control shows now is what gets translated, so from has to be the
 * language on screen. The menu ticks and the saved setting come last, once the windows have
 * changed.
 */
#include "languages.h"

#include "accessibility.h"
#include "core/languages.h"
#include "pictures.h"
#include "platform/settings.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTranslator>

namespace kalderyn::ui {

// Hint and Title exist on every QWidget and return at once; Caption leaves the switch, since its
// property depends on the control's class. A control that is no button, label or group box gives
// an empty text.
QString LanguageText::text() const
{
    switch (part) {
    case Hint:
        return control->toolTip();
    case Title:
        return control->windowTitle();
    case Caption:
        break;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    return {};
}

// Mirrors text() class by class: a kind of control added to one has to be added to the other, or
// its caption would be read and not written back. For other classes a Caption is silently ignored.
void LanguageText::setText(const QString& text) const
{
    switch (part) {
    case Hint:
        control->setToolTip(text);
        return;
    case Title:
        control->setWindowTitle(text);
        return;
    case Caption:
        break;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(text);
}

// Built afresh at each call from the windows that exist at that moment. The entries hold bare
// pointers to the controls, so the list must not outlive the windows.
std::vector<LanguageText> LanguageTexts(const Forms& forms)
{
    std::vector<LanguageText> texts;
    const auto captions = [&texts](std::initializer_list<QWidget*> controls) {
        for (QWidget* control : controls)
            texts.push_back({control, LanguageText::Caption});
    };
    if (TForm3* f = forms.Form3)
        captions({f->Button3, f->Button5, f->Button6, f->Button8});
    if (TForm1* f = forms.Form1)
        captions({f->SpeedButton1, f->GroupBox1, f->RadioButton1, f->RadioButton2, f->Label13, f->Label14, f->Label12,
                  f->Label2, f->Label1, f->Label4, f->Label7, f->Label8, f->SpeedButton3});
    if (TForm2* f = forms.Form2) {
        captions({f->Button2, f->SpeedButton1, f->GroupBox1, f->GroupBox2, f->Label1, f->Label2, f->Label3, f->Label4,
                  f->Label5, f->Label6, f->Label7, f->Label8, f->Label9});
        texts.push_back({f, LanguageText::Title});
    }
    if (TForm3* f = forms.Form3)
        texts.push_back({f->Image1, LanguageText::Hint});
    if (TForm1* f = forms.Form1)
        texts.push_back({f->Image1, LanguageText::Hint});
    return texts;
}

bool LoadToolkitTranslation(int language)
{
    // One translator, owned by the application; replaced at every switch.
    static QPointer<QTranslator> translator;
    // The QPointer turns null if the application deletes its child first, so the translator is not
    // deleted twice. After a failed load it still points to a translator that was not installed;
    // the next call deletes that one here.
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    translator = new QTranslator(QCoreApplication::instance());
    // Any value other than English selects the French file.
    const QString name = language == core::English ? QStringLiteral("qtbase_en") : QStringLiteral("qtbase_fr");
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator);
    return true;
}

void ApplyLanguage(core::Commun& commun, const Forms& forms, int from, int to)
{
    LoadToolkitTranslation(to);
    commun.SourceLanguage = from;
    commun.CurrentLanguage = to;
    // Each text is read, translated and written back before the next one is read. The comparison
    // leaves a control untouched when its translation is identical.
    for (const LanguageText& text : LanguageTexts(forms)) {
        const QString now = text.text();
        const std::string translated =
            core::TranslateText(now.toStdString(), commun.SourceLanguage, commun.CurrentLanguage);
        if (translated != now.toStdString())
            text.setText(QString::fromStdString(translated));
    }
    if (TForm3* f = forms.Form3) {
        // Memo1 and Memo2 form the French pair, Memo3 and Memo4 the English one. Both pairs are
        // set from one flag, so exactly one pair is made visible.
        const bool english = to == core::English;
        f->Memo1->setVisible(!english);
        f->Memo2->setVisible(!english);
        f->Memo3->setVisible(english);
        f->Memo4->setVisible(english);
    }
    // What screen readers say follows, the logos' names from their hints just translated.
    ApplyAccessibleTexts(forms, static_cast<core::Language>(to));
    // The read curve's menu and window are not in the table: they carry both languages.
    if (TForm1* f = forms.Form1) {
        f->applyCurveLanguage(static_cast<core::Language>(to));
        f->applyHistoryLanguage(static_cast<core::Language>(to));
    }
    // The caveats of a result are said in the language in force.
    if (TForm1* f = forms.Form1)
        f->showCaveats();
}

void LanguageCommand(core::Commun& commun, const Forms& forms, platform::IniFile& settings, core::Language language)
{
    const bool english = language == core::English;
    // The source is taken as the opposite of the choice, not read from commun: choosing English
    // passes French, English.
    ApplyLanguage(commun, forms, english ? core::French : core::English, english ? core::English : core::French);
    // The toolkit has already toggled the item that was clicked: set both.
    if (TForm1* f = forms.Form1) {
        f->English1->setChecked(english);
        f->Franais1->setChecked(!english);
    }
    // Written last because it can throw: by then the windows and the menu ticks already agree on
    // the new language.
    settings.WriteString(platform::SettingsSection, platform::LanguageKey, english ? "UK" : "FR");
}

} // namespace kalderyn::ui
