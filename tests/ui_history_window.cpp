// The window of kept results over an in-memory store: grouped by medium, several selected
// drawn on one plot with one colour each, Supprimer and Exporter… on the selection, both
// languages, kept results appearing while it is open, and its renderings with three
// curves into the shots folder.
#include "core/caveats.h"
#include "fakes/fakesettings.h"
#include "ui/curveplot.h"
#include "ui/historywindow.h"
#include "ui/resultkeeper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <mutex>
#include <set>

using namespace kalderyn;

namespace {

// Samples of a file read at a speed that falls from start to end (bytes per ms).
std::vector<core::CurveSample> fallingCurve(double start, double end)
{
    std::vector<core::CurveSample> samples;
    std::uint64_t ns = 0;
    const std::uint64_t step = 262'144;
    for (std::uint64_t i = 0; i <= 40; ++i) {
        samples.push_back({i * step, i * step, ns});
        const double speed = start + (end - start) * static_cast<double>(i) / 40.0;
        ns += static_cast<std::uint64_t>(static_cast<double>(step) / speed * 1e6);
    }
    return samples;
}

core::StoredResult result(std::int64_t id, const std::string& place, double start, double end)
{
    core::StoredResult r;
    r.id = id;
    r.takenUtc = core::utcText(1'797'341'732 + id * 3600);
    r.program = "kalderyn";
    r.version = "2.1.0";
    r.kind = id % 2 ? core::StoredKind::FoundFiles : core::StoredKind::MediaFolder;
    r.mountPoint = place;
    r.speed = static_cast<std::int64_t>((start + end) / 2);
    r.factor = std::to_string(r.speed / 150) + ".00";
    r.files.push_back(
        {place + "/a.bin", 40 * 262'144, 40 * 262'144, 1000, 1'000'000'000, true, fallingCurve(start, end)});
    return r;
}

// Results kept in memory, answered as the store would.
struct MemoryStore {
    std::vector<core::StoredResult> results;
    std::vector<std::int64_t> forgotten;
    std::string written;
    core::StoreNotice notice;                  // what the next reading tells
    std::optional<core::StoreProblem> failure; // why the next reading fails
    std::mutex mutex;

    ui::HistoryStore access()
    {
        ui::HistoryStore store;
        store.list = [this] {
            const std::lock_guard lock(mutex);
            ui::HistoryList listed;
            for (auto it = results.rbegin(); it != results.rend(); ++it) {
                listed.results.push_back(*it);
                listed.results.back().files.clear();
            }
            listed.notice = notice;
            if (failure)
                throw core::StoreFailure(*failure, "SQLite: unable to open database file");
            return listed;
        };
        store.get = [this](std::int64_t id) -> std::optional<core::StoredResult> {
            const std::lock_guard lock(mutex);
            for (const auto& r : results)
                if (r.id == id)
                    return r;
            return std::nullopt;
        };
        store.forget = [this](const std::vector<std::int64_t>& ids) {
            const std::lock_guard lock(mutex);
            forgotten = ids;
            const auto before = results.size();
            std::erase_if(results, [&](const core::StoredResult& r) {
                return std::find(ids.begin(), ids.end(), r.id) != ids.end();
            });
            return before - results.size();
        };
        store.writeFile = [this](const std::string&, const std::string& content) {
            const std::lock_guard lock(mutex);
            written = content;
            return std::string();
        };
        return store;
    }
};

void answerModal(QMessageBox::StandardButton button)
{
    QTimer::singleShot(50, [button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(button);
    });
}

QString shotsFolder()
{
    const QString folder = qEnvironmentVariable("KALDERYN_SHOTS", QDir::currentPath() + "/shots");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void groupedByMedium();
    void aNameLikeMarkupShowsAsWritten();
    void severalSelectedOnOnePlot_data();
    void severalSelectedOnOnePlot();
    void deleteAndExportTheSelection();
    void storeNoticeAndFailureInTheWindowsLanguage_data();
    void storeNoticeAndFailureInTheWindowsLanguage();
    void keptResultsAppearWhileOpen_data();
    void keptResultsAppearWhileOpen();
};

// A tool tip that holds a name Qt would take for markup shows the name as it is written:
// here a file of holes, whose sentence leads the tool tip.
void HistoryWindowTest::aNameLikeMarkupShowsAsWritten()
{
    MemoryStore store;
    core::StoredResult kept = result(1, "/media/DISC", 7000, 3000);
    core::Caveat holes;
    holes.kind = core::Caveat::Holes;
    holes.path = "/media/DISC/<b>a</b>.bin";
    holes.allocated = 4096;
    holes.read = 1'000'000;
    kept.caveats = {holes};
    store.results = {kept};
    ui::HistoryWindow window('.', store.access());
    QSignalSpy loaded(&window, &ui::HistoryWindow::loaded);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 5000);
    const QModelIndex only = window.List->model()->index(0, 0, window.List->model()->index(0, 0));
    const QString tip = only.data(Qt::ToolTipRole).toString();
    // As a tool tip shows it: markup when Qt takes it for markup, else as it is.
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QVERIFY2(shown.toPlainText().contains("/media/DISC/<b>a</b>.bin"), qPrintable(shown.toPlainText()));
}

void HistoryWindowTest::groupedByMedium()
{
    MemoryStore store;
    store.results = {result(1, "/media/DISC", 7000, 3000), result(2, "/media/usb\n\xe2\x80\xae", 20000, 19000),
                     result(3, "/media/DISC", 6900, 3100)};
    // A scan of the disc's drive falls with the disc's file tests; another disc later
    // mounted at the same place, known by its own UUID, is a medium of its own.
    core::StoredResult scan = result(4, "/media/DISC", 7100, 3200);
    scan.kind = core::StoredKind::DriveScan;
    scan.drive = "PLEXTOR PX-760A";
    core::StoredResult other = result(5, "/media/DISC", 5000, 2000);
    other.takenUtc = core::utcText(1'797'341'732);
    other.uuid = "2026-01-01-00-00-00-00";
    for (core::StoredResult* disc : {&store.results[0], &store.results[2], &scan})
        disc->uuid = "2019-05-04-12-00-00-00";
    store.results.insert(store.results.begin(), {scan, other});
    ui::HistoryWindow window('.', store.access());
    QSignalSpy loaded(&window, &ui::HistoryWindow::loaded);
    window.show();
    QVERIFY(loaded.wait(5000));
    QAbstractItemModel* model = window.List->model();
    QCOMPARE(model->rowCount(), 3);
    // Newest first: the disc holds the latest result, and its drive is named once.
    QCOMPARE(model->index(0, 0).data().toString(), QString::fromUtf8("/media/DISC \u2014 PLEXTOR PX-760A (3)"));
    QCOMPARE(model->index(2, 0).data().toString(), QString("/media/DISC (1)"));
    // A name that breaks or reorders its line is marked.
    QVERIFY(!model->index(1, 0).data().toString().contains('\n'));
    QVERIFY(!model->index(1, 0).data().toString().contains(QChar(0x202E)));
    const QModelIndex first = model->index(0, 0, model->index(0, 0));
    QCOMPARE(first.data().toString(), QString("2026-12-15 16:35:32"));
    QCOMPARE(first.siblingAtColumn(2).data().toString(), QString("5000 Ko / s"));
    QCOMPARE(window.Status->text(), QString::fromUtf8("5 résultats conservés"));
    // The keyboard reaches the list, and the screen reader names it.
    QVERIFY(window.List->focusPolicy() & Qt::TabFocus);
    QCOMPARE(window.List->accessibleName(), QString::fromUtf8("Résultats conservés"));
}

void HistoryWindowTest::severalSelectedOnOnePlot_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("fr") << int(core::French);
    QTest::newRow("en") << int(core::English);
}

void HistoryWindowTest::severalSelectedOnOnePlot()
{
    QFETCH(int, language);
    MemoryStore store;
    store.results = {result(1, "/media/DISC", 7000, 3000), result(2, "/media/usb", 20000, 19000),
                     result(3, "/media/DISC", 6900, 3100), result(4, "/media/old", 1500, 1400)};
    // An access test: its figure a time in ms, no X, no curve.
    core::StoredResult access = result(5, "/media/usb", 0, 0);
    access.kind = core::StoredKind::AccessTest;
    access.speed = 0;
    access.factor.clear();
    access.files.clear();
    access.access = core::StoredAccess{12.5, 0.25, 31.75, 9.1, 18.0};
    // Its medium served from memory, and its cache kept: the memory is said first in its tip.
    core::Caveat cache;
    cache.kind = core::Caveat::CacheKept;
    core::Caveat memory;
    memory.kind = core::Caveat::MemoryMedium;
    memory.backing = core::MemoryBacking::loopCached;
    memory.path = "/srv/disc.img";
    access.caveats = {cache, memory};
    store.results.push_back(access);
    // A surface scan: its verdict beside its figure, and in its tip.
    core::StoredResult surface = result(6, "/media/old", 5000, 4000);
    surface.takenUtc = core::utcText(1'797'341'732);
    surface.kind = core::StoredKind::SurfaceScan;
    surface.surface = core::StoredSurface{};
    surface.surface->verdict = core::SurfaceVerdict::worn;
    store.results.insert(store.results.begin(), surface); // listed last
    ui::HistoryWindow window(',', store.access());
    window.setLanguage(static_cast<core::Language>(language));
    QSignalSpy loaded(&window, &ui::HistoryWindow::loaded);
    window.show();
    QVERIFY(loaded.wait(5000));
    const QAbstractItemModel& model = *window.List->model();
    QModelIndex scanned;
    for (int group = 0; group < model.rowCount(); ++group)
        for (int row = 0; row < model.rowCount(model.index(group, 0)); ++row)
            if (model.index(row, 2, model.index(group, 0)).data().toString().contains(QString::fromUtf8(" \u2014 ")))
                scanned = model.index(row, 2, model.index(group, 0));
    QVERIFY(scanned.isValid());
    const bool inEnglish = language == core::English;
    QCOMPARE(scanned.data().toString(),
             QString::fromUtf8(inEnglish ? "4500 Ko / s \u2014 worn" : "4500 Ko / s \u2014 usé"));
    QVERIFY(scanned.data(Qt::ToolTipRole)
                .toString()
                .contains(QString::fromUtf8(inEnglish ? "Verdict: worn" : "Verdict : usé")));
    QSignalSpy shown(&window, &ui::HistoryWindow::curvesShown);
    window.selectIds({1, 2, 3, 5});
    QVERIFY(shown.wait(5000));
    const auto& curves = window.Plot->curves();
    QCOMPARE(int(curves.size()), 3);
    // The newest, the access test, heads the group of its place.
    const QModelIndex usb = window.List->model()->index(0, 0);
    const QModelIndex timed = window.List->model()->index(0, 0, usb);
    QCOMPARE(timed.siblingAtColumn(2).data().toString(), QString("12,50 ms"));
    QCOMPARE(timed.siblingAtColumn(3).data().toString(), QString());
    // The whole result in its tip: an access test's times.
    QVERIFY(timed.data(Qt::ToolTipRole)
                .toString()
                .contains(language == core::English ? "Access, highest: 31,75 ms" : "Accès maximum : 31,75 ms"));
    const QStringList tip = timed.data(Qt::ToolTipRole).toString().split('\n');
    QCOMPARE(tip.value(0), QString::fromStdString(core::caveatSentence(memory, language, ',')));
    QVERIFY(tip.value(0).contains("/srv/disc.img"));
    QCOMPARE(tip.value(1), QString::fromStdString(core::caveatSentence(cache, language, ',')));
    std::set<QRgb> colours;
    for (const auto& curve : curves) {
        colours.insert(curve.colour.rgb());
        QVERIFY(!curve.grouped);
        QVERIFY(!curve.segments.empty());
    }
    QCOMPARE(int(colours.size()), 3); // one colour per result
    QVERIFY(curves[0].label.contains("X 33,00"));
    QVERIFY(window.Plot->accessibleDescription().contains("/media/usb"));
    QVERIFY(window.DeleteButton->isEnabled());
    const bool english = language == core::English;
    QCOMPARE(window.windowTitle(), english ? QString("History") : QString("Historique"));
    QCOMPARE(window.DeleteButton->text(), english ? QString("&Delete") : QString("&Supprimer"));
    QCOMPARE(window.List->model()->headerData(1, Qt::Horizontal).toString(),
             english ? QString("Kind") : QString("Type"));
    window.resize(980, 480);
    QApplication::processEvents();
    const QString name = shotsFolder() + (english ? "/history-en.png" : "/history-fr.png");
    QVERIFY(window.grab().save(name));
}

void HistoryWindowTest::deleteAndExportTheSelection()
{
    MemoryStore store;
    store.results = {result(1, "/media/DISC\x1b[31m", 7000, 3000), result(2, "/media/usb", 20000, 19000)};
    ui::HistoryWindow window('.', store.access());
    QSignalSpy loaded(&window, &ui::HistoryWindow::loaded);
    window.show();
    QVERIFY(loaded.wait(5000));
    window.selectIds({1});
    window.exportTo("/tmp/ignored.csv");
    QVERIFY(window.waitForWork(5000));
    QTRY_VERIFY(window.Status->text().contains("1"));
    QVERIFY(store.written.find("\\u001b[31m") != std::string::npos);
    QVERIFY(store.written.find('\x1b') == std::string::npos);

    // Answered "No": nothing is forgotten; "Yes": the selection is, and the list reloads.
    answerModal(QMessageBox::No);
    window.DeleteButton->click();
    QVERIFY(store.forgotten.empty());
    loaded.clear();
    answerModal(QMessageBox::Yes);
    window.DeleteButton->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(store.forgotten, std::vector<std::int64_t>{1});
    QCOMPARE(window.List->model()->rowCount(), 1);
}

void HistoryWindowTest::storeNoticeAndFailureInTheWindowsLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("moved aside, fr") << int(core::French) << false
                                     << QStringList{
                                            QString::fromUtf8("1 résultat conservé"), QString::fromUtf8("endommagé"),
                                            "results.sqlite3.damaged-20261215T000000Z" + QString(QChar(0xFFFD)) + "x",
                                            QString::fromUtf8("recopiés dans le nouveau : 1 ; perdus : 2")};
    QTest::newRow("moved aside, en") << int(core::English) << false
                                     << QStringList{"1 result kept", "was damaged",
                                                    "Results copied into the new one: 1; lost: 2"};
    QTest::newRow("unreadable, fr") << int(core::French) << true
                                    << QStringList{QString::fromUtf8("Résultats conservés illisibles")};
    QTest::newRow("unreadable, en") << int(core::English) << true
                                    << QStringList{"Kept results unreadable: the results file could not be read."};
}

// What opening the store found is said in the status line, in the window's language,
// with the moved file's name made plain; a store that cannot be read is said so in
// that language, never in the database's own English.
void HistoryWindowTest::storeNoticeAndFailureInTheWindowsLanguage()
{
    QFETCH(int, language);
    QFETCH(bool, fails);
    QFETCH(QStringList, said);
    MemoryStore store;
    store.results = {result(1, "/media/DISC", 7000, 3000)};
    store.notice.movedAside = "/home/me/.local/share/kalderyn/results.sqlite3.damaged-20261215T000000Z\nx";
    store.notice.damaged = true;
    store.notice.begun = true;
    store.notice.salvage = core::Salvage{1, 2};
    if (fails)
        store.failure = core::StoreProblem::ReadOnly;
    ui::HistoryWindow window('.', store.access());
    window.setLanguage(static_cast<core::Language>(language));
    QSignalSpy loaded(&window, &ui::HistoryWindow::loaded);
    window.show();
    QVERIFY(loaded.wait(5000));
    const QString status = window.Status->text();
    for (const QString& text : said)
        QVERIFY2(status.contains(text), qPrintable(status));
    QVERIFY(!status.contains("SQLite"));
    QVERIFY(!status.contains('\n'));
    QCOMPARE(window.Status->textFormat(), Qt::PlainText);
}

void HistoryWindowTest::keptResultsAppearWhileOpen_data()
{
    QTest::addColumn<QString>("keeper");
    QTest::newRow("this program") << "this program";
    QTest::newRow("another program, the store's file") << "file";
    QTest::newRow("another program, the store's log") << "log";
}

// A result kept while the window is open appears: at once when this program keeps it, within
// seconds when another program writes the store; what was selected stays selected.
void HistoryWindowTest::keptResultsAppearWhileOpen()
{
    QFETCH(QString, keeper);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath("results.sqlite3");
    {
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly) && made.write("1") == 1);
    }
    MemoryStore store;
    store.results = {result(1, "/media/DISC", 7000, 3000), result(2, "/media/usb", 20000, 19000)};
    ui::HistoryStore access = store.access();
    access.watchedFile = file;
    ui::HistoryWindow window('.', access);
    fakes::MemorySettings settings;
    ui::ResultKeeper keeping(settings, [&](core::StoredResult& kept, const std::vector<std::string>&) {
        const std::lock_guard lock(store.mutex);
        kept.id = 3;
        store.results.push_back(kept);
        return core::KeepOutcome{};
    });
    QObject::connect(&keeping, &ui::ResultKeeper::kept, &window, &ui::HistoryWindow::storeChanged);
    QSignalSpy loaded(&window, &ui::HistoryWindow::loaded);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first reading may well be over while the window was being exposed.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 5000);
    QCOMPARE(window.List->model()->rowCount(), 2);

