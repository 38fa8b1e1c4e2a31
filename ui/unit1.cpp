#include "unit1.h"

#include "accessibility.h"
#include "core/catalogue.h"
#include "core/results.h"
#include "curvewindow.h"
#include "drivetestwindow.h"
#include "errorreport.h"
#include "languages.h"
#include "pictures.h"
#include "platform/blockdevice.h"
#include "platform/mounts.h"
#include "platform/outputfile.h"
#include "platform/settings.h"
#include "resultkeeper.h"
#include "shown.h"
#include "surfacewindow.h"
#include "unit2.h"
#include "unit3.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace kalderyn::ui {

const QString TForm1::NoDrive = QStringLiteral("?:\\");

namespace {

// Client area: the heading above, the notebook of 389 × 132 aligned to the bottom.
constexpr int ClientWidth = 389;
constexpr int HeadingHeight = 104;
constexpr int NotebookHeight = 132;

QFont sansFont(int pixelHeight, bool bold = false)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry, int pixelHeight = 11,
                  bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Paths (Label12) are shown as they are, never read as markup; no label here holds any.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    label->setFont(sansFont(pixelHeight, bold));
    return label;
}

// A picture button: a 16 × 16 glyph with its greyed copy. Tab reaches it and Space
// presses it; a click leaves the focus where it was.
QToolButton* makeSpeedButton(QWidget* parent, const char* name, const QString& text, const QString& picture,
                             QRect geometry)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIconSize(QSize(16, 16));
    if (!picture.isEmpty())
        button->setIcon(glyph(picture));
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

} // namespace

