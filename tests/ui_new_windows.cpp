// The windows beyond the design's three (read curve, kept results, drive test) and the
// main window's menus, used as a person would: with the keyboard alone (Tab leaves every
// list, Escape closes, Alt keys open the menus, a first focus), a legend and a pointer's
// value that hide no data, sizes at which every figure shows beside its unit, one axis
// title and no line break before a unit, a first seek not taken for a spin-up, and a
// close that ends a scan at once. Offscreen, keys and mouse sent as events.
#include "fakes/fakeclock.h"
#include "fakes/fakefilesystem.h"
#include "fakes/fakemedium.h"
#include "fakes/fakesettings.h"
#include "fakes/fakevolumes.h"
#include "ui/curveplot.h"
#include "ui/curvewindow.h"
#include "ui/drivecombobox.h"
#include "ui/drivetestwindow.h"
#include "ui/historywindow.h"
#include "ui/languages.h"
#include "ui/unit1.h"

#include "core/catalogue.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace kalderyn;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

// A drive read on a fake clock; each large read can also take real time, as a slow drive's.
class SlowMedium : public fakes::FakeMedium {
public:
    using FakeMedium::FakeMedium;
    std::chrono::milliseconds perLargeRead{0};
    void read(std::uint64_t offset, std::uint64_t bytes) override
    {
        if (bytes >= 256 * 1024)
            std::this_thread::sleep_for(perLargeRead);
        FakeMedium::read(offset, bytes);
    }
};

// A CAV drive of 64 MiB whose first read waits firstWaitSeconds.
class ModelTester : public core::DriveTester {
public:
    core::DriveTestReport run(const core::DriveTestRequest& request, core::DriveTestListener& listener,
                              std::stop_token stop) override
    {
        core::DriveTestReport report;
        report.path = request.path;
        report.device = "/dev/sr0";
        report.volume = request.path;
        report.drive = {"/dev/sr0", "MAKER", "DVD-ROM 16X", "1.00", "ata", true, true, core::MediumKind::dvd};
        report.mediumBytes = 64 * MiB;
        listener.opened(report);
        struct Counting : core::DriveTestListener {
            core::DriveTestListener& inner;
            std::atomic<int>& points;
            Counting(core::DriveTestListener& l, std::atomic<int>& p) : inner(l), points(p) {}
            void opened(const core::DriveTestReport& r) override { inner.opened(r); }
            void spinUp(std::optional<std::uint64_t> ns) override { inner.spinUp(ns); }
            void scanPoint(const core::ScanPoint& p) override
            {
                inner.scanPoint(p);
                ++points;
            }
            void progress(int percent) override { inner.progress(percent); }
            void accessStarted() override { inner.accessStarted(); }
            void accessRead(const core::AccessSample& s) override { inner.accessRead(s); }
        } counting(listener, points);
        fakes::FakeClock clock;
        const double bytes = 64.0 * MiB;
        SlowMedium medium(clock, 64 * MiB, [bytes](double at) { return 3.0e6 * std::sqrt(1.0 + 4.38 * at / bytes); });
        medium.spinUpSeconds = firstWaitSeconds;
        medium.perLargeRead = perLargeRead;
        core::runDriveTests(medium, clock, request, counting, stop, report);
        return report;
    }
    double firstWaitSeconds = 0.15;
    std::chrono::milliseconds perLargeRead{0};
    std::atomic<int> points = 0;
};

