// The drive-test window: its menu after "Courbe", a run on its worker thread against a fake
// drive (figures, curve, drive's name as plain text, accessible description, both
// languages), Stop marking the result cut, a failure shown as plain text, a read error
// that keeps the partial curve, and what it saves. Offscreen; renderings of both
// languages go to the shots folder.
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakemedium.h"
#include "fakes/fakesettings.h"
#include "fakes/fakevolumes.h"
#include "ui/curveplot.h"
#include "ui/drivecombobox.h"
#include "ui/drivetestwindow.h"
#include "ui/resultkeeper.h"
#include "ui/unit1.h"

#include "cli/drivetests.h"

#include "core/errors.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <mutex>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

using namespace kalderyn;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

// A CD-sized drive read at constant angular velocity on a fake clock; it can hold each
// zone until the test lets it go on, and can fail.
class FakeTester : public core::DriveTester {
public:
    core::DriveTestReport run(const core::DriveTestRequest& request, core::DriveTestListener& listener,
                              std::stop_token stop) override
    {
        if (!failure.empty())
            throw core::IoError(failure, "/dev/sr\x1b"
                                         "0");
        core::DriveTestReport report;
        report.path = request.path;
        report.device = "/dev/sr0";
        report.volume = request.path;
        report.drive = {"/dev/sr0", "PLEXTOR\x07", "DVDR PX-891SA", "1.06", "ata", true, true, core::MediumKind::dvd};
        report.memory = memory;
        report.mediumBytes = 700 * MiB;
        listener.opened(report);
        fakes::FakeClock clock;
        const double bytes = 700.0 * MiB;
        fakes::FakeMedium medium(clock, 700 * MiB,
                                 [bytes](double at) { return 3.0e6 * std::sqrt(1.0 + 4.38 * at / bytes); });
        medium.spinUpSeconds = 1.8;
        medium.failAtRead = failAtRead;
        medium.failurePath = "/dev/sr\x1b"
                             "0";
        struct Slow : core::DriveTestListener {
            core::DriveTestListener& inner;
            std::atomic<bool>& hold;
            explicit Slow(core::DriveTestListener& l, std::atomic<bool>& h) : inner(l), hold(h) {}
            void spinUp(std::optional<std::uint64_t> ns) override { inner.spinUp(ns); }
            void scanPoint(const core::ScanPoint& p) override
            {
                inner.scanPoint(p);
                while (hold)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            void progress(int percent) override { inner.progress(percent); }
            void accessRead(const core::AccessSample& s) override { inner.accessRead(s); }
            void accessStarted() override { inner.accessStarted(); }
        } slow(listener, holdEachZone);
        core::runDriveTests(medium, clock, request, slow, stop, report);
        return report;
    }
    std::string failure;
    std::size_t failAtRead = 0; // a read of the medium that fails, 1 the first; 0 none
    std::atomic<bool> holdEachZone = false;
    std::optional<core::MemoryMedium> memory; // what serves the medium from memory, if anything
};

// The main window on a fake file system, its timer stopped, with window as its drive's tests.
struct MainWindow {
    explicit MainWindow(ui::DriveTestWindow* window)
    {
        form.Timer1->stop();
        form.setDriveTestWindow(window);
    }

    fakes::FakeClock clock;
    fakes::FakeFileSystem fs{&clock};
    core::Commun commun;
    fakes::MemorySettings settings;
    ui::TForm1 form{commun, ui::MeasureSetup{fs, fs, clock, "/opt/kalderyn/kalderyn", ',', {}}, settings};
};

} // namespace

class DriveTestWindowTest : public QObject {
    Q_OBJECT

private:
    fakes::FakeVolumes m_volumes;
    FakeTester m_tester;
    std::map<std::string, std::string> m_written;
    std::unique_ptr<ui::DriveTestWindow> m_window;

    ui::DriveTestWindow::WriteFile writer()
    {
        return [this](const std::string& path, const std::string& content) {
            m_written[path] = content;
            return std::string();
        };
    }
    bool runToEnd()
    {
        QSignalSpy ended(m_window.get(), &ui::DriveTestWindow::testsEnded);
        m_window->StartButton->click();
        return ended.wait(10000);
    }
    QString figure(const QString& label) const
    {
        for (int row = 0; row < m_window->FiguresTable->rowCount(); ++row)
            if (m_window->FiguresTable->item(row, 0)->text() == label)
                return m_window->FiguresTable->item(row, 1)->text();
        return {};
    }

private slots:
    void init()
    {
        m_volumes = fakes::FakeVolumes{};
        m_volumes.add("/media/cdrom", "DISQUE", platform::VolumeKind::Optical);
        m_tester.failure.clear();
        m_tester.holdEachZone = false;
        m_tester.failAtRead = 0;
        m_tester.memory.reset();
        m_written.clear();
        m_window = std::make_unique<ui::DriveTestWindow>(m_volumes, m_tester, ',', writer());
        m_window->VolumeBox->setDrive("/media/cdrom");
    }
    void cleanup() { m_window.reset(); }

