// The read-curve window: its menu beside "Langue", its texts in both languages, the
// samples of a test reaching it, and what it saves. Offscreen.
#include "curve_samples.h"
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakesettings.h"
#include "ui/curvewindow.h"
#include "ui/languages.h"
#include "ui/unit1.h"

#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>

using namespace kalderyn;

namespace {

// Whether, left of the plot, the speed axis's title and its marks are apart: a blank
// column of pixels lies between the leftmost marked column and the marks' column.
bool titleAndMarksApart(const QImage& image, const QRect& plot)
{
    std::vector<bool> marked;
    for (int x = 0; x < plot.left() - 1; ++x) {
        bool any = false;
        for (int y = plot.top(); y <= plot.bottom() && !any; ++y)
            any = qGray(image.pixel(x, y)) < 200;
        marked.push_back(any);
    }
    const auto first = std::find(marked.begin(), marked.end(), true);
    const auto last = std::find(marked.rbegin(), marked.rend(), true);
    if (first == marked.end())
        return false;
    return std::find(first, last.base(), false) != last.base();
}

} // namespace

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
        QCOMPARE(m_form->Courbe1->title(), QStringLiteral("C&ourbe"));
        QCOMPARE(m_form->Courbe1->actions(), QList<QAction*>{m_form->CourbeDeLecture1});
        QCOMPARE(m_form->CourbeDeLecture1->text(), QString::fromUtf8("&Courbe de lecture…"));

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
        QCOMPARE(m_form->Courbe1->title(), QStringLiteral("&Curve"));
        QCOMPARE(m_form->CourbeDeLecture1->text(), QString::fromUtf8("&Read curve…"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Read curve"));
        QCOMPARE(window->SaveButton->text(), QString::fromUtf8("Save…"));
        QCOMPARE(window->accessibleDescription(), QStringLiteral("No test has been run yet."));
        // The design's own menu is untouched by the addition.
        QCOMPARE(m_form->Langue1->actions().size(), 2);
        ui::LanguageCommand(m_commun, forms, m_settings, core::French);
        QCOMPARE(m_form->Courbe1->title(), QStringLiteral("C&ourbe"));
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
        QVERIFY(m_form->CurveWindow1->accessibleDescription().startsWith(QStringLiteral("minimum\u00a0: ")));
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
                 QString::fromUtf8(
                     "minimum\u00a0: 960\u00a0Ko / s, moyenne\u00a0: 2607\u00a0Ko / s, maximum\u00a0: "
                     "3536\u00a0Ko / s\u00a0; partie la plus lente\u00a0: 377,5–378,0\u00a0Mo sur le support"));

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
        QVERIFY2(value.contains(QStringLiteral("\u00a0Mo\u00a0: ")) &&
                     value.contains(QStringLiteral("\u00a0Ko / s (X\u00a0")),
                 qPrintable(value));
        QCOMPARE(window.Plot->valueAt(QPoint(2, 2)), QString());
    }

    // Opened on a small screen or at a large scale factor (QT_SCALE_FACTOR=2 runs these
    // again), the window fits the screen; screen readers see a window and a graphic.
    void firstSizeFitsTheScreenAndRolesAreSaid()
    {
        ui::CurveWindow window(',', [](const std::string&, const std::string&) { return std::string(); });
        const QSize room = window.screen()->availableGeometry().size();
        QVERIFY2(window.width() <= room.width() && window.height() <= room.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(window.width())
                                .arg(window.height())
                                .arg(room.width())
                                .arg(room.height())));
        QCOMPARE(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
        QCOMPARE(QAccessible::queryAccessibleInterface(window.Plot)->role(), QAccessible::Graphic);
    }

    // The window's drawing with many tests and with a read served from a cache: the
    // speed axis follows what the curves show and marks what it clips, the description
    // says so, the legend stays small inside the plot, and the axis title and its wide
    // marks stay apart; in the rendering, at this run's pixel ratio.
    void plotCases_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("cachedIn");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("faster"); // every sample read this many times faster
        QTest::newRow("one test with a cached read, French") << 1 << 1 << 1 << 1;
        QTest::newRow("two tests, English") << 2 << 0 << 2 << 1;
        QTest::newRow("50 tests, French") << 50 << 0 << 1 << 1;
        QTest::newRow("50 tests, a cached read in the third, English") << 50 << 3 << 2 << 1;
        // Read from memory: marks of seven digits ("4 000 000").
        QTest::newRow("from memory, French") << 2 << 0 << 1 << 1000;
        QTest::newRow("from memory, English") << 2 << 0 << 2 << 1000;
    }
    void plotCases()
    {
        QFETCH(int, count);
        QFETCH(int, cachedIn);
        QFETCH(int, language);
        QFETCH(int, faster);
        ui::CurveWindow window(language == 2 ? '.' : ',',
                               [](const std::string&, const std::string&) { return std::string(); });
        window.setLanguage(static_cast<core::Language>(language));
        for (auto test : test::testsWith(count, cachedIn)) {
            test::scaleTimes(test, 1, static_cast<std::uint64_t>(faster));
            window.startTest();
            window.finishTest(test);
        }
        window.resize(640, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Without the cached read the fastest segment is about 3,536 Ko / s.
        QVERIFY2(window.Plot->speedScale() < 5000 * faster, qPrintable(QString::number(window.Plot->speedScale())));
        QCOMPARE(window.Plot->clippedCount(), std::size_t(cachedIn > 0 ? 1 : 0));
        const QString said = language == 2 ? QStringLiteral("drawn at the top edge") : QStringLiteral("bord supérieur");
        QCOMPARE(window.accessibleDescription().contains(said), cachedIn > 0);
        QCOMPARE(window.Plot->accessibleDescription(), window.accessibleDescription());

        const QImage image = window.Plot->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const QRect plot = window.Plot->plotArea(window.Plot->size()).toAlignedRect();
        const QRect legend = window.Plot->legendRect();
        QVERIFY(!legend.isEmpty());
        QVERIFY(plot.contains(legend));
        // The latest test and "earlier tests": two rows of 16 pixels, whatever the count.
        QVERIFY2(legend.height() <= 8 + 16 * (count > 1 ? 2 : 1) + 1, qPrintable(QString::number(legend.height())));
        const QRect plotPixels(QPoint(int(plot.left() * ratio), int(plot.top() * ratio)),
                               QPoint(int(plot.right() * ratio), int(plot.bottom() * ratio)));
        QVERIFY(titleAndMarksApart(image, plotPixels));
        if (cachedIn > 0) {
            // The clipped segment's mark: a filled triangle on the top edge, in its
            // curve's colour (blue for the latest test, grey for an earlier one).
            bool marked = false;
            for (int x = plotPixels.left(); x < plotPixels.right() && !marked; ++x) {
                const QColor pixel = image.pixelColor(x, plotPixels.top() + int(4 * ratio));
                marked = count == 1 ? pixel.blue() > 150 && pixel.red() < 100 : qGray(pixel.rgb()) < 200;
            }
            QVERIFY(marked);
        }
    }

    // With 50 tests kept, a pointer move repaints the pointer's line and box, not the
    // plot; over an earlier test's curve that test is drawn out and listed in the legend.
    void pointerMovesRepaintLittle()
    {
        ui::CurveWindow window(',', [](const std::string&, const std::string&) { return std::string(); });
        auto tests = test::testsWith(50, 0);
        // Test 10 slower by half, so that its curve lies apart from the others.
        test::scaleTimes(tests[9], 2, 1);
        for (const auto& test : tests) {
            window.startTest();
            window.finishTest(test);
        }
        window.resize(700, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        struct PaintAreas : QObject {
            std::vector<qint64> areas; // pixels repainted
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint) {
                    qint64 area = 0;
                    for (const QRect& part : static_cast<QPaintEvent*>(event)->region())
                        area += qint64(part.width()) * part.height();
                    areas.push_back(area);
                }
                return false;
            }
        } paints;
        window.Plot->installEventFilter(&paints);
        const QRect plot = window.Plot->plotArea(window.Plot->size()).toAlignedRect();
        // Above every curve, where nothing but the pointer changes.
        QTest::mouseMove(window.Plot, QPoint(plot.center().x(), plot.top() + plot.height() / 8));
        QTest::mouseMove(window.Plot, QPoint(plot.center().x() + 20, plot.top() + plot.height() / 8));
        QTRY_VERIFY(!paints.areas.empty());
        QCOMPARE(window.Plot->hoveredCurve(), -1);
        const qint64 whole = qint64(window.Plot->width()) * window.Plot->height();
        for (const qint64 area : paints.areas)
            QVERIFY2(area * 5 < whole, qPrintable(QStringLiteral("%1 of %2 pixels").arg(area).arg(whole)));

        // Over test 10's curve, at the middle of the last file.
        int y = -1;
        const int x = plot.left() + plot.width() * 9 / 10;
        for (int row = plot.top(); row < plot.bottom() && y < 0; ++row)
            if (window.Plot->curveAt(QPoint(x, row)) == 9)
                y = row;
        QVERIFY(y >= 0);
        QTest::mouseMove(window.Plot, QPoint(x, y));
        QTRY_COMPARE(window.Plot->hoveredCurve(), 9);
        QVERIFY(window.Plot->valueAt(QPoint(x, y)).startsWith(QString::fromUtf8("Test n° 10")));
        window.Plot->grab();
        QVERIFY(window.Plot->legendRect().height() > 8 + 16 * 2); // a row for test 10
        window.Plot->removeEventFilter(&paints);
    }
};

QTEST_MAIN(CurveWindowTest)
#include "ui_curve_window.moc"