core::StoredResult keptResult(std::int64_t id, const std::string& place, double speed)
{
    core::StoredResult r;
    r.id = id;
    r.takenUtc = core::utcText(1'797'341'732 + id * 3600);
    r.program = "kalderyn";
    r.version = "2.1.0";
    r.kind = core::StoredKind::FoundFiles;
    r.mountPoint = place;
    r.speed = static_cast<std::int64_t>(speed);
    r.factor = "22.43";
    std::vector<core::CurveSample> samples;
    for (std::uint64_t i = 0; i <= 20; ++i)
        samples.push_back(
            {i * 262'144, i * 262'144, static_cast<std::uint64_t>(static_cast<double>(i * 262'144) / speed * 1e6)});
    r.files.push_back({place + "/a.bin", 20 * 262'144, 20 * 262'144, 1000, 1'000'000'000, true, samples});
    return r;
}

ui::HistoryStore memoryStore(std::vector<core::StoredResult> results)
{
    ui::HistoryStore store;
    store.list = [results] {
        std::vector<core::StoredResult> summaries = results;
        for (core::StoredResult& r : summaries)
            r.files.clear();
        return ui::HistoryList{summaries, {}};
    };
    store.get = [results](std::int64_t id) -> std::optional<core::StoredResult> {
        for (const core::StoredResult& r : results)
            if (r.id == id)
                return r;
        return std::nullopt;
    };
    store.forget = [](const std::vector<std::int64_t>& ids) { return ids.size(); };
    store.writeFile = [](const std::string&, const std::string&) { return std::string(); };
    return store;
}

// The main window with its menus, the drive-test window and the history window, as the
// program builds them, over fakes.
struct Rig {
    fakes::FakeClock clock;
    fakes::FakeFileSystem fs{&clock};
    core::Commun commun;
    fakes::MemorySettings settings;
    fakes::FakeVolumes volumes;
    ModelTester tester;
    ui::TForm1 form{commun, ui::MeasureSetup{fs, fs, clock, "/opt/kalderyn/kalderyn", ',', {}}, settings};
    ui::DriveTestWindow drive{volumes, tester, ',',
                              [](const std::string&, const std::string&) { return std::string(); }};
    ui::HistoryWindow history{',',
                              memoryStore({keptResult(1, "/media/cdrom", 3000), keptResult(2, "/media/cdrom", 3500),
                                           keptResult(3, "/media/usb", 9000)})};

    Rig()
    {
        form.Timer1->stop();
        volumes.add("/media/cdrom", "DISQUE", platform::VolumeKind::Optical);
        form.setDriveTestWindow(&drive);
    }
    ~Rig() { drive.stopTests(std::chrono::seconds(5)); }

    void setLanguage(core::Language language)
    {
        ui::ApplyLanguage(commun, {&form, nullptr, nullptr}, language == core::English ? core::French : core::English,
                          language);
        history.setLanguage(language);
    }
    // A quick scan to its end, without the access time.
    bool scan()
    {
        drive.VolumeBox->setDrive("/media/cdrom");
        drive.AccessBox->setChecked(false);
        QSignalSpy ended(&drive, &ui::DriveTestWindow::testsEnded);
        drive.StartButton->click();
        return ended.wait(20000);
    }
    bool loadHistory()
    {
        QSignalSpy loaded(&history, &ui::HistoryWindow::loaded);
        history.reload();
        return loaded.count() > 0 || loaded.wait(5000);
    }
    QWidget* window(const QString& name)
    {
        if (name == "drive")
            return &drive;
        if (name == "history")
            return &history;
        if (name == "curve")
            return form.CurveWindow1;
        return &form;
    }
};

bool showActive(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Every text the window shows in its labels and tables.
QStringList shownTexts(const QWidget& window)
{
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window))
            texts << label->text();
    for (const QTableWidget* table : window.findChildren<QTableWidget*>())
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 0; column < table->columnCount(); ++column)
                if (const QTableWidgetItem* item = table->item(row, column))
                    texts << item->text();
    return texts;
}

// Rising, falling and compared curves, over positions in bytes.
std::vector<core::CurveSegment> ramp(double fromBytes, double toBytes, double fromSpeed, double toSpeed, int steps,
                                     std::size_t file = 0)
{
    std::vector<core::CurveSegment> segments;
    for (int i = 0; i < steps; ++i) {
        const double a = fromBytes + (toBytes - fromBytes) * i / steps,
                     b = fromBytes + (toBytes - fromBytes) * (i + 1) / steps;
        const double speed = fromSpeed + (toSpeed - fromSpeed) * (i + 0.5) / steps;
        const auto bytes = static_cast<std::uint64_t>(b - a);
        segments.push_back({file, a, b, static_cast<std::uint64_t>(a), bytes,
                            static_cast<std::uint64_t>(static_cast<double>(bytes) / speed * 1e6)});
    }
    return segments;
}

} // namespace

class NewWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void tabLeavesEveryView_data();
    void tabLeavesEveryView();
    void escapeClosesTheNewWindows_data();
    void escapeClosesTheNewWindows();
    void firstFocusAndTabOrder();
    void menusHaveTheirOwnAltKeys_data();
    void menusHaveTheirOwnAltKeys();
    void legendHidesNoData_data();
    void legendHidesNoData();
    void pointerValueShownOnceInsideThePlot();
    void sizesShowEveryFigureBesideItsUnit();
    void oneAxisTitleAndNoBreakBeforeAUnit();
    void firstSeekIsNoSpinUp();
    void closingEndsAScanWithinASecond();
};

void NewWindowsTest::tabLeavesEveryView_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("drive test's figures") << "drive";
    QTest::newRow("kept results") << "history";
    QTest::newRow("main window's earlier tests") << "main";
}

// After a test, Tab, Shift+Tab, Ctrl+Tab and Ctrl+Shift+Tab each leave the list for the
// window's other controls, and Tab goes round them back to the list.
void NewWindowsTest::tabLeavesEveryView()
{
    QFETCH(QString, window);
    Rig rig;
    QWidget& shown = *rig.window(window);
    QAbstractItemView* view = nullptr;
    if (window == "drive") {
        QVERIFY(rig.scan());
        view = rig.drive.FiguresTable;
        QVERIFY(rig.drive.FiguresTable->rowCount() > 3);
    } else if (window == "history") {
        QVERIFY(rig.loadHistory());
        view = rig.history.List;
        rig.history.List->expandAll();
        // A result selected: Supprimer and Exporter… can take the focus.
        view->setCurrentIndex(view->model()->index(0, 0, view->model()->index(0, 0)));
        QTRY_VERIFY(rig.history.DeleteButton->isEnabled());
    } else {
        for (const char* line : {"1 : X 12,00", "2 : X 13,00", "3 : X 14,00"})
            rig.form.ListBox1->addItem(QString::fromUtf8(line));
        view = rig.form.ListBox1;
        rig.form.Notebook1->setCurrentIndex(rig.form.Notebook1->indexOf(rig.form.ListBox1->parentWidget()));
    }
    QVERIFY(showActive(shown));
    view->setEnabled(true);
    view->setVisible(true);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Tab, Qt::NoModifier},
                {Qt::Key_Backtab, Qt::ShiftModifier},
                {Qt::Key_Tab, Qt::ControlModifier},
                {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}};
    if (!view->currentIndex().isValid())
        view->setCurrentIndex(view->model()->index(0, 0));
    for (const auto& k : keys) {
        view->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), view);
        QTest::keyClick(view, k.key, k.modifiers);
        QVERIFY2(QApplication::focusWidget() != view,
                 qPrintable(QKeySequence(k.key | k.modifiers).toString() + " kept the focus in the list"));
    }
    view->setFocus(Qt::TabFocusReason);
    QSet<QWidget*> reached;
    for (int press = 0; press < 40; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
        if (QApplication::focusWidget() == view)
            break;
    }
    QCOMPARE(QApplication::focusWidget(), view);
    QVERIFY(reached.size() >= 2);
}