    // Opening the window reads the drive list and chooses its first volume: Start
    // needs no visit to the list first.
    void openingReadsTheDriveList()
    {
        m_window = std::make_unique<ui::DriveTestWindow>(m_volumes, m_tester, ',', writer());
        QCOMPARE(m_window->VolumeBox->count(), 0);
        m_window->show();
        QCOMPARE(m_window->VolumeBox->count(), 1);
        QCOMPARE(m_window->VolumeBox->drive(), std::string("/media/cdrom"));
        // A volume that does not answer is said so in the window's language, whichever it was
        // opened in.
        m_volumes.list.back().answer = platform::VolumeAnswer::NotAnswering;
        m_window->VolumeBox->refresh();
        for (const core::Language language : {core::English, core::French}) {
            m_window->setLanguage(language);
            QVERIFY2(m_window->VolumeBox->itemText(0).endsWith(language == core::English
                                                                   ? QStringLiteral(" (not answering)")
                                                                   : QString::fromUtf8(" (ne répond pas)")),
                     qPrintable(m_window->VolumeBox->itemText(0)));
        }
    }

    // A finished scan goes to the results store once, as a drive scan under the drive's
    // name, and the access test run with it as a result of its own with its times in ms,
    // when keeping is on; the History menu comes after the drive's.
    void finishedScanIsKeptOnce()
    {
        MainWindow mainWindow(m_window.get());
        ui::TForm1& form = mainWindow.form;
        std::vector<core::StoredResult> kept;
        std::vector<std::vector<std::string>> keptPlaces;
        std::mutex keptMutex;
        core::StoreProblem problem = core::StoreProblem::None;
        ui::ResultKeeper keeper(mainWindow.settings,
                                [&](core::StoredResult& result, const std::vector<std::string>& places) {
                                    const std::lock_guard lock(keptMutex);
                                    kept.push_back(result);
                                    keptPlaces.push_back(places);
                                    core::KeepOutcome outcome;
                                    outcome.problem = problem;
                                    return outcome;
                                });
        form.setResultKeeper(&keeper);
        form.show();
        const QList<QAction*> menus = form.MainMenu1->actions();
        QCOMPARE(menus.indexOf(form.Historique1->menuAction()), menus.indexOf(form.Lecteur1->menuAction()) + 1);

        QVERIFY(runToEnd());
        QVERIFY(form.waitForKeeping(std::chrono::seconds(5)));
        QCOMPARE(int(kept.size()), 2);
        QCOMPARE(keptPlaces[0], std::vector<std::string>{"/media/cdrom"});
        const core::AccessResult& access = *m_window->report()->access;
        QCOMPARE(kept[1].kind, core::StoredKind::AccessTest);
        QCOMPARE(kept[1].drive, kept[0].drive);
        QVERIFY(kept[1].access);
        QCOMPARE(kept[1].access->averageMs, double(access.randomFigures.average) / 1e6);
        QCOMPARE(kept[1].access->fullStrokeMs, double(access.fullStrokeFigures.average) / 1e6);
        QVERIFY(kept[1].access->averageMs > 0);
        QCOMPARE(kept[0].kind, core::StoredKind::DriveScan);
        QCOMPARE(kept[0].drive, std::string("PLEXTOR\x07 DVDR PX-891SA"));
        QCOMPARE(kept[0].program, std::string("kalderyn"));
        QCOMPARE(kept[0].speed, std::llround(m_window->report()->scan->figures.average));
        QVERIFY(!kept[0].files.at(0).curve.empty());

        // Failing next, the window keeps the last report: it is not kept twice.
        m_tester.failure = "Accès au fichier refusé";
        QSignalSpy ended(m_window.get(), &ui::DriveTestWindow::testsEnded);
        const auto closeBoxes = [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        };
        QTimer closer;
        connect(&closer, &QTimer::timeout, closeBoxes);
        closer.start(20);
        m_window->StartButton->click();
        QVERIFY(ended.wait(10000));
        QVERIFY(form.waitForKeeping(std::chrono::seconds(5)));
        QCOMPARE(int(kept.size()), 2);

        // Keeping off: a new scan is not kept.
        m_tester.failure.clear();
        form.ConserverResultats1->trigger();
        QVERIFY(runToEnd());
        QVERIFY(form.waitForKeeping(std::chrono::seconds(5)));
        QCOMPARE(int(kept.size()), 2);
        QVERIFY(m_window->KeepLine->isHidden());

        // A result the store refused: one short line in the drive test's window, the reason
        // in its tool tip and accessible description, in the language in force; no message box.
        form.ConserverResultats1->trigger();
        problem = core::StoreProblem::Full;
        m_window->FullButton->setChecked(true); // another result than the one kept last
        QVERIFY(runToEnd());
        QVERIFY(form.waitForKeeping(std::chrono::seconds(5)));
        QTRY_VERIFY(!m_window->KeepLine->isHidden());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(m_window->KeepLine->text(), QString::fromUtf8("Résultat non conservé"));
        QCOMPARE(m_window->KeepLine->toolTip(),
                 QString::fromStdString(core::notKeptText(core::StoreProblem::Full, core::French)));
        QCOMPARE(m_window->KeepLine->accessibleDescription(), m_window->KeepLine->toolTip());
        QCOMPARE(m_window->KeepLine->textFormat(), Qt::PlainText);
        m_window->show();
        m_window->resize(900, 520);
        QApplication::processEvents();
        QVERIFY(m_window->grab().save(QDir::tempPath() + "/drive-not-kept-fr.png"));
        m_window->setLanguage(core::English);
        QCOMPARE(m_window->KeepLine->text(), QString("Result not kept"));
        QCOMPARE(m_window->KeepLine->toolTip(),
                 QString::fromStdString(core::notKeptText(core::StoreProblem::Full, core::English)));
        QVERIFY(m_window->grab().save(QDir::tempPath() + "/drive-not-kept-en.png"));
        // A new run says nothing of the last one's result.
        problem = core::StoreProblem::None;
        m_window->QuickButton->setChecked(true);
        QVERIFY(runToEnd());
        QVERIFY(form.waitForKeeping(std::chrono::seconds(5)));
        QApplication::processEvents();
        QVERIFY(m_window->KeepLine->isHidden());

        // Closing the window stops a test under way, as Stop does: the result is cut and not kept.
        const std::size_t keptBefore = kept.size();
        m_tester.holdEachZone = true;
        m_window->show();
        QSignalSpy stopped(m_window.get(), &ui::DriveTestWindow::testsEnded);
        m_window->StartButton->click();
        QTRY_VERIFY(m_window->FiguresTable->rowCount() > 0);
        m_window->close();
        QVERIFY(m_window->running());
        m_tester.holdEachZone = false;
        QVERIFY(stopped.wait(10000));
        QVERIFY(m_window->report()->scan->cut);
        QVERIFY(form.waitForKeeping(std::chrono::seconds(5)));
        QCOMPARE(kept.size(), keptBefore);
    }

