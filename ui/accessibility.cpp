/*
 * Gives the controls of the three windows the names and descriptions that assistive tools read,
 * and sets how Tab and Escape act in a window. The texts are set from the language passed in, so
 * they have to be applied again when it changes. The key handling is held by child objects of each
 * window, found again by object name; setting a window up twice therefore adds nothing, and the
 * helpers go when the window does.
 */
#include "accessibility.h"

#include "drivecombobox.h"
#include "pictures.h"
#include "shown.h"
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

// A null control is skipped, so the result of a failed findChild can be passed straight in.
// Leaving out the description clears an earlier one.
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
    // The window owns this object. The object name is what LetTabLeaveViews looks for before
    // making another.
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
            // Views added after construction are picked up here. The event itself goes on to the
            // window untouched.
            if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
                takeViews();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Plain Tab needs no help here: with tab key navigation off, the view lets it through to
        // move the focus.
        if (!(key->modifiers() & Qt::ControlModifier) || (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab))
            return false;
        // Going backwards may arrive as Backtab or as Tab with Shift; both become Backtab.
        // Ctrl+Shift+Tab thus moves to the previous control, Ctrl+Tab to the next.
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        QKeyEvent plain(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        // The new event passes through this filter again, but without Control it is let through,
        // so this does not recurse.
        QCoreApplication::sendEvent(watched, &plain);
        return true;
    }

private:
    void takeViews()
    {
        for (QAbstractItemView* view : m_window.findChildren<QAbstractItemView*>()) {
            view->setTabKeyNavigation(false);
            // The property marks a view that already has the filter, as this runs at each show and
            // layout request.
            if (!view->property("kalderynTabLeaves").toBool()) {
                view->setProperty("kalderynTabLeaves", true);
                view->installEventFilter(this);
            }
        }
    }

    QWidget& m_window;
};

// The name is taken from the tooltip, so the tooltip must already be in the wanted language.
void describeLogo(ClickableImage* logo, core::Language language)
{
    if (logo)
        describe(logo, logo->toolTip(),
                 said(core::texts::AccessibleLogoDescription, language) + QString::fromUtf8(TForm3::WebSiteAddress));
}

} // namespace

void LetTabLeaveViews(QWidget& window)
{
    if (!window.findChild<QObject*>(QStringLiteral("TabLeavesViews"), Qt::FindDirectChildrenOnly))
        new TabLeavesViews(window);
}

void CloseOnEscape(QWidget& window)
{
    // Two Escape shortcuts in one window would be ambiguous, and Qt would then not emit activated,
    // leaving Escape without effect.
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

// Forms that are null are skipped. Calling this again overwrites the earlier texts.
void ApplyAccessibleTexts(const Forms& forms, core::Language language)
{
    // No list keeps the keyboard, in any window.
    for (QWidget* form : std::initializer_list<QWidget*>{forms.Form1, forms.Form2, forms.Form3})
        if (form)
            LetTabLeaveViews(*form);
    if (TForm1* f = forms.Form1) {
        describe(f->SpeedButton5, said(core::texts::AccessibleInfos, language),
                 said(core::texts::AccessibleInfosDescription, language));
        describe(f->SpeedButton6, said(core::texts::AccessibleQuit, language),
                 said(core::texts::AccessibleQuitDescription, language));
        describe(f->SpeedButton7, said(core::texts::AccessibleFrenchFlag, language),
                 said(core::texts::AccessibleFlagDescription, language));
        describe(f->SpeedButton8, said(core::texts::AccessibleBritishFlag, language),
                 said(core::texts::AccessibleFlagDescription, language));
        NameFlagButton(*f, language);
        describe(f->SpeedButton4, said(core::texts::AccessibleDriveChoice, language),
                 said(core::texts::AccessibleDriveChoiceDescription, language));
        describeLogo(f->Image1, language);
        describe(f->ProgressBar1, said(core::texts::AccessibleProgress, language));
        describe(f->ListBox1, said(core::texts::AccessibleHistory, language));
        // The menu bar's own button for the items that do not fit.
        if (f->MainMenu1)
            describe(f->MainMenu1->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button")),
                     said(core::texts::AccessibleMoreMenus, language));
    }
    if (TForm2* f = forms.Form2)
        describe(f->DriveComboBox1, said(core::texts::AccessibleDriveList, language));
    if (TForm3* f = forms.Form3) {
        describeLogo(f->Image1, language);
        // These four texts are named in a fixed language each, whatever the current one is.
        describe(f->Memo1, said(core::texts::AccessibleLicence, core::French));
        describe(f->Memo2, said(core::texts::AccessibleManual, core::French));
        describe(f->Memo3, said(core::texts::AccessibleLicence, core::English));
        describe(f->Memo4, said(core::texts::AccessibleManual, core::English));
    }
}

// The name follows the icon SpeedButton9 shows at the time of the call, so call this again after
// changing that icon.
void NameFlagButton(TForm1& form1, core::Language language)
{
    // Cache keys match only when the icon was copied from the other button's; the same picture
    // loaded separately would get the "no flag" name.
    const qint64 shown = form1.SpeedButton9->icon().cacheKey();
    QString name = said(core::texts::AccessibleNoFlag, language);
    // Null icons all have the key 0, so without this test an empty button would match a flag
    // button that has no icon either.
    if (!form1.SpeedButton9->icon().isNull()) {
        if (shown == form1.SpeedButton7->icon().cacheKey())
            name = said(core::texts::AccessibleFrenchFlag, language);
        else if (shown == form1.SpeedButton8->icon().cacheKey())
            name = said(core::texts::AccessibleBritishFlag, language);
    }
    describe(form1.SpeedButton9, name, said(core::texts::AccessibleFlagDescription, language));
}

} // namespace kalderyn::ui