void NewWindowsTest::escapeClosesTheNewWindows_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("read curve") << "curve";
    QTest::newRow("kept results") << "history";
    QTest::newRow("drive test") << "drive";
}

// Escape from whatever has the focus closes the window, as its close box does.
void NewWindowsTest::escapeClosesTheNewWindows()
{
    QFETCH(QString, window);
    Rig rig;
    QWidget& shown = *rig.window(window);
    QVERIFY(showActive(shown));
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QCOMPARE(focus->window(), &shown);
    QTest::keyClick(focus, Qt::Key_Escape);
    QTRY_VERIFY(!shown.isVisible());
}

// Each window opens with the focus where work starts, and Tab walks its controls in the
// order they are laid out.
void NewWindowsTest::firstFocusAndTabOrder()
{
    Rig rig;
    QVERIFY(rig.loadHistory());
    const struct {
        const char* window;
        QStringList order; // the first one has the focus on opening
    } cases[] = {
        {"curve", {"SaveButton"}},
        {"history", {"List"}},
        {"drive", {"VolumeBox", "QuickButton", "AccessBox", "StartButton", "FiguresTable"}},
    };
    for (const auto& c : cases) {
        QWidget& shown = *rig.window(c.window);
        QVERIFY(showActive(shown));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), c.order.front());
        QStringList walked{QApplication::focusWidget()->objectName()};
        for (int press = 1; press < c.order.size(); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, c.order);
        shown.close();
    }
}