    void menuAfterCourbeOpensAResizableWindow()
    {
        MainWindow mainWindow(m_window.get());
        ui::TForm1& form = mainWindow.form;
        form.FormCreate();
        form.show();
        const QList<QAction*> menus = form.MainMenu1->actions();
        const qsizetype courbe = menus.indexOf(form.Courbe1->menuAction());
        QVERIFY(courbe >= 0);
        QCOMPARE(menus.value(courbe + 1), form.Lecteur1->menuAction());
        QCOMPARE(form.Lecteur1->title(), QStringLiteral("&Lecteur"));
        QCOMPARE(form.Lecteur1->actions(), (QList<QAction*>{form.TestDuLecteur1, form.AnalyseDeSurface1}));
        QCOMPARE(form.TestDuLecteur1->text(), QString::fromUtf8("&Test du lecteur…"));
        form.English1->trigger();
        QCOMPARE(form.Lecteur1->title(), QStringLiteral("D&rive"));
        QCOMPARE(form.TestDuLecteur1->text(), QString::fromUtf8("&Drive test…"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Drive test"));

        form.TestDuLecteur1->trigger();
        QVERIFY(m_window->isVisible());
        QVERIFY(m_window->isWindow());
        QVERIFY(!m_window->isModal());
        QVERIFY(m_window->minimumSize() != m_window->maximumSize());
        m_window->hide();

        // Given what makes it, the window is made the first time the menu opens it, in the
        // language in force, and once.
        MainWindow lazy(nullptr);
        int made = 0;
        lazy.form.setDriveTestWindowMaker([&](QWidget* parent) {
            ++made;
            return new ui::DriveTestWindow(m_volumes, m_tester, ',', writer(), parent);
        });
        lazy.form.FormCreate();
        lazy.form.show();
        QCOMPARE(lazy.form.MainMenu1->actions().value(
                     lazy.form.MainMenu1->actions().indexOf(lazy.form.Courbe1->menuAction()) + 1),
                 lazy.form.Lecteur1->menuAction());
        QVERIFY(!lazy.form.DriveTestWindow1);
        lazy.form.English1->trigger();
        lazy.form.TestDuLecteur1->trigger();
        lazy.form.TestDuLecteur1->trigger();
        QCOMPARE(made, 1);
        QVERIFY(lazy.form.DriveTestWindow1 && lazy.form.DriveTestWindow1->isVisible());
        QCOMPARE(lazy.form.DriveTestWindow1->windowTitle(), QStringLiteral("Drive test"));
    }

    void runShowsFiguresCurveAndDescription_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("spinUp");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("when");
        QTest::newRow("French") << 1 << QString::fromUtf8("Début") << QString::fromUtf8("Démarrage")
                                << QStringLiteral("Profil") << QString::fromUtf8("Accès moyen")
                                << QStringLiteral("Moyenne")
                                << QString::fromUtf8("^Le \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC, "
                                                     "balayage rapide, durée (\\d+ min )?\\d+(,\\d)?[ \u00a0]s$");
        QTest::newRow("English") << 2 << QStringLiteral("Start") << QStringLiteral("Spin-up")
                                 << QStringLiteral("Pattern") << QStringLiteral("Access, average")
                                 << QStringLiteral("Average")
                                 << QStringLiteral("^On \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC, quick "
                                                   "scan, took (\\d+ min )?\\d+(\\.\\d|,\\d)? s$");
    }
    void runShowsFiguresCurveAndDescription()
    {
        QFETCH(int, language);
        m_window->setLanguage(static_cast<core::Language>(language));
        m_window->resize(900, 560);
        m_window->show();
        QVERIFY(runToEnd());
        QVERIFY(m_window->report());
        const core::ScanResult& scan = *m_window->report()->scan;
        QCOMPARE(scan.points.size(), std::size_t{100});
        QCOMPARE(scan.pattern, core::RatePattern::cav);

        QFETCH(QString, start);
        QFETCH(QString, spinUp);
        QFETCH(QString, pattern);
        QFETCH(QString, access);
        // The start in Ko/s, the CD's X and the DVD's own X, with the user's separator.
        const double startKo = scan.figures.start;
        QVERIFY2(figure(start).startsWith(QString::number(std::lround(startKo)) + "\u00a0Ko/s  X\u00a0"),
                 qPrintable(figure(start)));
        QVERIFY(figure(start).contains("X\u00a0DVD\u00a0"));
        QVERIFY(figure(start).contains(','));
        QCOMPARE(figure(spinUp), QStringLiteral("1,8\u00a0s"));
        QVERIFY(figure(pattern).contains("CAV"));
        QVERIFY(figure(access).endsWith("\u00a0ms"));

        // The drive's name as plain text: its control character does not reach the label.
        QVERIFY(m_window->DriveLabel->text().contains("PLEXTOR"));
        QVERIFY(!m_window->DriveLabel->text().contains(QChar(7)));
        QCOMPARE(m_window->DriveLabel->textFormat(), Qt::PlainText);
        QVERIFY(m_window->accessibleDescription().contains(figure(start)));
        QVERIFY(m_window->Plot->curves().size() == 1);
        QVERIFY(m_window->SaveButton->isEnabled());
        QVERIFY(m_window->MemoryLabel->isHidden()); // a drive: nothing said of memory

        // Read at a glance: above the table, large, the average, the pattern in a word and
        // the access time; the date, the scan's kind and the time taken; the spin-up not first.
        QFETCH(QString, average);
        QFETCH(QString, when);
        const QList<QLabel*>& headline = m_window->HeadlineLabels;
        QCOMPARE(headline.size(), 3);
        QCOMPARE(headline[0]->text(), average + "\n" + figure(average));
        QCOMPARE(headline[1]->text(), pattern + "\nCAV");
        QCOMPARE(headline[2]->text(), access + "\n" + figure(access));
        for (QLabel* label : headline) {
            QVERIFY(label->isVisible());
            QVERIFY(label->mapTo(m_window.get(), QPoint()).y() < m_window->FiguresTable->y());
            QVERIFY(label->font().pointSizeF() > m_window->FiguresTable->font().pointSizeF());
            QVERIFY(!label->toolTip().isEmpty());
        }
        QVERIFY2(QRegularExpression(when).match(m_window->WhenLabel->text()).hasMatch(),
                 qPrintable(m_window->WhenLabel->text()));
        QVERIFY(m_window->FiguresTable->item(0, 0)->text() != spinUp);
        // Each figure says what it means, each its own.
        QSet<QString> hints;
        for (int row = 0; row < m_window->FiguresTable->rowCount(); ++row) {
            const QString hint = m_window->FiguresTable->item(row, 0)->toolTip();
            QVERIFY2(hint.size() > 20, qPrintable(m_window->FiguresTable->item(row, 0)->text()));
            QCOMPARE(m_window->FiguresTable->item(row, 1)->toolTip(), hint);
            hints.insert(hint);
        }
        QCOMPARE(hints.size(), m_window->FiguresTable->rowCount());
        QCOMPARE(headline[0]->toolTip(), m_window->FiguresTable->item(2, 0)->toolTip());
        // At the window's smallest, the headline and the date line are whole.
        m_window->resize(m_window->minimumSizeHint());
        QApplication::processEvents();
        QList<QLabel*> lines = headline;
        lines << m_window->WhenLabel;
        for (QLabel* label : lines)
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        if (const QString shots = qEnvironmentVariable("KALDERYN_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(m_window->grab().save(shots + (language == 1 ? "/drivetest-min-fr.png" : "/drivetest-min-en.png")));
        }
        m_window->resize(900, 560);
        QApplication::processEvents();

        // What a person sees.
        const QString shots = qEnvironmentVariable("KALDERYN_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(m_window->grab().save(shots + (language == 1 ? "/drivetest-fr.png" : "/drivetest-en.png")));
        }
    }

    // A medium the kernel serves from memory: one line says so, as plain text, in the
    // language in force and after a switch, and the accessible description says it; the
    // figures are shown as measured.
    void memoryMediumIsSaid()
    {
        m_tester.memory = core::MemoryMedium{core::MemoryBacking::loopCached, "/srv/disc\x1b.img"};
        m_window->AccessBox->setChecked(false);
        m_window->resize(900, 560);
        m_window->show();
        QVERIFY(m_window->MemoryLabel->isHidden());
        QVERIFY(runToEnd());
        QCOMPARE(m_window->MemoryLabel->textFormat(), Qt::PlainText);
        QVERIFY(m_window->MemoryLabel->isVisible());
        const QString shots = qEnvironmentVariable("KALDERYN_SHOTS");
        for (const core::Language language : {core::French, core::English}) {
            m_window->setLanguage(language);
            const QString line = m_window->MemoryLabel->text();
            QVERIFY2(line.contains(language == 1
                                       ? QString::fromUtf8("les vitesses sont celles de la mémoire, pas d'un lecteur")
                                       : QString("the speeds are those of memory, not of a drive")),
                     qPrintable(line));
            QVERIFY(line.contains("/srv/disc"));
            QVERIFY(!line.contains(QChar(0x1b)));
            QVERIFY(m_window->accessibleDescription().contains(line));
            QVERIFY(!figure(language == 1 ? QString::fromUtf8("Moyenne") : QString("Average")).isEmpty());
            if (!shots.isEmpty())
                QVERIFY(QDir().mkpath(shots) &&
                        m_window->grab().save(
                            shots + (language == 1 ? "/drivetest-memory-fr.png" : "/drivetest-memory-en.png")));
        }
    }

    // Stop waits for the read under way: until the worker ends, the button says it is
    // stopping and takes no click, in either language; the window and quitting still
    // answer at once.
    void stopMarksTheResultCut()
    {
        m_tester.holdEachZone = true;
        m_window->show();
        QSignalSpy ended(m_window.get(), &ui::DriveTestWindow::testsEnded);
        m_window->StartButton->click();
        QVERIFY(m_window->running());
        QCOMPARE(m_window->StartButton->text(), QString::fromUtf8("Arrêter"));
        QTRY_VERIFY(m_window->FiguresTable->rowCount() > 0); // the live curve's first figures
        // The live plot spans the whole medium, not the zones read so far.
        QCOMPARE(m_window->Plot->positionSpan().second, 700.0 * MiB);
        m_window->StartButton->click(); // Stop, while a read is held
        QCOMPARE(m_window->StartButton->text(), QString::fromUtf8("Arrêt…"));
        QVERIFY(!m_window->StartButton->isEnabled());
        QVERIFY(m_window->running());
        QTest::qWait(0);
        QCOMPARE(ended.count(), 0);
        m_window->setLanguage(core::English);
        QCOMPARE(m_window->StartButton->text(), QString::fromUtf8("Stopping…"));
        if (const QString shots = qEnvironmentVariable("KALDERYN_SHOTS"); !shots.isEmpty())
            QVERIFY(QDir().mkpath(shots) && m_window->grab().save(shots + "/drivetest-stopping-en.png"));
        m_window->setLanguage(core::French);
        QVERIFY(!m_window->stopTests(std::chrono::milliseconds(0))); // how quitting asks: no wait
        m_window->close();
        QVERIFY(!m_window->isVisible());
        m_window->show();
        QCOMPARE(m_window->StartButton->text(), QString::fromUtf8("Arrêt…"));
        m_tester.holdEachZone = false;
        QVERIFY(ended.wait(10000));
        QVERIFY(m_window->StartButton->isEnabled());
        QVERIFY(m_window->report()->scan->cut);
        QVERIFY(m_window->report()->scan->points.size() < 100);
        QVERIFY(m_window->StatusLabel->text().startsWith("Interrompu"));
        QCOMPARE(m_window->StartButton->text(), QString::fromUtf8("Démarrer"));
        QVERIFY(m_window->stopTests(std::chrono::milliseconds(100)));
    }

    // While a test runs, its choices cannot be changed, and the pattern, known only from the
    // whole scan, is "…"; the choices come back however the run ends.
    void choicesLockedWhileRunning_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("finished") << "finished";
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("read error") << "read error";
        QTest::newRow("failed") << "failed";
    }
    void choicesLockedWhileRunning()
    {
        QFETCH(QString, ending);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QList<QWidget*> choices{m_window->VolumeBox, m_window->QuickButton, m_window->FullButton,
                                      m_window->AccessBox};
        QSignalSpy ended(m_window.get(), &ui::DriveTestWindow::testsEnded);
        if (ending == "failed") {
            m_tester.failure = "Accès au fichier refusé";
            QTest::mouseClick(m_window->StartButton, Qt::LeftButton);
            QVERIFY(ended.count() == 1 || ended.wait(10000));
            for (QWidget* choice : choices)
                QVERIFY2(choice->isEnabled(), qPrintable(choice->objectName()));
            return;
        }
        m_tester.holdEachZone = true;
        m_tester.failAtRead = ending == "read error" ? 2 + 10 * 3 + 2 : 0;
        QTest::mouseClick(m_window->StartButton, Qt::LeftButton);
        QVERIFY(m_window->running());
        QTRY_VERIFY(!figure("Profil").isEmpty());
        QCOMPARE(figure("Profil"), QString::fromUtf8("…"));
        for (QWidget* choice : choices)
            QVERIFY2(!choice->isEnabled(), qPrintable(choice->objectName()));
        // A click or a key on a choice changes nothing.
        QTest::mouseClick(m_window->FullButton, Qt::LeftButton);
        QTest::mouseClick(m_window->AccessBox, Qt::LeftButton);
        QVERIFY(m_window->QuickButton->isChecked());
        QVERIFY(m_window->AccessBox->isChecked());
        if (ending == "stopped")
            QTest::mouseClick(m_window->StartButton, Qt::LeftButton);
        m_tester.holdEachZone = false;
        QVERIFY(ended.wait(10000));
        for (QWidget* choice : choices)
            QVERIFY2(choice->isEnabled(), qPrintable(choice->objectName()));
        if (ending == "finished")
            QVERIFY2(figure("Profil").startsWith(QString::fromUtf8("vitesse angulaire constante")),
                     qPrintable(figure("Profil")));
        QTest::mouseClick(m_window->FullButton, Qt::LeftButton);
        QVERIFY(m_window->FullButton->isChecked());
    }

    void failureShownAsPlainText()
    {
        m_tester.failure = "Accès refusé";
        QVERIFY(runToEnd());
        QVERIFY(!m_window->report());
        QVERIFY(m_window->StatusLabel->text().startsWith(QString::fromUtf8("Accès refusé\u00a0: /dev/sr")));
        QVERIFY(!m_window->StatusLabel->text().contains(QChar(0x1b)));
        QVERIFY(!m_window->SaveButton->isEnabled());
    }

    // A read error after 60 zones: the curve and the figures of those zones stay, the
    // result is marked cut, and one line of plain text says where and why; the access test
    // does not begin, and nothing is a finished result to keep.
    void readErrorKeepsThePartialCurve_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("start");
        QTest::newRow("French") << 1
                                << QString::fromUtf8(
                                       "Erreur de lecture à l'octet 444278784 (444,3\u00a0Mo)\u00a0: Erreur "
                                       "d'entrée/sortie\u00a0: /dev/sr\uFFFD0. Résultat partiel\u00a0: ce "
                                       "qui a été lu avant.")
                                << QString::fromUtf8("Début");
        // The system's message in the program's language, never French inside English.
        QTest::newRow("English") << 2
                                 << QString::fromUtf8("Read error at byte 444278784 (444,3 Mo): Input/output error: "
                                                      "/dev/sr\uFFFD0. A partial result: what was read before it.")
                                 << QStringLiteral("Start");
    }
    void readErrorKeepsThePartialCurve()
    {
        QFETCH(int, language);
        QFETCH(QString, line);
        QFETCH(QString, start);
        m_window->setLanguage(static_cast<core::Language>(language));
        // The two spin-up reads, then three reads a zone: a lead-in and the timed rest.
        m_tester.failAtRead = 2 + 60 * 3 + 2;
        m_window->resize(900, 560);
        m_window->show();
        QVERIFY(runToEnd());
        QVERIFY(m_window->report());
        const core::DriveTestReport& report = *m_window->report();
        QVERIFY(report.scan->cut);
        QVERIFY(report.scan->readError);
        QCOMPARE(report.scan->points.size(), std::size_t{60});
        QVERIFY(report.access->cut);
        QCOMPARE(report.access->randomFigures.reads, std::size_t{0});
        QVERIFY(!core::storedScanOf(report) && !core::storedAccessOf(report));

        QCOMPARE(m_window->StatusLabel->text(), line);
        QCOMPARE(m_window->StatusLabel->textFormat(), Qt::PlainText);
        QVERIFY(m_window->accessibleDescription().contains(line));
        QVERIFY(figure(start).contains("\u00a0Ko/s  X\u00a0"));
        QCOMPARE(m_window->Plot->curves().size(), 1);
        QVERIFY(m_window->SaveButton->isEnabled());
        QCOMPARE(m_window->saveTo("/tmp/partial.csv"), QString());
        QCOMPARE(std::count(m_written["/tmp/partial.csv"].begin(), m_written["/tmp/partial.csv"].end(), '\n'), 61);
        QCOMPARE(m_window->StartButton->text(), language == 1 ? QString::fromUtf8("Démarrer") : QString("Start"));
        const QString shots = qEnvironmentVariable("KALDERYN_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(m_window->grab().save(
                shots + (language == 1 ? "/drivetest-readerror-fr.png" : "/drivetest-readerror-en.png")));
        }
    }

    // The window and kalderyn-cli word a report from one place: the window's table rows are
    // the CLI's indented lines, in order; its drive, read and memory lines are the CLI's
    // first lines, and its status line the CLI's endings (or "Terminé." without one), in
    // both languages. Names differ only by each face's mark for a control character.
    void bothFacesSayTheSameReport_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("failAtRead");
        QTest::addColumn<bool>("memory");
        for (const auto& [name, language] : {std::pair{"French", core::French}, std::pair{"English", core::English}}) {
            QTest::addRow("%s, scan and access", name) << int(language) << 0 << false;
            QTest::addRow("%s, read error in the scan", name) << int(language) << (2 + 60 * 3 + 2) << false;
            QTest::addRow("%s, served from memory", name) << int(language) << 0 << true;
        }
    }
    void bothFacesSayTheSameReport()
    {
        QFETCH(int, language);
        QFETCH(int, failAtRead);
        QFETCH(bool, memory);
        const auto lang = static_cast<core::Language>(language);
        m_tester.failAtRead = static_cast<std::size_t>(failAtRead);
        if (memory)
            m_tester.memory = core::MemoryMedium{core::MemoryBacking::loopCached, "/srv/disc\x1b.img"};
        m_window->setLanguage(lang);
        QVERIFY(runToEnd());
        QVERIFY(m_window->report());

        const QStringList lines =
            QString::fromStdString(cli::driveText(*m_window->report(), lang, ',')).split('\n', Qt::SkipEmptyParts);
        // The same words; the window binds French signs and units with no-break spaces.
        const auto same = [](QString shown) {
            return shown.replace(QChar(0xFFFD), QChar('?')).replace(QChar(0x00A0), QChar(' '));
        };
        QStringList rows;
        for (int row = 0; row < m_window->FiguresTable->rowCount(); ++row)
            rows << same("  " + m_window->FiguresTable->item(row, 0)->text() + (lang == core::French ? " : " : ": ") +
                         m_window->FiguresTable->item(row, 1)->text());
        QVERIFY(rows.size() >= 2);
        QStringList indented;
        for (const QString& line : lines)
            if (line.startsWith("  "))
                indented << same(line);
        QCOMPARE(indented.mid(0, rows.size()), rows);
        QStringList endings;
        for (const QString& line : indented.mid(rows.size()))
            endings << line.mid(2);
        const QString status = same(m_window->StatusLabel->text());
        QCOMPARE(status, endings.isEmpty() ? (lang == core::French ? QString::fromUtf8("Terminé.") : QString("Done."))
                                           : endings.join(' '));
        if (failAtRead && lang == core::English) // never French inside English
            QVERIFY(status.contains("Input/output error") && !status.contains(QString::fromUtf8("entrée")));

        // "Copier" puts on the clipboard the very text kalderyn-cli prints.
        QVERIFY(m_window->CopyButton->isEnabled());
        QGuiApplication::clipboard()->clear();
        m_window->CopyButton->click();
        const QString cli = QString::fromStdString(cli::driveText(*m_window->report(), lang, ','));
        QCOMPARE(same(QGuiApplication::clipboard()->text()), same(cli));
        QVERIFY(!QGuiApplication::clipboard()->text().contains(QChar(7)));
        QVERIFY(!m_window->WhenLabel->isHidden());
        QVERIFY(lines.contains(same(m_window->WhenLabel->text())));

        QCOMPARE(same(lines.value(0)), same(m_window->DriveLabel->text()));
        QCOMPARE(same(lines.value(1)), same(m_window->ReadLabel->text()));
        QCOMPARE(!m_window->MemoryLabel->isHidden(), memory);
        if (memory)
            QCOMPARE(same(lines.value(2)), same(m_window->MemoryLabel->text()));
    }

    void savesPngSvgAndCsv()
    {
        m_window->AccessBox->setChecked(false);
        QVERIFY(runToEnd());
        QVERIFY(!m_window->report()->access);
        for (const char* name : {"/tmp/scan.csv", "/tmp/scan.svg", "/tmp/scan.png"})
            QCOMPARE(m_window->saveTo(QString::fromUtf8(name)), QString());
        QVERIFY(
            m_written["/tmp/scan.csv"].starts_with("position_bytes,position_mo,position_percent,speed_ko_s,speed_x\n"));
        QCOMPARE(std::count(m_written["/tmp/scan.csv"].begin(), m_written["/tmp/scan.csv"].end(), '\n'), 101);
        QVERIFY(m_written["/tmp/scan.svg"].find("<svg") != std::string::npos);
        QVERIFY(m_written["/tmp/scan.png"].starts_with("\x89PNG"));
        // A saved plot says what it is apart from the window: the drive, the date, the kind,
        // the main figures, as its title and drawn above the curves.
        const QString svg = QString::fromStdString(m_written["/tmp/scan.svg"]);
        const QString title = m_window->HeadlineLabels[0]->text().section('\n', 1); // the average
        QVERIFY(svg.contains("<title>PLEXTOR"));
        for (const QString& part : {QStringLiteral("DVDR PX-891SA"), QStringLiteral(" UTC, balayage rapide, dur"),
                                    QStringLiteral("Moyenne"), QStringLiteral("CAV")})
            QVERIFY2(svg.count(part.toHtmlEscaped()) >= 2, qPrintable(part)); // the title and the drawn heading
        QVERIFY(svg.contains(title.section(QChar(0x00a0), 0, 0)));
        QImage png;
        QVERIFY(png.loadFromData(QByteArray::fromStdString(m_written["/tmp/scan.png"]), "PNG"));
        // Not the bare curves: the heading is drawn above them.
        QImage bare(png.size(), QImage::Format_ARGB32_Premultiplied);
        bare.fill(Qt::white);
        QPainter painter(&bare);
        m_window->Plot->paintCurves(painter, bare.size());
        painter.end();
        QVERIFY(png.convertToFormat(bare.format()) != bare);
    }
};

QTEST_MAIN(DriveTestWindowTest)
#include "ui_drive_test.moc"
