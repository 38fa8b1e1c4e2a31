// The start-up presentation and the information window seen from the main window:
// the main window stays hidden until the information window is closed, then shows
// centred; "infos" opens it again on page 0 without blocking; both logos are the
// same link; closing the main window ends the program.
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "platform/volumes.h"
#include "ui/pictures.h"
#include "ui/unit1.h"
#include "ui/unit2.h"
#include "ui/unit3.h"
#include "ui_info_fakes.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace kalderyn;
using fakes::whenModal;

namespace {

class NoVolumes : public platform::VolumeSource {
public:
    std::vector<platform::Volume> volumes() override { return {}; }
};

// Notes when the main window first shows, and whether the information window was
// still open then.
class ShowWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && shows++ == 0)
            infoOpenAtFirstShow = info && info->isVisible();
        return QObject::eventFilter(watched, event);
    }
    QWidget* info = nullptr;
    int shows = 0;
    bool infoOpenAtFirstShow = false;
};

} // namespace

class PresentationTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    core::Commun m_commun;
    fakes::FakeClock m_clock;
    fakes::FakeFileSystem m_fs{&m_clock};
    NoVolumes m_volumes;
    fakes::FakeBrowserSource m_browser;
    fakes::FakeLauncher m_launcher;
    std::unique_ptr<platform::SettingsFile> m_settings;
    std::unique_ptr<ui::TForm1> m_form1;
    std::unique_ptr<ui::TForm2> m_form2;
    std::unique_ptr<ui::TForm3> m_form3;

    // The windows as the program makes them, in its order.
    void build()
    {
        m_form1 = std::make_unique<ui::TForm1>(m_commun,
                                               ui::MeasureSetup{m_fs, m_fs, m_clock, "/opt/kalderyn/kalderyn", '.',
                                                                [](const std::string&) { return std::string("/"); }},
                                               *m_settings);
        m_form2 = std::make_unique<ui::TForm2>(m_commun, m_fs, m_volumes);
        m_form3 = std::make_unique<ui::TForm3>(m_commun, m_form1.get(), m_form2.get(),
                                               ui::LinkSetup{m_browser, m_launcher}, *m_settings);
        m_form1->setForms(m_form2.get(), m_form3.get());
    }

    // Lets the start-up presentation run, closing the information window with "&OK".
    void present()
    {
        whenModal([](QWidget* modal) {
            if (auto* ok = modal->findChild<QPushButton*>("Button2"))
                QTest::mouseClick(ok, Qt::LeftButton);
        });
        QTRY_VERIFY_WITH_TIMEOUT(m_form1->isVisible(), 5000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(kalderyn::fakes::useHomeWithFrenchChosen(m_home.path()));
        m_settings = std::make_unique<platform::SettingsFile>(kalderyn::fakes::settingsPathIn(m_home.path()));
    }

    void init()
    {
        m_browser = {};
        m_launcher = {};
    }

    void cleanup()
    {
        m_form3.reset();
        m_form2.reset();
        m_form1.reset();
    }

    void informationFirstThenMainWindowCentred()
    {
        build();
        ShowWatch watch;
        watch.info = m_form3.get();
        m_form1->installEventFilter(&watch);
        const int pageAtCreation = m_form3->Notebook1->currentIndex();
        QVERIFY(!m_form1->isVisible());
        QVERIFY(m_form1->Timer1->isActive());

        bool looked = false;
        whenModal([&](QWidget* modal) {
            looked = true;
            QCOMPARE(modal, static_cast<QWidget*>(m_form3.get()));
            QVERIFY(m_form3->isModal());
            QVERIFY(!m_form1->isVisible());
            QVERIFY(!m_form1->Timer1->isActive());
            QCOMPARE(m_form3->Notebook1->currentIndex(), pageAtCreation);
            // Stays up until "&OK": the main window waits.
            QCoreApplication::processEvents();
            QVERIFY(!m_form1->isVisible());
            QTest::mouseClick(m_form3->Button2, Qt::LeftButton);
        });
        QTRY_VERIFY_WITH_TIMEOUT(m_form1->isVisible(), 5000);
        QVERIFY(looked);
        QCOMPARE(watch.shows, 1);
        QVERIFY(!watch.infoOpenAtFirstShow);
        QVERIFY(!m_form3->isVisible());

        // Centred by integer halves of the outer size; until the window has shown once
        // its frame is unknown, so the size without the frame may be what was used.
        const QRect screen = m_form1->screen()->geometry();
        const auto centred = [&](QSize outer) {
            return QPoint(screen.x() + (screen.width() - outer.width()) / 2,
                          screen.y() + (screen.height() - outer.height()) / 2);
        };
        const QPoint at = m_form1->pos();
        QVERIFY2(at == centred(m_form1->frameGeometry().size()) || at == centred(m_form1->size()),
                 qPrintable(QString("at %1,%2").arg(at.x()).arg(at.y())));

        // Once only.
        QCoreApplication::processEvents();
        QVERIFY(!m_form1->Timer1->isActive());
        QVERIFY(!m_form3->isVisible());
        m_form1->removeEventFilter(&watch);
    }

    void erreurComesOverTheInformationWindow()
    {
        // The look-up's "erreur" comes once the information window is on screen, over
        // it; the main window still waits for the information window's "&OK".
        m_browser.fails = true;
        build();
        QCOMPARE(m_browser.calls, 0);
        QString text;
        bool infoUnder = false;
        bool mainHidden = false;
        whenModal(
            [&](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal))
                    text = box->text();
                infoUnder = m_form3->isVisible() && m_form3->isModal();
                mainHidden = !m_form1->isVisible();
                whenModal([](QWidget* info) {
                    if (auto* ok = info->findChild<QPushButton*>("Button2"))
                        QTest::mouseClick(ok, Qt::LeftButton);
                });
            },
            m_form3.get());
        QTRY_VERIFY_WITH_TIMEOUT(m_form1->isVisible(), 5000);
        QCOMPARE(text, QString("erreur"));
        QVERIFY(infoUnder);
        QVERIFY(mainHidden);
        QVERIFY(!m_form3->isVisible());
    }

    void infosReopensOnPageZeroWithoutBlocking()
    {
        build();
        present();
        // A modal window would hold the click until something closes it.
        QVERIFY(!fakes::showsModal([this] { QTest::mouseClick(m_form1->SpeedButton5, Qt::LeftButton); }));
        QVERIFY(m_form3->isVisible());
        QVERIFY(!m_form3->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(m_form3->Notebook1->currentIndex(), 0);

        // Already open, on the manual: back to page 0, still open and not modal.
        QTest::mouseClick(m_form3->Button3, Qt::LeftButton);
        QTest::mouseClick(m_form3->Button6, Qt::LeftButton);
        QCOMPARE(m_form3->Notebook1->currentIndex(), 2);
        QTest::mouseClick(m_form1->SpeedButton5, Qt::LeftButton);
        QCOMPARE(m_form3->Notebook1->currentIndex(), 0);
        QVERIFY(m_form3->isVisible());
        QVERIFY(!m_form3->isModal());
        QVERIFY(m_form1->isEnabled());
    }

    void bothLogosAreTheSameLink_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("browser found") << "/usr/bin/browser -x %u";
        QTest::newRow("no browser") << "";
    }

    void bothLogosAreTheSameLink()
    {
        QFETCH(QString, command);
        m_browser.command = command.toStdString();
        build();
        present();
        const Qt::CursorShape expected = command.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor;
        // The browser is looked up once the window has shown, from the event loop.
        QTRY_COMPARE(m_form1->findChild<QLabel*>("Image1")->cursor().shape(), expected);
        QTRY_COMPARE(m_form3->Image1->cursor().shape(), expected);

        QTest::mouseClick(m_form1->findChild<QLabel*>("Image1"), Qt::LeftButton);
        m_form3->show();
        QTest::mouseClick(m_form3->Image1, Qt::LeftButton);
        if (command.isEmpty()) {
            QVERIFY(m_launcher.calls.empty());
            return;
        }
        QCOMPARE(int(m_launcher.calls.size()), 2);
        for (const auto& call : m_launcher.calls) {
            QCOMPARE(call.command, command.toStdString());
            QCOMPARE(call.address, ui::TForm3::WebSiteAddress);
        }
    }

    // Last: it runs the application's own loop to its end.
    void closingTheMainWindowEndsTheProgram()
    {
        build();
        present();
        QTest::mouseClick(m_form1->SpeedButton5, Qt::LeftButton);
        QVERIFY(m_form3->isVisible());
        QTimer::singleShot(0, m_form1.get(), [this] { QTest::mouseClick(m_form1->SpeedButton6, Qt::LeftButton); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QApplication::exec(), 0);
    }
};

QTEST_MAIN(PresentationTest)
#include "ui_info_presentation.moc"