void NewWindowsTest::menusHaveTheirOwnAltKeys_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("French") << int(core::French);
    QTest::newRow("English") << int(core::English);
}

// The curve's, the drive's and the history's menus and items each have an Alt key, used
// by nothing else in the bar, in their menu, or by the main window's buttons; Alt and
// the key open the menu.
void NewWindowsTest::menusHaveTheirOwnAltKeys()
{
    QFETCH(int, language);
    Rig rig;
    QVERIFY(showActive(rig.form));
    rig.setLanguage(static_cast<core::Language>(language));
    const auto key = [](const QString& text) { return QKeySequence::mnemonic(text); };
    const auto checkDistinct = [&](const QStringList& texts) {
        QSet<QKeySequence> seen;
        for (const QString& text : texts) {
            if (key(text).isEmpty())
                continue;
            QVERIFY2(!seen.contains(key(text)), qPrintable("used twice: " + text + " in " + texts.join(" | ")));
            seen << key(text);
        }
    };
    QStringList bar{rig.form.SpeedButton1->text(), rig.form.SpeedButton3->text()};
    for (QAction* action : rig.form.MainMenu1->actions())
        bar << action->text();
    checkDistinct(bar);
    for (QMenu* menu : {rig.form.Langue1, rig.form.Courbe1, rig.form.Lecteur1, rig.form.Historique1}) {
        QStringList items;
        for (QAction* action : menu->actions())
            items << action->text();
        checkDistinct(items);
    }
    for (QAction* item :
         {rig.form.CourbeDeLecture1, rig.form.TestDuLecteur1, rig.form.Historique2, rig.form.ConserverResultats1})
        QVERIFY2(!key(item->text()).isEmpty(), qPrintable(item->text()));
    for (QMenu* menu : {rig.form.Courbe1, rig.form.Lecteur1, rig.form.Historique1}) {
        const QKeySequence alt = key(menu->title());
        QVERIFY2(!alt.isEmpty(), qPrintable(menu->title()));
        QVERIFY(!menu->isVisible());
        QTest::keySequence(&rig.form, alt);
        QTRY_VERIFY2(menu->isVisible(), qPrintable(alt.toString() + " did not open " + menu->title()));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        rig.form.MainMenu1->setActiveAction(nullptr);
    }
}

void NewWindowsTest::legendHidesNoData_data()
{
    QTest::addColumn<std::vector<ui::PlotCurve>>("curves");
    QTest::addColumn<double>("wholeBytes");
    // A live scan of the whole medium: the first 30 % read, near the top of the scale.
    QTest::newRow("live scan, first 30 %")
        << std::vector<ui::PlotCurve>{{ramp(0, 210e6, 4100, 4400, 30), Qt::blue, "MAKER DVD-ROM 16X, /dev/sr0", false}}
        << 700e6;
    // A zoned disc falls from the top left.
    QTest::newRow("falling curve") << std::vector<ui::PlotCurve>{{ramp(0, 700e6, 9000, 4000, 40), Qt::blue, "/dev/sr0",
                                                                  false}}
                                   << 0.0;
    QTest::newRow("three compared results")
        << std::vector<ui::PlotCurve>{{ramp(0, 5e6, 9000, 6000, 20), Qt::red,
                                       QString::fromUtf8("2026-12-15 10:00 /media/a-long-volume-name, X 60,00"), false},
                                      {ramp(0, 5e6, 7000, 5000, 20), Qt::green,
                                       QString::fromUtf8("2026-12-15 11:00 /media/another-volume, X 46,67"), false},
                                      {ramp(0, 5e6, 6500, 3000, 20), Qt::blue,
                                       QString::fromUtf8("2026-12-15 12:00 /media/cdrom, X 43,33"), false}}
        << 0.0;
}

