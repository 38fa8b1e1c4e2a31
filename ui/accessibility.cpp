#include "accessibility.h"

#include "drivecombobox.h"
#include "pictures.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>

namespace kalderyn::ui {

namespace {

// A text in French and in English.
struct Pair {
    const char* french;
    const char* english;

    QString in(int language) const { return QString::fromUtf8(language == core::English ? english : french); }
};

const Pair Infos{"infos", "information"};
const Pair InfosDescription{"Licence et mode d'emploi", "Licence and manual"};
const Pair Quit{"quitter", "quit"};
const Pair QuitDescription{"Fermer Kalderyn", "Close Kalderyn"};
const Pair FrenchFlag{"Français", "French"};
const Pair BritishFlag{"Anglais", "English"};
const Pair NoFlag{"Langue", "Language"};
const Pair FlagDescription{"Changer de langue", "Switch the language"};
const Pair DriveChoice{"Changer d'unité", "Change Drive"};
const Pair DriveChoiceDescription{"sélectionner l'unité à tester", "select the drive to test"};
const Pair LogoDescription{"Ouvrir le site de MORVANTIS : ", "Open the MORVANTIS web site: "};
const Pair Progress{"Progression de la lecture", "Reading progress"};
const Pair History{"Tests précédants", "Previous Tests"};
const Pair DriveList{"unité à tester", "Drive to test"};
const Pair Licence{"Licence", "Licence"};
const Pair Manual{"Mode d'emploi", "Manual"};
const Pair MoreMenus{"Autres menus", "More menus"};

void describe(QWidget* control, const QString& name, const QString& description = {})
{
    if (!control)
        return;
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
}

// Keeps Tab out of the views of one window: each view it has when shown is told not to
// move between its cells on Tab, and Ctrl+Tab, which a view would keep, goes on as Tab.
class TabLeavesViews : public QObject {
public:
    explicit TabLeavesViews(QWidget& window) : QObject(&window), m_window(window)
    {
        setObjectName(QStringLiteral("TabLeavesViews"));
        window.installEventFilter(this);
        takeViews();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window) {
            if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
                takeViews();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier) || (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab))
            return false;
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        QKeyEvent plain(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &plain);
        return true;
    }

private:
    void takeViews()
    {
        for (QAbstractItemView* view : m_window.findChildren<QAbstractItemView*>()) {
            view->setTabKeyNavigation(false);
            if (!view->property("kalderynTabLeaves").toBool()) {
                view->setProperty("kalderynTabLeaves", true);
                view->installEventFilter(this);
            }
        }
    }

    QWidget& m_window;
};

void describeLogo(ClickableImage* logo, int language)
{
    if (logo)
        describe(logo, logo->toolTip(), LogoDescription.in(language) + QString::fromUtf8(TForm3::WebSiteAddress));
}

} // namespace

void LetTabLeaveViews(QWidget& window)
{
    if (!window.findChild<QObject*>(QStringLiteral("TabLeavesViews"), Qt::FindDirectChildrenOnly))
        new TabLeavesViews(window);
}

void CloseOnEscape(QWidget& window)
{
    if (window.findChild<QShortcut*>(QStringLiteral("CloseOnEscape"), Qt::FindDirectChildrenOnly))
        return;
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setObjectName(QStringLiteral("CloseOnEscape"));
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

void SetUpWindowKeys(QWidget& window)
{
    LetTabLeaveViews(window);
    CloseOnEscape(window);
}

void ApplyAccessibleTexts(const Forms& forms, int language)
{
    if (language != core::English)
        language = core::French;
    // No list keeps the keyboard, in any window.
    for (QWidget* form : std::initializer_list<QWidget*>{forms.Form1, forms.Form2, forms.Form3})
        if (form)
            LetTabLeaveViews(*form);
    if (TForm1* f = forms.Form1) {
        describe(f->SpeedButton5, Infos.in(language), InfosDescription.in(language));
        describe(f->SpeedButton6, Quit.in(language), QuitDescription.in(language));
        describe(f->SpeedButton7, FrenchFlag.in(language), FlagDescription.in(language));
        describe(f->SpeedButton8, BritishFlag.in(language), FlagDescription.in(language));
        NameFlagButton(*f, language);
        describe(f->SpeedButton4, DriveChoice.in(language), DriveChoiceDescription.in(language));
        describeLogo(f->Image1, language);
        describe(f->ProgressBar1, Progress.in(language));
        describe(f->ListBox1, History.in(language));
        // The menu bar's own button for the items that do not fit.
        if (f->MainMenu1)
            describe(f->MainMenu1->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button")),
                     MoreMenus.in(language));
    }
    if (TForm2* f = forms.Form2)
        describe(f->DriveComboBox1, DriveList.in(language));
    if (TForm3* f = forms.Form3) {
        describeLogo(f->Image1, language);
        describe(f->Memo1, Licence.in(core::French));
        describe(f->Memo2, Manual.in(core::French));
        describe(f->Memo3, Licence.in(core::English));
        describe(f->Memo4, Manual.in(core::English));
    }
}

void NameFlagButton(TForm1& form1, int language)
{
    const qint64 shown = form1.SpeedButton9->icon().cacheKey();
    QString name = NoFlag.in(language);
    if (!form1.SpeedButton9->icon().isNull()) {
        if (shown == form1.SpeedButton7->icon().cacheKey())
            name = FrenchFlag.in(language);
        else if (shown == form1.SpeedButton8->icon().cacheKey())
            name = BritishFlag.in(language);
    }
    describe(form1.SpeedButton9, name, FlagDescription.in(language));
}

} // namespace kalderyn::ui
