// The read-curve window: its menu beside "Langue", its texts in both languages, the
// samples of a test reaching it, and what it saves. Offscreen.
#include "curve_samples.h"
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakesettings.h"
#include "ui/curvewindow.h"
#include "ui/languages.h"
#include "ui/unit1.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>

using namespace kalderyn;

class CurveWindowTest : public QObject {
    Q_OBJECT

private:
    fakes::FakeClock m_clock;
    fakes::FakeFileSystem m_fs{&m_clock};
    core::Commun m_commun;
    fakes::MemorySettings m_settings;
    std::unique_ptr<ui::TForm1> m_form;

private slots:
    void init()
    {
        m_fs = fakes::FakeFileSystem(&m_clock);
        m_fs.addFile("/opt/kalderyn/media/piste01.dat", 2 * 1024 * 1024, 1000);
        m_commun = core::Commun{};
        m_form = std::make_unique<ui::TForm1>(
            m_commun, ui::MeasureSetup{m_fs, m_fs, m_clock, "/opt/kalderyn/kalderyn", ',', {}}, m_settings);
        m_form->Timer1->stop();
        m_form->FormCreate();
        m_form->show();
    }
    void cleanup() { m_form.reset(); }

    void menuFollowsLangueAndTheLanguage()
    {
        const QList<QAction*> menus = m_form->MainMenu1->actions();
        const qsizetype langue = menus.indexOf(m_form->Langue1->menuAction());
        QVERIFY(langue >= 0);
        QCOMPARE(menus.value(langue + 1), m_form->Courbe1->menuAction());
        QCOMPARE(m_form->Courbe1->title(), QStringLiteral("Courbe"));
        QCOMPARE(m_form->Courbe1->actions(), QList<QAction*>{m_form->CourbeDeLecture1});
        QCOMPARE(m_form->CourbeDeLecture1->text(), QString::fromUtf8("Courbe de lecture…"));

        // Opened from the menu: a window of its own, not modal, resizable.
        m_form->CourbeDeLecture1->trigger();
        ui::CurveWindow* window = m_form->CurveWindow1;
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QVERIFY(!window->isModal());
        QVERIFY(window->minimumSize() != window->maximumSize());
        QCOMPARE(window->windowTitle(), QStringLiteral("Courbe de lecture"));
        QCOMPARE(window->SaveButton->text(), QString::fromUtf8("Enregistrer…"));
        QCOMPARE(window->accessibleDescription(), QString::fromUtf8("Aucun test n'a encore été fait."));

        const ui::Forms forms{m_form.get(), nullptr, nullptr};
        ui::LanguageCommand(m_commun, forms, m_settings, core::English);
        QCOMPARE(m_form->Courbe1->title(), QStringLiteral("Curve"));
        QCOMPARE(m_form->CourbeDeLecture1->text(), QString::fromUtf8("Read curve…"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Read curve"));
        QCOMPARE(window->SaveButton->text(), QString::fromUtf8("Save…"));
        QCOMPARE(window->accessibleDescription(), QStringLiteral("No test has been run yet."));
        // The design's own menu is untouched by the addition.
        QCOMPARE(m_form->Langue1->actions().size(), 2);
        ui::LanguageCommand(m_commun, forms, m_settings, core::French);
        QCOMPARE(m_form->Courbe1->title(), QStringLiteral("Courbe"));
    }

    void testsOfTheSessionReachTheWindow()
    {
        m_form->CourbeDeLecture1->trigger();
        // Each test reads on its worker thread; its end comes as an event.
        m_form->SpeedButton1Click();
        QVERIFY(QTest::qWaitFor([&] { return !m_form->testRunning(); }, 20000));
        m_form->SpeedButton3Click();
        QVERIFY(QTest::qWaitFor([&] { return !m_form->testRunning(); }, 20000));
        const auto& tests = m_form->CurveWindow1->tests();
        QCOMPARE(int(tests.size()), 2);
        QCOMPARE(int(tests[1].size()), 1);
        // 2 MiB read in 1000 ms; the stride of 256 KiB: the first, 7 between, the end.
        QCOMPARE(int(tests[1][0].samples.size()), 9);
        QCOMPARE(tests[1][0].samples.back().offset, std::uint64_t{2 * 1024 * 1024});
        QCOMPARE(tests[1][0].samples.back().ns, std::uint64_t{1'000'000'000});
        QVERIFY(m_form->CurveWindow1->accessibleDescription().startsWith(QStringLiteral("minimum : ")));
    }

    void describesAndSavesTheCurves()
    {
        std::map<std::string, std::string> written;
        std::string failure;
        ui::CurveWindow window(',', [&](const std::string& path, const std::string& content) {
            written[path] = content;
            return failure;
        });
        for (const auto& test : test::fixedCurveTests()) {
            window.startTest();
            window.finishTest(test);
        }
        window.resize(700, 400);
        window.show();
        QCOMPARE(window.accessibleDescription(),
                 QString::fromUtf8("minimum : 960 Ko / s, moyenne : 2607 Ko / s, maximum : 3536 Ko / s ; partie la "
                                   "plus lente : 360,0–360,5 Mo sur le périphérique"));

        QCOMPARE(window.saveTo("/out/c.CSV"), QString());
        QVERIFY(QByteArray::fromStdString(written.at("/out/c.CSV")).startsWith("test,file,offset (bytes),"));
        QCOMPARE(window.saveTo("/out/c.svg"), QString());
        QVERIFY(written.at("/out/c.svg").find("<svg") != std::string::npos);
        QCOMPARE(window.saveTo("/out/c.png"), QString());
        QVERIFY(QByteArray::fromStdString(written.at("/out/c.png")).startsWith("\x89PNG"));
        failure = "Disque plein";
        QCOMPARE(window.saveTo("/out/d.png"), QStringLiteral("Disque plein"));

        // The pointer over the latest test's curve shows its value there.
        const QString value = window.Plot->valueAt(QPoint(window.Plot->width() - 70, window.Plot->height() / 2));
        QVERIFY2(value.contains(QStringLiteral(" Mo : ")) && value.contains(QStringLiteral("Ko / s (X ")),
                 qPrintable(value));
        QCOMPARE(window.Plot->valueAt(QPoint(2, 2)), QString());
    }
};

QTEST_MAIN(CurveWindowTest)
#include "ui_curve_window.moc"