    // The usb stick's result chosen with the mouse.
    const QModelIndex usb = window.List->model()->index(0, 0, window.List->model()->index(0, 0));
    QTest::mouseClick(window.List->viewport(), Qt::LeftButton, {}, window.List->visualRect(usb).center());
    QCOMPARE(window.selectedIds(), std::vector<std::int64_t>{2});

    if (keeper == "this program") {
        QVERIFY(keeping.keep({result(0, "/media/NEW", 2'000'000, 1'900'000)}, {}, nullptr, nullptr));
        QVERIFY(loaded.wait(2000));
    } else {
        {
            const std::lock_guard lock(store.mutex);
            store.results.push_back(result(3, "/media/NEW", 2'000'000, 1'900'000));
        }
        QFile written(keeper == "file" ? file : file + "-wal");
        QVERIFY(written.open(QIODevice::Append) && written.write("more") == 4);
        written.close();
        QVERIFY(loaded.wait(5000));
    }
    QCOMPARE(window.List->model()->rowCount(), 3);
    QCOMPARE(window.List->model()->index(0, 0).data().toString(), QString("/media/NEW (1)"));
    QCOMPARE(window.selectedIds(), std::vector<std::int64_t>{2});
    QVERIFY(window.DeleteButton->isEnabled());
    // A seven-digit speed and its five-digit X are seen whole.
    const QModelIndex fast = window.List->model()->index(0, 2, window.List->model()->index(0, 0));
    QCOMPARE(fast.data().toString(), QString("1950000 Ko / s"));
    for (const int column : {2, 3}) {
        // The text and the item's margins on both sides.
        const QString text = fast.siblingAtColumn(column).data().toString();
        QVERIFY2(window.List->columnWidth(column) >= window.List->fontMetrics().horizontalAdvance(text) + 8,
                 qPrintable(text));
    }
    // Reading the store is no change of it: the window does not read again and again.
    const qsizetype readings = loaded.count();
    QTest::qWait(1200);
    QCOMPARE(loaded.count(), readings);
}

QTEST_MAIN(HistoryWindowTest)
#include "ui_history_window.moc"