// The legend takes a corner where it covers no point of any curve.
void NewWindowsTest::legendHidesNoData()
{
    QFETCH(std::vector<ui::PlotCurve>, curves);
    QFETCH(double, wholeBytes);
    ui::CurvePlot plot;
    plot.resize(640, 360);
    if (wholeBytes > 0) {
        plot.setPositionRange(0, wholeBytes);
        plot.setPercentOf(wholeBytes);
    }
    plot.setCurves(curves);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.repaint();
    const QRect legend = plot.legendRect();
    QVERIFY(!legend.isEmpty());
    QVERIFY(plot.plotArea(plot.size()).contains(QRectF(legend)));
    // Within a curve's reach (5 pixels) of the box's inside, no curve.
    const QRect inside = legend.adjusted(6, 6, -6, -6);
    for (int x = inside.left(); x <= inside.right(); x += 2)
        for (int y = inside.top(); y <= inside.bottom(); y += 2)
            QVERIFY2(plot.curveAt(QPoint(x, y)) < 0,
                     qPrintable(QString("a curve under the legend at %1,%2 (legend %3,%4 %5x%6)")
                                    .arg(x)
                                    .arg(y)
                                    .arg(legend.x())
                                    .arg(legend.y())
                                    .arg(legend.width())
                                    .arg(legend.height())));
    // Every entry whole.
    for (const ui::PlotCurve& curve : curves)
        QVERIFY(legend.width() >= plot.fontMetrics().horizontalAdvance(curve.label) + 34);
}

// The value under the pointer is drawn once, in a box inside the plot wherever the
// pointer is: no tool tip besides it, nothing over the axes' marks or past the edge.
void NewWindowsTest::pointerValueShownOnceInsideThePlot()
{
    ui::CurvePlot plot;
    plot.resize(520, 300);
    plot.setCurves({{ramp(0, 700e6, 3300, 7300, 40), Qt::blue,
                     QString::fromUtf8("2026-12-15 10:00 /media/a-long-volume-name-that-runs-on, X 22,43"), false}});
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    const QRectF area = plot.plotArea(plot.size());
    const QPoint points[] = {
        {int(area.left()) + 2, int(area.center().y())},  // by the speed marks
        {int(area.right()) - 2, int(area.center().y())}, // by the factor marks
        {int(area.center().x()), int(area.top()) + 2},   // under the top edge
        {int(area.left()) + 2, int(area.bottom()) - 2},  // over the position marks
        {int(area.right()) - 2, int(area.bottom()) - 2},
    };
    for (const QPoint& at : points) {
        QTest::mouseMove(&plot, at);
        QTRY_VERIFY(!plot.pointerRect().isEmpty());
        QVERIFY2(area.contains(QRectF(plot.pointerRect())),
                 qPrintable(QString("value box outside the plot for the pointer at %1,%2").arg(at.x()).arg(at.y())));
        QVERIFY2(plot.toolTip().isEmpty(), "the value is shown twice");
    }
}