TForm1::TForm1(core::Commun& commun, MeasureSetup setup, platform::IniFile& settings, QWidget* parent)
    : QMainWindow(parent), m_commun(commun), m_setup(std::move(setup)), m_settings(settings)
{
    if (!m_setup.mountPointOf)
        m_setup.mountPointOf = platform::mountPointOf;
    m_probes = {platform::bytesDeliveredBehind, platform::allocatedBytes};

    setObjectName("Form1");
    setWindowTitle("Kalderyn");
    setFont(sansFont(11));

    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(ClientWidth, HeadingHeight + NotebookHeight);
    setCentralWidget(client);

    buildHeading(client);

    Notebook1 = new QStackedWidget(client);
    Notebook1->setObjectName("Notebook1");
    Notebook1->setGeometry(0, HeadingHeight, ClientWidth, NotebookHeight);
    const char* pageNames[] = {"Début", "calcul", "Fin"};
    for (const char* pageName : pageNames) {
        auto* page = new QWidget(Notebook1);
        page->setObjectName(QString::fromUtf8(pageName));
        Notebook1->addWidget(page);
    }
    buildPage0(Notebook1->widget(0));
    buildPage1(Notebook1->widget(1));
    buildPage2(Notebook1->widget(2));
    buildMenu();
    CurveWindow1 = new CurveWindow(m_setup.decimalSeparator, platform::writeOwnFile, this);

    // Fixed size: the client area and the menu bar, nothing to resize.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(10);

    // Every handler's error goes to the error report and the program goes on.
    const auto handler = [this](void (TForm1::*method)()) {
        return [this, method] { reportErrors([this, method] { (this->*method)(); }); };
    };
    // A radio button's click handler runs when it becomes checked, by the user or not.
    connect(RadioButton1, &QRadioButton::toggled, this, [run = handler(&TForm1::RadioButton1Click)](bool checked) {
        if (checked)
            run();
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [run = handler(&TForm1::RadioButton2Click)](bool checked) {
        if (checked)
            run();
    });
    connect(SpeedButton1, &QToolButton::clicked, this, handler(&TForm1::SpeedButton1Click));
    connect(SpeedButton3, &QToolButton::clicked, this, handler(&TForm1::SpeedButton3Click));
    connect(SpeedButton4, &QToolButton::clicked, this, handler(&TForm1::SpeedButton4Click));
    connect(SpeedButton5, &QToolButton::clicked, this, handler(&TForm1::SpeedButton5Click));
    connect(SpeedButton6, &QToolButton::clicked, this, handler(&TForm1::SpeedButton6Click));
    connect(SpeedButton9, &QToolButton::clicked, this, handler(&TForm1::SpeedButton9Click));
    connect(Image1, &ClickableImage::clicked, this, handler(&TForm1::Image1Click));
    connect(Quitter1, &QAction::triggered, this, handler(&TForm1::Quitter1Click));
    connect(Franais1, &QAction::triggered, this, handler(&TForm1::Franais1Click));
    connect(English1, &QAction::triggered, this, handler(&TForm1::English1Click));
    connect(CourbeDeLecture1, &QAction::triggered, this, handler(&TForm1::CourbeDeLecture1Click));
    connect(ConserverResultats1, &QAction::triggered, this, handler(&TForm1::ConserverResultats1Click));
    connect(Historique2, &QAction::triggered, this, handler(&TForm1::Historique2Click));
    connect(TestDuLecteur1, &QAction::triggered, this, handler(&TForm1::TestDuLecteur1Click));
    connect(AnalyseDeSurface1, &QAction::triggered, this, handler(&TForm1::AnalyseDeSurface1Click));
    connect(Timer1, &QTimer::timeout, this, handler(&TForm1::Timer1Timer));

    // A test's reports, queued from its worker thread: the progress bar after each file,
    // the read curve's samples as they come (the curve window spaces its own repaints).
    connect(&m_reports, &RunReports::progressed, ProgressBar1, &QProgressBar::setValue, Qt::QueuedConnection);
    connect(
        &m_reports, &RunReports::sampled, this,
        [this](std::size_t file, const core::FileCurve& latest) { CurveWindow1->addSample(file, latest); },
        Qt::QueuedConnection);
    connect(&m_worker, &Worker::finished, this, [this](bool stopped) { reportErrors([&] { runFinished(stopped); }); });
    connect(&m_worker, &Worker::failed, this, [this](const std::exception_ptr& error) { runFailed(error); });

    // Tab goes through the test source, the drive button, the start and the logo, the
    // result page, then round to the heading's buttons, which come first in the chain.
    setTabOrder(SpeedButton4, SpeedButton1);
    setTabOrder(SpeedButton1, Image1);
    ApplyAccessibleTexts({this, nullptr, nullptr}, core::French);

    FormCreate();
    // The focus starts on the test source, as the first control of the page.
    (RadioButton1->isEnabled() ? RadioButton1 : RadioButton2)->setFocus();
    Timer1->start();
}

TForm1::~TForm1() = default;

void TForm1::buildHeading(QWidget* client)
{
    Label13 = makeLabel(client, "Label13", QString::fromUtf8("Cet utilitaire estime la vitesse"), QRect(80, 0, 278, 20),
                        16, true);
    Label14 =
        makeLabel(client, "Label14", QString::fromUtf8("de votre lecteur de CDROM"), QRect(80, 24, 278, 20), 16, true);
    Label6 = makeLabel(client, "Label6", QString::fromUtf8("Test n° 1"), QRect(160, 56, 160, 17), 13, true);

    SpeedButton5 = makeSpeedButton(client, "SpeedButton5", {}, pictures::Question, QRect(360, 8, 25, 25));
    SpeedButton5->setToolTip("infos");
    SpeedButton6 = makeSpeedButton(client, "SpeedButton6", {}, pictures::Door, QRect(360, 40, 25, 25));
    SpeedButton6->setToolTip("quitter");
    // The language toggle takes a flag from one of the two holders once a language is set.
    SpeedButton9 = makeSpeedButton(client, "SpeedButton9", {}, {}, QRect(360, 72, 25, 25));
    SpeedButton7 = makeSpeedButton(client, "SpeedButton7", {}, pictures::FlagFr, QRect(328, 72, 25, 25));
    SpeedButton7->setEnabled(false);
    SpeedButton7->setVisible(false);
    SpeedButton8 = makeSpeedButton(client, "SpeedButton8", {}, pictures::FlagUk, QRect(296, 72, 25, 25));
    SpeedButton8->setEnabled(false);
    SpeedButton8->setVisible(false);
}

void TForm1::buildPage0(QWidget* page)
{
    SpeedButton1 = makeSpeedButton(page, "SpeedButton1", "&Commencer", pictures::Clock, QRect(48, 16, 105, 25));

    Image1 = new ClickableImage(page);
    Image1->setObjectName("Image1");
    Image1->setGeometry(16, 56, 162, 43);
    Image1->setPixmap(picture(pictures::Logo, QSize(162, 43), devicePixelRatio()));
    Image1->setToolTip("connexion au site MORVANTIS");

    Label10 = makeLabel(page, "Label10", QString::fromUtf8(KALDERYN_WEBSITE_ADDRESS), QRect(0, 104, 194, 16));
    Label10->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    GroupBox1 = new QGroupBox(QString::fromUtf8("Fichiers de test"), page);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(200, 16, 177, 105);

    RadioButton1 = new QRadioButton(QString::fromUtf8("Répertoire par défaut"), GroupBox1);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setGeometry(8, 18, 165, 17);
    RadioButton1->setToolTip(QString::fromUtf8("répertoire utilisateur lorsque cet utilitaire est lancé depuis un CD"));
    RadioButton1->setChecked(true);

    Label11 = makeLabel(GroupBox1, "Label11", QStringLiteral("./media/"), QRect(26, 36, 140, 14));

    RadioButton2 = new QRadioButton(QString::fromUtf8("Changer d'unité"), GroupBox1);
    RadioButton2->setObjectName("RadioButton2");
    RadioButton2->setGeometry(8, 56, 132, 17);
    RadioButton2->setToolTip(QString::fromUtf8("sélectionner l'unité à tester"));

    SpeedButton4 = makeSpeedButton(GroupBox1, "SpeedButton4", {}, pictures::FolderTree, QRect(144, 52, 25, 25));
    SpeedButton4->setEnabled(false);

    Label12 = makeLabel(GroupBox1, "Label12", NoDrive, QRect(26, 80, 145, 14));
    Label12->setEnabled(false);
}

void TForm1::buildPage1(QWidget* page)
{
    Label2 = makeLabel(page, "Label2", QString::fromUtf8("Veuillez patienter ..."), QRect(70, 34, 249, 18), 13, true);
    Label2->setAlignment(Qt::AlignCenter);

    ProgressBar1 = new QProgressBar(page);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(70, 64, 249, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
}

void TForm1::buildPage2(QWidget* page)
{
    Label1 = makeLabel(page, "Label1", QString::fromUtf8("Résultat :"), QRect(8, 12, 84, 20), 16);
    Label3 = makeLabel(page, "Label3", QStringLiteral("0 k/s"), QRect(92, 12, 134, 20), 16);
    Label4 = makeLabel(page, "Label4", QString::fromUtf8("Vitesse :"), QRect(8, 42, 84, 20), 16);
    Label5 = makeLabel(page, "Label5", QStringLiteral("X n"), QRect(92, 42, 134, 20), 16);

    SpeedButton3 = makeSpeedButton(page, "SpeedButton3", "&Recommencer", pictures::Clock, QRect(8, 88, 105, 25));

    Label7 = makeLabel(page, "Label7", QString::fromUtf8("Tests précédants :"), QRect(228, 6, 150, 17), 13);
    Label7->setEnabled(false);

    ListBox1 = new QListWidget(page);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(228, 26, 81, 57);
    ListBox1->setFont(sansFont(13));
    ListBox1->setEnabled(false);

    Label8 = makeLabel(page, "Label8", QString::fromUtf8("Moyenne :"), QRect(228, 94, 80, 17), 13);
    Label8->setEnabled(false);
    Label9 = makeLabel(page, "Label9", QStringLiteral("- - . - -"), QRect(306, 94, 80, 17), 13, true);
    Label9->setEnabled(false);

    // In the free space under the factor; only a result with a caveat shows it.
    CaveatLine = makeLabel(page, "CaveatLine", {}, QRect(8, 66, 218, 17));
    QPalette palette = CaveatLine->palette();
    palette.setColor(QPalette::WindowText, QColor(0xA0, 0x00, 0x00));
    CaveatLine->setPalette(palette);
    CaveatLine->hide();

    // Beside the restart button, in the room left free on this page.
    KeepLine = makeLabel(page, "KeepLine", {}, QRect(118, 86, 106, 28));
    KeepLine->setWordWrap(true);
    KeepLine->setPalette(palette);
    KeepLine->hide();
}

void TForm1::buildMenu()
{
    Quitter1 = new QAction("&Quitter", this);
    Quitter1->setObjectName("Quitter1");

    Langue1 = new QMenu("Langue", this);
    Langue1->setObjectName("Langue1");
    Franais1 = Langue1->addAction(QString::fromUtf8("Français"));
    Franais1->setObjectName("Franais1");
    Franais1->setCheckable(true);
    Franais1->setChecked(true);
    English1 = Langue1->addAction("&English");
    English1->setObjectName("English1");
    English1->setCheckable(true);

    Historique1 = new QMenu(said(core::texts::HistoryMenu, core::French), this);
    Historique1->setObjectName("Historique1");
    Historique2 = Historique1->addAction(said(core::texts::HistoryItem, core::French));
    Historique2->setObjectName("Historique2");
    ConserverResultats1 = Historique1->addAction(said(core::texts::KeepResultsItem, core::French));
    ConserverResultats1->setObjectName("ConserverResultats1");
    ConserverResultats1->setCheckable(true);
    // As saved until a keeper is handed over, which then owns the choice.
    ConserverResultats1->setChecked(keepingSaved(m_settings));

    Courbe1 = new QMenu(said(core::texts::CurveMenu, core::French), this);
    Courbe1->setObjectName("Courbe1");
    CourbeDeLecture1 = Courbe1->addAction(said(core::texts::ReadCurveItem, core::French));
    CourbeDeLecture1->setObjectName("CourbeDeLecture1");

    Lecteur1 = new QMenu(said(core::texts::DriveMenu, core::French), this);
    Lecteur1->setObjectName("Lecteur1");
    TestDuLecteur1 = Lecteur1->addAction(said(core::texts::DriveTestItem, core::French));
    TestDuLecteur1->setObjectName("TestDuLecteur1");
    AnalyseDeSurface1 = Lecteur1->addAction(said(core::texts::SurfaceScanItem, core::French));
    AnalyseDeSurface1->setObjectName("AnalyseDeSurface1");
}

void TForm1::applyCurveLanguage(core::Language language)
{
    Courbe1->setTitle(said(core::texts::CurveMenu, language));
    CourbeDeLecture1->setText(said(core::texts::ReadCurveItem, language));
    CurveWindow1->setLanguage(language);
    Lecteur1->setTitle(said(core::texts::DriveMenu, language));
    TestDuLecteur1->setText(said(core::texts::DriveTestItem, language));
    if (DriveTestWindow1)
        DriveTestWindow1->setLanguage(language);
    AnalyseDeSurface1->setText(said(core::texts::SurfaceScanItem, language));
    if (SurfaceWindow1)
        SurfaceWindow1->setLanguage(language);
}

core::Language TForm1::languageInForce() const
{
    return core::spoken(m_commun.CurrentLanguage);
}

void TForm1::setDriveTestWindow(DriveTestWindow* window)
{
    DriveTestWindow1 = window;
    if (DriveTestWindow1) {
        DriveTestWindow1->setLanguage(languageInForce());
        DriveTestWindow1->setResultKeeper(m_keeper);
    }
}

void TForm1::setDriveTestWindowMaker(std::function<DriveTestWindow*(QWidget* parent)> make)
{
    m_makeDriveTestWindow = std::move(make);
}

void TForm1::setSurfaceWindow(SurfaceWindow* window)
{
    SurfaceWindow1 = window;
    if (SurfaceWindow1) {
        SurfaceWindow1->setLanguage(languageInForce());
        SurfaceWindow1->setResultKeeper(m_keeper);
    }
}

void TForm1::setSurfaceWindowMaker(std::function<SurfaceWindow*(QWidget* parent)> make)
{
    m_makeSurfaceWindow = std::move(make);
}

void TForm1::setResultKeeper(ResultKeeper* keeper)
{
    m_keeper = keeper;
    if (m_keeper) {
        ConserverResultats1->setChecked(m_keeper->keeping());
        connect(m_keeper, &ResultKeeper::keepingChanged, ConserverResultats1, &QAction::setChecked);
    }
    if (DriveTestWindow1)
        DriveTestWindow1->setResultKeeper(m_keeper);
    if (SurfaceWindow1)
        SurfaceWindow1->setResultKeeper(m_keeper);
}

bool TForm1::waitForKeeping(std::chrono::milliseconds timeout)
{
    return !m_keeper || m_keeper->waitForKeeping(timeout);
}

void TForm1::TestDuLecteur1Click()
{
    if (!DriveTestWindow1 && m_makeDriveTestWindow)
        setDriveTestWindow(m_makeDriveTestWindow(this));
    if (!DriveTestWindow1)
        return;
    DriveTestWindow1->show();
    DriveTestWindow1->raise();
    DriveTestWindow1->activateWindow();
}

void TForm1::AnalyseDeSurface1Click()
{
    if (!SurfaceWindow1 && m_makeSurfaceWindow)
        setSurfaceWindow(m_makeSurfaceWindow(this));
    if (!SurfaceWindow1)
        return;
    SurfaceWindow1->show();
    SurfaceWindow1->raise();
    SurfaceWindow1->activateWindow();
}

void TForm1::applyHistoryLanguage(core::Language language)
{
    Historique1->setTitle(said(core::texts::HistoryMenu, language));
    Historique2->setText(said(core::texts::HistoryItem, language));
    ConserverResultats1->setText(said(core::texts::KeepResultsItem, language));
    if (HistoryWindow1)
        HistoryWindow1->setLanguage(static_cast<core::Language>(language));
    showKeepOutcome();
}

void TForm1::Historique2Click()
{
    if (!HistoryWindow1) {
        HistoryWindow1 = new HistoryWindow(m_setup.decimalSeparator, m_historyStore, this);
        HistoryWindow1->setLanguage(languageInForce());
        if (m_keeper)
            connect(m_keeper, &ResultKeeper::kept, HistoryWindow1, &HistoryWindow::storeChanged);
    } else {
        HistoryWindow1->reload(); // results kept since it was last shown
    }
    HistoryWindow1->show();
    HistoryWindow1->raise();
    HistoryWindow1->activateWindow();
}

void TForm1::ConserverResultats1Click()
{
    // The choice holds for this run even when it cannot be saved: the error report
    // then says so.
    if (m_keeper)
        m_keeper->setKeeping(ConserverResultats1->isChecked());
    else
        saveKeeping(m_settings, ConserverResultats1->isChecked());
}

void TForm1::showKeepOutcome()
{
    showNotKeptLine(*KeepLine, m_keepOutcome.problem, languageInForce());
}

void TForm1::CourbeDeLecture1Click()
{
    CurveWindow1->show();
    CurveWindow1->raise();
    CurveWindow1->activateWindow();
}

// The bar itself is made when the window first shows: it loads the style's pictures,
// which the first window, the information window, does not need.
void TForm1::buildMenuBar()
{
    if (MainMenu1)
        return;
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    MainMenu1->addAction(Quitter1);
    MainMenu1->addMenu(Langue1);
    MainMenu1->addMenu(Courbe1);
    // The menu holds what can be opened: each item only when its window can be made.
    TestDuLecteur1->setVisible(DriveTestWindow1 || m_makeDriveTestWindow);
    AnalyseDeSurface1->setVisible(SurfaceWindow1 || m_makeSurfaceWindow);
    if (DriveTestWindow1 || m_makeDriveTestWindow || SurfaceWindow1 || m_makeSurfaceWindow)
        MainMenu1->addMenu(Lecteur1);
    MainMenu1->addMenu(Historique1);
    ApplyAccessibleTexts({this, nullptr, nullptr}, languageInForce());
    layout()->activate();
}

void TForm1::setVisible(bool visible)
{
    if (visible)
        buildMenuBar();
    QMainWindow::setVisible(visible);
}

void TForm1::setForms(TForm2* form2, TForm3* form3)
{
    m_form2 = form2;
    m_form3 = form3;
}

std::string TForm1::programFolder() const
{
    const auto slash = m_setup.executablePath.rfind('/');
    return slash == std::string::npos ? std::string() : m_setup.executablePath.substr(0, slash + 1);
}

void TForm1::FormCreate()
{
    // Out of sight until the start-up presentation places the window.
    move(x(), -200);

    core::ClearTestFiles(m_commun.TestFiles);

    // The folder exists when it can be listed: a listing always holds "." and "..".
    const bool mediaFound = !m_setup.lister.list(core::folderMask(programFolder() + "media")).empty();
    if (!mediaFound) {
        // Checking the other choice is what unchecks this one in an exclusive group.
        RadioButton2->setChecked(true);
        RadioButton1->setChecked(false);
        RadioButton1->setEnabled(false);
        Label11->setEnabled(false);
        SpeedButton1->setEnabled(false);
        Label12->setEnabled(true);
        SpeedButton4->setEnabled(true);
    }

    Notebook1->setCurrentIndex(0);
    TestNumber = 1;
}

void TForm1::RadioButton1Click()
{
    Label11->setEnabled(true);
    SpeedButton1->setEnabled(true);
    Label12->setEnabled(false);
    SpeedButton4->setEnabled(false);
}

void TForm1::RadioButton2Click()
{
    Label11->setEnabled(false);
    if (Label12->text() == NoDrive)
        SpeedButton1->setEnabled(false);
    Label12->setEnabled(true);
    SpeedButton4->setEnabled(true);
}

void TForm1::SpeedButton1Click()
{
    if (m_worker.busy())
        return;
    ProgressBar1->setValue(0);
    ProgressBar1->repaint();

    // "Veuillez patienter" is on screen before the reading starts.
    Notebook1->setCurrentIndex(1);
    Notebook1->repaint();

    // The worker gets copies of what it reads: the window may change meanwhile.
    const bool fromFolder = RadioButton1->isChecked();
    if (fromFolder)
        MediaMask = core::folderMask(programFolder() + "media");
    const core::FileTestSource source = fromFolder ? core::FileTestSource::ofFolder(programFolder() + "media")
                                                   : core::FileTestSource::ofPicks(m_commun.TestFiles);
    m_runKind = fromFolder ? core::StoredKind::MediaFolder : core::StoredKind::FoundFiles;
    m_runPlaces = core::testPlaces(source);
    auto report = std::make_shared<core::RunReport>();
    m_runReport = report;
    setRunControlsEnabled(false);
    CurveWindow1->startTest();
    m_worker.start([this, source, report](std::stop_token stop) {
        core::Measurement measurement(m_setup.lister, m_setup.reader, m_setup.clock);
        measurement.setStopToken(std::move(stop));
        *report = core::runFileTest(measurement, source, m_probes, m_reports);
    });
}

void TForm1::setRunControlsEnabled(bool enabled)
{
    Notebook1->widget(0)->setEnabled(enabled);
    Notebook1->widget(2)->setEnabled(enabled);
}

void TForm1::runFailed(const std::exception_ptr& error)
{
    setRunControlsEnabled(true);
    if (m_closing)
        return;
    // The error report shows what happened; the user must be able to start again.
    returnFromFailedRun();
    reportErrors([&] { std::rethrow_exception(error); });
}

void TForm1::runFinished(bool stopped)
{
    setRunControlsEnabled(true);
    if (stopped || m_closing)
        return; // the program is ending: nothing is shown for a test cut short
    const core::RunResult result = m_runReport->result;
    CurveWindow1->finishTest(result.curves);
    if (!result.timed()) {
        returnFromFailedRun();
        showRunMessage(result);
        return;
    }

    const long double factor = core::factorOf(result.speed);
    Label3->setText(fromBytes(core::speedText(result.speed)));
    Label5->setText(fromBytes(core::factorLabelText(core::factorText(factor, m_setup.decimalSeparator))));
    m_caveats = core::caveatsOf(*m_runReport);
    showCaveats();
    Notebook1->setCurrentIndex(2);
    m_hasResult = true;
    m_resultFiled = false;
    if (TestNumber >= 2)
        Moyenne();
    keepResult();
}

void TForm1::keepResult()
{
    m_keepOutcome = {};
    showKeepOutcome();
    if (!m_keeper)
        return;
    // The answer comes back to page 2 unless another test has ended since.
    m_keeper->keep({core::storedResultOf(*m_runReport, m_runKind, TestNumber, {})}, m_runPlaces, this,
                   [this, testNumber = TestNumber](const core::KeepOutcome& outcome) {
                       if (TestNumber != testNumber)
                           return;
                       m_keepOutcome = outcome;
                       showKeepOutcome();
                       if (!outcome.movedAside.empty())
                           showMovedAside(this, outcome, languageInForce());
                   });
}

void TForm1::returnFromFailedRun()
{
    Notebook1->setCurrentIndex(m_hasResult ? 2 : 0);
}

void TForm1::showRunMessage(const core::RunResult& result)
{
    const QString text =
        result.bytes == 0
            ? QString::fromUtf8("Aucun octet n'a pu être lu dans les fichiers de test : la vitesse ne peut être "
                                "calculée.")
            : QString::fromUtf8("Les fichiers de test ont été lus trop vite pour que la lecture puisse être "
                                "chronométrée : la vitesse ne peut être calculée.");
    QMessageBox box(QMessageBox::Information, "Information", text, QMessageBox::Ok, this);
    box.setObjectName("RunMessage");
    box.exec();
}

void TForm1::showCaveats()
{
    if (m_caveats.empty()) {
        CaveatLine->hide();
        CaveatLine->clear();
        CaveatLine->setToolTip({});
        CaveatLine->setAccessibleName({});
        CaveatLine->setAccessibleDescription({});
        return;
    }
    const core::Language language = languageInForce();
    QString line = fromBytes(core::caveatLine(core::mostSerious(m_caveats), language, m_setup.decimalSeparator));
    const QString more = m_caveats.size() > 1 ? QStringLiteral(" (+%1)").arg(m_caveats.size() - 1) : QString();
    // The short texts fit the line in the program's own font; with a wider one the text
    // gives way, never the count of the others.
    const QFontMetrics metrics = CaveatLine->fontMetrics();
    if (metrics.horizontalAdvance(line + more) > CaveatLine->width())
        line = metrics.elidedText(line, Qt::ElideRight, CaveatLine->width() - metrics.horizontalAdvance(more));
    line += more;
    QStringList sentences;
    for (const core::Caveat& caveat : m_caveats)
        sentences << shownText(fromBytes(core::caveatSentence(caveat, language, m_setup.decimalSeparator)));
    CaveatLine->setText(line);
    CaveatLine->setToolTip(plainToolTip(sentences.join('\n')));
    CaveatLine->setAccessibleName(line);
    CaveatLine->setAccessibleDescription(sentences.join('\n'));
    CaveatLine->show();
}

void TForm1::SpeedButton3Click()
{
    if (m_worker.busy())
        return;
    ++TestNumber;
    Label6->setText(fromBytes(core::testNumberText(TestNumber)));
    ListBox1->setEnabled(true);
    Label7->setEnabled(true);
    // The figure on page 2 goes to the history once: after a run that failed it is
    // still the one filed by the restart before, and filing it again would count it twice.
    if (!m_resultFiled) {
        ListBox1->addItem(fromBytes(core::factorFromLabel(Label5->text().toStdString())));
        m_resultFiled = true;
    }
    Notebook1->setCurrentIndex(0);
    repaint();
    SpeedButton1Click();
}

void TForm1::Moyenne()
{
    std::vector<std::string> history;
    history.reserve(static_cast<std::size_t>(ListBox1->count()));
    for (int row = 0; row < ListBox1->count(); ++row)
        history.push_back(ListBox1->item(row)->text().toStdString());
    const std::string current = core::factorFromLabel(Label5->text().toStdString());
    Label9->setText(fromBytes(core::averageText(history, current, m_setup.decimalSeparator)));
    Label8->setEnabled(true);
    Label9->setEnabled(true);
}

void TForm1::SpeedButton4Click()
{
    if (m_form2)
        m_form2->exec();
    for (int slot = core::TestFilesSlots::First; slot <= core::TestFilesSlots::Last; ++slot) {
        const std::string& path = m_commun.TestFiles[slot];
        if (path.empty())
            continue;
        SpeedButton1->setEnabled(true);
        // The volume stands where the drive letter did; a file that can no longer be
        // examined still names its folder rather than leaving "no drive chosen".
        std::string volume = m_setup.mountPointOf(path);
        if (volume.empty())
            volume = path.substr(0, path.rfind('/') + 1);
        Label12->setText(shownPath(volume));
        return;
    }
}

void TForm1::SpeedButton5Click()
{
    if (!m_form3)
        return;
    m_form3->Notebook1->setCurrentIndex(0);
    m_form3->show();
    m_form3->raise();
    m_form3->activateWindow();
}

void TForm1::SpeedButton6Click()
{
    close();
}

void TForm1::Quitter1Click()
{
    close();
}

void TForm1::takeFlag(const QToolButton* holder)
{
    SpeedButton9->setIcon(holder->icon());
    NameFlagButton(*this, languageInForce());
}

// The flag shows the language that pressing it switches to.
void TForm1::SpeedButton9Click()
{
    if (m_commun.CurrentLanguage == core::French) {
        m_commun.CurrentLanguage = core::English;
        takeFlag(SpeedButton7);
        English1Click();
    } else {
        m_commun.CurrentLanguage = core::French;
        takeFlag(SpeedButton8);
        Franais1Click();
    }
}

void TForm1::Franais1Click()
{
    LanguageCommand(m_commun, {this, m_form2, m_form3}, m_settings, core::French);
}

void TForm1::English1Click()
{
    LanguageCommand(m_commun, {this, m_form2, m_form3}, m_settings, core::English);
}

void TForm1::Image1Click()
{
    if (m_form3)
        m_form3->Image1Click();
}

void TForm1::Timer1Timer()
{
    // A message box shown while the windows are still being made runs the event loop:
    // wait for the information window rather than skip it.
    if (!m_form3)
        return;
    Timer1->stop();
    hide();
    m_form3->exec();

    // Placed with its menu bar, before it shows.
    buildMenuBar();
    centreOnScreen();
    const QSize before = frameGeometry().size();
    show();
    // Before the first show the frame is not known and the outer size is the window's
    // own; once shown the system may have told it, and the window is placed again.
    if (frameGeometry().size() != before)
        centreOnScreen();
}

void TForm1::centreOnScreen()
{
    const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = where ? where->geometry() : QRect(0, 0, 0, 0);
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // The main window's close ends the program, whatever other window is open; exit()
    // rather than quit() so that no other window can refuse it. A test under way is
    // stopped at its next block and shows nothing.
    if (event->isAccepted()) {
        m_closing = true;
        m_worker.requestStop();
        if (DriveTestWindow1) // asked now, so that it has ended by the time the program leaves
            DriveTestWindow1->stopTests(std::chrono::milliseconds(0));
        if (SurfaceWindow1)
            SurfaceWindow1->stopScan(std::chrono::milliseconds(0));
        QCoreApplication::exit(0);
    }
}

} // namespace kalderyn::ui
