#include "unit2.h"

#include "accessibility.h"
#include "drivecombobox.h"
#include "errorreport.h"
#include "pictures.h"
#include "shown.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace kalderyn::ui {

namespace {

const QString NotFoundFrench = QString::fromUtf8("pas trouvé");
const QString NotFoundEnglish = QStringLiteral("not found");

constexpr int GroupWidth = 425;

// Labels reach the group box's edge: long paths are cut there, and a caption that
// grows in translation still shows.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, bool bold = false,
                  int right = GroupWidth - 8)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Paths are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->setGeometry(x, y, right - x, QFontMetrics(label->font()).height() + 2);
    return label;
}

} // namespace

TForm2::TForm2(core::Commun& commun, core::DirectoryLister& lister, platform::VolumeSource& volumes, QWidget* parent)
    : QDialog(parent), m_commun(commun), m_lister(lister)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromUtf8("Recherche des fichiers test"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(427, 349);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    setFont(font);

    GroupBox1 = new QGroupBox(QString::fromUtf8("unité à tester"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(0, 8, GroupWidth, 49);

    DriveComboBox1 = new DriveComboBox(volumes, GroupBox1, &commun.CurrentLanguage);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(8, 16, 145, 19);

    SpeedButton1 = new QToolButton(GroupBox1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&Rechercher"));
    SpeedButton1->setIcon(glyph(pictures::Cdrom));
    SpeedButton1->setIconSize(QSize(16, 16));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton1->setFocusPolicy(Qt::TabFocus);
    SpeedButton1->setGeometry(168, 16, 121, 25);
    // Every handler's error goes to the error report and the program goes on.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { reportErrors([this] { SpeedButton1Click(); }); });

    Button2 = new QPushButton(QStringLiteral("annuler"), GroupBox1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(336, 16, 75, 25);
    connect(Button2, &QPushButton::clicked, this, [this] { reportErrors([this] { Button2Click(); }); });

    GroupBox2 = new QGroupBox(QString::fromUtf8("fichiers sélectionnés"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(0, 64, GroupWidth, 281);

    // Up to where the folder being searched is shown.
    Label9 = makeLabel(GroupBox2, "Label9", QStringLiteral("Recherche :"), 16, 24, false, 80);
    Label10 = makeLabel(GroupBox2, "Label10", QStringLiteral("- - -"), 80, 24);
    Label1 = makeLabel(GroupBox2, "Label1", QString::fromUtf8("Fichier de 200 Ko à 500 Ko"), 16, 56, true);
    Label2 = makeLabel(GroupBox2, "Label2", NotFoundFrench, 16, 80);
    Label3 = makeLabel(GroupBox2, "Label3", QString::fromUtf8("Fichier de 500 Ko à 1 Mo"), 16, 112, true);
    Label4 = makeLabel(GroupBox2, "Label4", NotFoundFrench, 16, 136);
    Label5 = makeLabel(GroupBox2, "Label5", QString::fromUtf8("Fichier de 1 Mo à 5 Mo"), 16, 168, true);
    Label6 = makeLabel(GroupBox2, "Label6", NotFoundFrench, 16, 192);
    Label7 = makeLabel(GroupBox2, "Label7", QString::fromUtf8("Fichier de 5 Mo à 20 Mo"), 16, 224, true);
    Label8 = makeLabel(GroupBox2, "Label8", NotFoundFrench, 16, 248);

    ApplyAccessibleTexts({nullptr, this, nullptr}, core::French);

    // The walk's reports, queued from its worker thread.
    connect(&m_reports, &WalkReports::entered, this, &TForm2::folderEntered, Qt::QueuedConnection);
    connect(&m_reports, &WalkReports::taken, this, &TForm2::fileTaken, Qt::QueuedConnection);
    connect(&m_worker, &Worker::finished, this, [this](bool stopped) { reportErrors([&] { walkFinished(stopped); }); });
    connect(&m_worker, &Worker::failed, this, [this](const std::exception_ptr& error) { walkFailed(error); });
}

QLabel* TForm2::resultLabel(int sizeClass) const
{
    switch (sizeClass) {
    case 1:
        return Label2;
    case 2:
        return Label4;
    case 3:
        return Label6;
    case 4:
        return Label8;
    default:
        return nullptr;
    }
}

void TForm2::setResult(int sizeClass, const QString& text, const std::string& path)
{
    QLabel* label = resultLabel(sizeClass);
    if (!label)
        return;
    label->setText(text);
    m_resultPaths[static_cast<std::size_t>(sizeClass - 1)] = path;
}

void TForm2::SpeedButton1Click()
{
    if (m_worker.busy())
        return;
    m_foundMask = 0;
    core::ClearTestFiles(m_commun.TestFiles);

    // French whatever the language: a later switch translates these like any other.
    for (int sizeClass = 1; sizeClass <= 4; ++sizeClass)
        setResult(sizeClass, NotFoundFrench, {});

    m_afterStop = AfterStop::Nothing;
    m_walkCancelled = false;
    // With no volume to choose there is nothing to walk (an empty mount point
    // would make the mask of the root folder).
    const std::string drive = DriveComboBox1->drive();
    if (drive.empty()) {
        walkFinished(false);
        return;
    }
    // The drive and the search command are not to be changed while the walk goes on.
    SpeedButton1->setEnabled(false);
    DriveComboBox1->setEnabled(false);
    auto found = std::make_shared<int>(0);
    m_walkFound = found;
    core::TickClock& clock = *m_clock;
    m_worker.start([this, mask = core::folderMask(drive), found, &clock](std::stop_token stop) {
        core::FileSearch search(m_lister);
        search.setStopToken(std::move(stop));
        m_reports.begin(clock, FolderRepaintMs);
        search.searchfiles(mask, m_reports);
        *found = search.FoundMask;
    });
}

void TForm2::walkFailed(const std::exception_ptr& error)
{
    SpeedButton1->setEnabled(true);
    DriveComboBox1->setEnabled(true);
    Label10->setText(QStringLiteral("- - -"));
    if (m_walkCancelled)
        return;
    reportErrors([&] { std::rethrow_exception(error); });
}

void TForm2::walkFinished(bool stopped)
{
    SpeedButton1->setEnabled(true);
    DriveComboBox1->setEnabled(true);
    if (m_walkFound)
        m_foundMask = *m_walkFound;
    m_walkFound.reset();

    Label10->setText(QStringLiteral("- - -"));
    Label10->repaint();

    if (stopped || m_walkCancelled) {
        // "annuler" during the walk: what was found so far is handed over.
        if (m_afterStop == AfterStop::Commit)
            commit();
        m_afterStop = AfterStop::Nothing;
        return;
    }

    const QString text =
        m_foundMask == core::AllClassesFound
            ? QString::fromUtf8("Fichiers trouvés")
            : QString::fromUtf8("Certains fichiers n'ont pu être trouvés, les résultats en seront affectés");
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("searchMessage"));
    box.exec();

    if (m_foundMask != 0)
        Button2->setText(QStringLiteral("OK"));
}

void TForm2::Button2Click()
{
    if (m_worker.busy()) {
        m_afterStop = AfterStop::Commit;
        m_walkCancelled = true;
        m_worker.requestStop();
        return;
    }
    commit();
}

void TForm2::reject()
{
    if (m_worker.busy()) {
        m_afterStop = AfterStop::Nothing;
        m_walkCancelled = true;
        m_worker.requestStop();
    }
    QDialog::reject();
}

void TForm2::commit()
{
    for (int sizeClass = 1; sizeClass <= 4; ++sizeClass) {
        const QString text = resultLabel(sizeClass)->text();
        if (text == NotFoundFrench || text == NotFoundEnglish)
            continue;
        const std::string& path = m_resultPaths[static_cast<std::size_t>(sizeClass - 1)];
        // The label shows the path the walk listed: hand over those bytes. A text put
        // there by other means is taken as it reads.
        m_commun.TestFiles[sizeClass] = shownPath(path) == text ? path : QFile::encodeName(text).toStdString();
    }
    accept();
}

void TForm2::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        DriveComboBox1->refresh();
        // Centred on the screen at every opening, placed before the window is mapped.
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::setVisible(visible);
}

// The first folder at once, then at most one every FolderRepaintMs (the worker's
// reports are spaced so); the label is set back to "- - -" when the walk ends.
void TForm2::folderEntered(const QByteArray& folder)
{
    Label10->setText(shownPath(folder.toStdString()));
    Label10->repaint();
}

void TForm2::fileTaken(int sizeClass, const QByteArray& path)
{
    setResult(sizeClass, shownPath(path.toStdString()), path.toStdString());
}

} // namespace kalderyn::ui