// At the smallest size the windows allow, every figure shows whole; at a large size the
// figures stay beside their labels and the X beside the speed.
void NewWindowsTest::sizesShowEveryFigureBesideItsUnit()
{
    Rig rig;
    QVERIFY(rig.scan());
    QVERIFY(rig.loadHistory());
    rig.history.List->expandAll();
    for (QWidget* window : {static_cast<QWidget*>(&rig.drive), static_cast<QWidget*>(&rig.history)}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    QTableWidget& table = *rig.drive.FiguresTable;
    QTreeView& list = *rig.history.List;
    for (const QSize size : {QSize(1, 1), QSize(638, 340), QSize(2400, 1400)}) {
        const QString at = QString("%1x%2").arg(size.width()).arg(size.height());
        rig.drive.resize(size);
        rig.history.resize(size);
        QTest::qWait(50);
        QApplication::processEvents();
        for (int row = 0; row < table.rowCount(); ++row) {
            for (int column = 0; column < table.columnCount(); ++column) {
                const QTableWidgetItem* item = table.item(row, column);
                const QRect cell = table.visualItemRect(item);
                QVERIFY2(table.fontMetrics().horizontalAdvance(item->text()) + 6 <= cell.width() &&
                             cell.right() < table.viewport()->width(),
                         qPrintable(at + ": cut: " + item->text()));
            }
            // The figure begins where its label ends.
            QCOMPARE(table.columnViewportPosition(1), table.columnWidth(0));
        }
        QHeaderView& header = *list.header();
        QVERIFY2(header.sectionPosition(3) + header.sectionSize(3) <= list.viewport()->width(),
                 qPrintable(at + ": the history list hides the X column"));
        QVERIFY2(header.sectionSize(3) <= 2 * list.fontMetrics().horizontalAdvance("X 000,00") + 24,
                 qPrintable(at + ": the X drifts away from the speed"));
    }
}

// One wording of the position axis in every window, in Mo of 1 000 000 bytes said on
// it; no French text breaks a line before a unit or a sign.
void NewWindowsTest::oneAxisTitleAndNoBreakBeforeAUnit()
{
    Rig rig;
    QVERIFY(rig.scan());
    QVERIFY(rig.loadHistory());
    rig.history.List->selectAll();
    QSignalSpy shown(&rig.history, &ui::HistoryWindow::curvesShown);
    QVERIFY(shown.count() > 0 || shown.wait(5000));
    for (const core::Language language : {core::Language::French, core::Language::English}) {
        rig.setLanguage(language);
        rig.form.CurveWindow1->finishTest(
            {core::FileCurve{"/media/cdrom/a.bin", 0, keptResult(1, "/media/cdrom", 3000).files[0].curve}});
        const QString title = rig.drive.Plot->positionTitle();
        QCOMPARE(rig.history.Plot->positionTitle(), title);
        QCOMPARE(rig.form.CurveWindow1->Plot->positionTitle(), title);
        QVERIFY2(title.contains(language == core::English ? QStringLiteral("1,000,000")
                                                          : QStringLiteral("1\u00a0000\u00a0000")),
                 qPrintable(title));
    }
    rig.setLanguage(core::French);
    QStringList texts = shownTexts(rig.drive);
    const QRectF area = rig.drive.Plot->plotArea(rig.drive.Plot->size());
    texts << rig.drive.Plot->valueAt(area.center().toPoint()) << rig.drive.accessibleDescription()
          << rig.form.CurveWindow1->accessibleDescription();
    const QRegularExpression breakable(QString::fromUtf8("[0-9] (Ko|Mo|ms|s|%)|[^ ] [:;?!%]"));
    for (const QString& text : texts)
        QVERIFY2(!breakable.match(text).hasMatch(), qPrintable("a line may break in: " + text));
}

// A drive already turning waits 0.15 s on its first read, for the seek: no spin-up; one
// at rest waits 1.8 s: that spin-up is said.
void NewWindowsTest::firstSeekIsNoSpinUp()
{
    for (const double wait : {0.15, 1.8}) {
        Rig rig;
        rig.tester.firstWaitSeconds = wait;
        QVERIFY(rig.scan());
        const QStringList texts = shownTexts(rig.drive);
        const QString all = texts.join('\n');
        const QRegularExpression spinUp(QString::fromUtf8("^[0-9]+,[0-9][ \u00a0]s$"));
        if (wait < 1)
            QVERIFY2(!texts.filter(spinUp).size() && all.contains(QString::fromUtf8("aucun")), qPrintable(all));
        else
            QVERIFY2(texts.filter(spinUp).join("").startsWith(QString::fromUtf8("1,8")), qPrintable(all));
    }
}

// The main window closed while a slow drive is being scanned: the scan has ended within
// a second, though a zone of it takes more, the windows' own closing included.
void NewWindowsTest::closingEndsAScanWithinASecond()
{
    Rig rig;
    rig.tester.perLargeRead = std::chrono::milliseconds(600); // a zone: two reads, 1.2 s
    QVERIFY(showActive(rig.form));
    rig.drive.show();
    rig.drive.VolumeBox->setDrive("/media/cdrom");
    rig.drive.AccessBox->setChecked(false);
    rig.drive.StartButton->click();
    // Just as a zone begins.
    QTRY_VERIFY_WITH_TIMEOUT(rig.tester.points > 0, 10000);
    QElapsedTimer elapsed;
    elapsed.start();
    rig.form.close();
    rig.drive.close();
    QTest::qWait(200); // the windows go, then the program leaves
    QVERIFY(rig.drive.stopTests(std::chrono::seconds(5)));
    QVERIFY2(elapsed.elapsed() < 1000,
             qPrintable(QString("the scan ended %1 ms after the close").arg(elapsed.elapsed())));
}

QTEST_MAIN(NewWindowsTest)
#include "ui_new_windows.moc"
