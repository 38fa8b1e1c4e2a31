#include "unit3.h"

#include "accessibility.h"
#include "core/cmdline.h"
#include "core/languages.h"
#include "core/visibletext.h"
#include "errorreport.h"
#include "languages.h"
#include "pictures.h"
#include "platform/browser.h"
#include "platform/launcher.h"
#include "platform/settings.h"
#include "unit1.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <exception>

namespace kalderyn::ui {

const std::string TForm3::WebSiteAddress = KALDERYN_WEBSITE_ADDRESS;

namespace {

constexpr int ClientWidth = 423;
constexpr int ClientHeight = 246;
constexpr int ButtonTop = 192;

QString resourceText(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // The final line break would show as an empty last line.
    if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

} // namespace

TForm3::TForm3(core::Commun& commun, TForm1* form1, TForm2* form2, LinkSetup link, platform::IniFile& settings,
               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_commun(commun), m_form1(form1),
      m_form2(form2), m_link(link), m_settings(settings)
{
    setObjectName("Form3");
    setWindowTitle("Informations");
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setFixedSize(ClientWidth, ClientHeight);

    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName("Notebook1");
    Notebook1->setGeometry(0, 0, ClientWidth, ClientHeight);
    Notebook1->setAutoFillBackground(true);
    QPalette black = Notebook1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Notebook1->setPalette(black);
    const char* pageNames[] = {"Défaut", "1", "2", "3"};
    for (const char* name : pageNames) {
        auto* page = new QWidget(Notebook1);
        page->setObjectName(QString::fromUtf8(name));
        Notebook1->addWidget(page);
    }
    buildPage0(Notebook1->widget(0));
    buildPage1(Notebook1->widget(1));
    buildPage2(Notebook1->widget(2));
    buildPage3(Notebook1->widget(3));
    Notebook1->setCurrentIndex(0);

    // Placed once, in the middle of the screen, whatever the parent.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(ClientWidth / 2, ClientHeight / 2));

    // The logo after the page's buttons, so that the focus still starts on "&OK".
    setTabOrder(Button3, Image1);
    ApplyAccessibleTexts({nullptr, nullptr, this}, core::French);

    FormCreate();
}

QPushButton* TForm3::button(QWidget* page, const char* name, const QString& caption, int left)
{
    auto* result = new QPushButton(caption, page);
    result->setObjectName(name);
    result->setGeometry(left, ButtonTop, 75, 25);
    return result;
}

QPlainTextEdit* TForm3::memo(QWidget* page, const char* name, const QString& resource)
{
    auto* result = new QPlainTextEdit(page);
    result->setObjectName(name);
    result->setGeometry(24, 16, 385, 161);
    result->setReadOnly(true);
    // A vertical scroll bar only: lines wrap at the memo's width.
    result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    result->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    result->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    result->setPlainText(resourceText(resource));
    return result;
}

void TForm3::buildPage0(QWidget* page)
{
    Image1 = new ClickableImage(page);
    Image1->setObjectName("Image1");
    Image1->setGeometry(56, 24, 320, 139);
    Image1->setAlignment(Qt::AlignCenter);
    // The logo keeps its proportions, centred in the picture's frame.
    Image1->setPixmap(
        picture(pictures::Logo, LogoSize.scaled(Image1->size(), Qt::KeepAspectRatio), devicePixelRatioF()));
    Image1->setToolTip("connexion au site MORVANTIS");
    connect(Image1, &ClickableImage::clicked, this, &TForm3::Image1Click);

    Button2 = button(page, "Button2", "&OK", 24);
    Button3 = button(page, "Button3", "&Suivant >", 336);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
}

void TForm3::buildPage1(QWidget* page)
{
    Memo1 = memo(page, "Memo1", ":/texts/licence_fr.txt");
    Memo3 = memo(page, "Memo3", ":/texts/licence_en.txt");
    Memo3->hide();
    Button4 = button(page, "Button4", "&OK", 24);
    Button5 = button(page, "Button5", "< &Précédent", 248);
    Button6 = button(page, "Button6", "&Suivant >", 336);
    connect(Button4, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button5, &QPushButton::clicked, this, &TForm3::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm3::Button6Click);
}

void TForm3::buildPage2(QWidget* page)
{
    Memo2 = memo(page, "Memo2", ":/texts/manual_fr.txt");
    Memo4 = memo(page, "Memo4", ":/texts/manual_en.txt");
    Memo4->hide();
    Button7 = button(page, "Button7", "&OK", 24);
    Button8 = button(page, "Button8", "< &Précédent", 248);
    connect(Button7, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button8, &QPushButton::clicked, this, &TForm3::Button8Click);
}

void TForm3::buildPage3(QWidget* page)
{
    const auto flagButton = [page](const char* name, const QString& caption, const QString& flag, int left) {
        auto* result = new QToolButton(page);
        result->setObjectName(name);
        result->setText(caption);
        result->setIcon(glyph(flag));
        result->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        result->setFocusPolicy(Qt::TabFocus);
        result->setGeometry(left, 72, 97, 25);
        return result;
    };
    SpeedButton1 = flagButton("SpeedButton1", "&Français", pictures::FlagFr, 40);
    SpeedButton2 = flagButton("SpeedButton2", "&English", pictures::FlagUk, 256);
    // A choice that cannot be saved is reported; the switch has happened.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { reportErrors([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { reportErrors([this] { SpeedButton2Click(); }); });
}

void TForm3::FormCreate()
{
    core::InitLanguageTable();
    // Qt's own texts start in French, the windows' language, until a choice says otherwise.
    LoadToolkitTranslation(core::French);
    restoreLanguage();
    // The browser look-up waits for the window to be on screen (showEvent).
}

void TForm3::restoreLanguage()
{
    // Only the exact values count: "uk" is no choice. Nothing is written here, and
    // the "Langue" menu keeps its ticks until a language command runs.
    const std::string saved =
        m_settings.ReadString(platform::SettingsSection, platform::LanguageKey, platform::NoSetting);
    if (saved == "UK") {
        ApplyLanguage(m_commun, {m_form1, m_form2, this}, core::French, core::English);
        if (m_form1)
            m_form1->takeFlag(m_form1->SpeedButton7);
        showPage(0);
        m_commun.CurrentLanguage = core::English;
    } else if (saved == "FR") {
        // The texts are French as made.
        if (m_form1)
            m_form1->takeFlag(m_form1->SpeedButton8);
        showPage(0);
        m_commun.CurrentLanguage = core::French;
    } else {
        showPage(3);
    }
}

// The first-start choice shows the chosen language's own flag on the flag button,
// unlike every later switch, which shows the flag of the other language.
void TForm3::SpeedButton1Click()
{
    m_commun.CurrentLanguage = core::French;
    showPage(0);
    if (m_form1)
        m_form1->takeFlag(m_form1->SpeedButton7);
    LanguageCommand(m_commun, {m_form1, m_form2, this}, m_settings, core::French);
}

void TForm3::SpeedButton2Click()
{
    m_commun.CurrentLanguage = core::English;
    showPage(0);
    if (m_form1)
        m_form1->takeFlag(m_form1->SpeedButton8);
    LanguageCommand(m_commun, {m_form1, m_form2, this}, m_settings, core::English);
}

void TForm3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_browserLookedUp || m_watchingExposure || !windowHandle())
        return;
    m_watchingExposure = true;
    windowHandle()->installEventFilter(this);
}

bool TForm3::eventFilter(QObject* watched, QEvent* event)
{
    if (m_watchingExposure && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        m_watchingExposure = false;
        windowHandle()->removeEventFilter(this);
        // Queued: the exposure is painted first.
        QTimer::singleShot(0, this, [this] { lookUpBrowser(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TForm3::lookUpBrowser()
{
    if (m_browserLookedUp)
        return;
    m_browserLookedUp = true;
    try {
        m_browser = m_link.browser.lookUp();
        BrowserCommand = m_browser.command;
    } catch (const std::exception&) {
        QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), "erreur", QMessageBox::Ok,
                        this);
        box.exec();
    }
    if (BrowserCommand.empty())
        return;
    Image1->setCursor(Qt::PointingHandCursor);
    if (m_form1 && m_form1->Image1)
        m_form1->Image1->setCursor(Qt::PointingHandCursor);
}

void TForm3::showPage(int index)
{
    Notebook1->setCurrentIndex(index);
}

void TForm3::Button2Click()
{
    close();
}

void TForm3::Button3Click()
{
    showPage(Notebook1->currentIndex() + 1);
}

void TForm3::Button6Click()
{
    showPage(Notebook1->currentIndex() + 1);
}

void TForm3::Button5Click()
{
    showPage(Notebook1->currentIndex() - 1);
}

void TForm3::Button8Click()
{
    showPage(Notebook1->currentIndex() - 1);
}

void TForm3::Image1Click()
{
    lookUpBrowser();
    if (BrowserCommand.empty())
        return;
    LanceExe(WebSiteAddress);
}

void TForm3::LanceExe(const std::string& address)
{
    // The browser is started as its desktop entry or command says, the address in
    // the place it gives; nothing is rebuilt from the command text.
    const platform::LaunchResult result = m_link.launcher.launch(m_browser, address);
    if (!core::launchFailed(result.code))
        return;
    QWidget* owner = m_form1 && m_form1->isVisible() ? static_cast<QWidget*>(m_form1) : this;
    QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                    QString::fromStdString(core::launchFailureMessage(core::markControls(result.program), result.code)),
                    QMessageBox::Ok, owner);
    // It names the program: a path, not markup, shown in its own order on its line.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TForm3::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kalderyn::ui
