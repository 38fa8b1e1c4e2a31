/*
 * Runs a scan and an access-time test of one volume on a worker thread and shows the outcome as it
 * comes. start() hands the request to the worker. Its reports return as queued signals that fill
 * m_shown, and a timer turns m_shown into curve and texts. The run's end report waits in m_ended
 * until finished() moves it to m_report, which saving, copying and keeping read. updateTexts() and
 * updatePlot() rebuild everything from that state, so a change of state is followed by a call to
 * them.
 */
#include "drivetestwindow.h"
#include "shown.h"

#include "accessibility.h"
#include "curveplot.h"
#include "drivecombobox.h"
#include "resultkeeper.h"
#include "shown.h"

#include "core/catalogue.h"
#include "core/curve.h"
#include "core/drivereport.h"
#include "core/errors.h"
#include "core/stored.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <ctime>

namespace kalderyn::ui {

namespace {

// Puts one space between sentences and none before the first: "A." and "B." give "A. B.", and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& sentences)
{
    std::string all;
    for (const std::string& sentence : sentences)
        all += (all.empty() ? "" : " ") + sentence;
    return all;
}

} // namespace

DriveTestWindow::DriveTestWindow(platform::VolumeSource& volumes, core::DriveTester& tester, char decimalSeparator,
                                 WriteFile writeFile, QWidget* parent)
    : QWidget(parent, Qt::Window), m_volumes(volumes), m_tester(tester), m_separator(decimalSeparator),
      m_writeFile(std::move(writeFile))
{
    setObjectName("DriveTestWindow");
    resize(760, 560);

    // The list gets the address of m_listLanguage, not its value, so a later setLanguage() reaches
    // it without another call to hand the language over.
    VolumeBox = new DriveComboBox(m_volumes, this, &m_listLanguage);
    VolumeBox->setObjectName("VolumeBox");
    VolumeBox->setMinimumWidth(240);
    QuickButton = new QRadioButton(this);
    QuickButton->setObjectName("QuickButton");
    // Radio buttons under one parent exclude each other, so start() needs to look at FullButton
    // only.
    QuickButton->setChecked(true);
    FullButton = new QRadioButton(this);
    FullButton->setObjectName("FullButton");
    AccessBox = new QCheckBox(this);
    AccessBox->setObjectName("AccessBox");
    AccessBox->setChecked(true);
    StartButton = new QPushButton(this);
    StartButton->setObjectName("StartButton");
    DriveLabel = new QLabel(this);
    DriveLabel->setObjectName("DriveLabel");
    // The text names the drive in its own words. As plain text, a name holding tags is shown
    // literally and not read as markup.
    DriveLabel->setTextFormat(Qt::PlainText);
    DriveLabel->setWordWrap(true);
    ReadLabel = new QLabel(this);
    ReadLabel->setObjectName("ReadLabel");
    ReadLabel->setTextFormat(Qt::PlainText);
    ReadLabel->setWordWrap(true);
    MemoryLabel = new QLabel(this);
    MemoryLabel->setObjectName("MemoryLabel");
    MemoryLabel->setTextFormat(Qt::PlainText);
    MemoryLabel->setWordWrap(true);
    MemoryLabel->hide();
    WhenLabel = new QLabel(this);
    WhenLabel->setObjectName("WhenLabel");
    WhenLabel->setTextFormat(Qt::PlainText);
    WhenLabel->setWordWrap(true);
    auto* headline = new QHBoxLayout;
    // The order matters: updateTexts() puts entry i of the report's headline into label i, and
    // entries beyond these three would not be shown.
    for (const char* name : {"AverageHeadline", "PatternHeadline", "AccessHeadline"}) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont font = label->font();
        // Scaled from the font in use, so it follows the desktop's setting: 10 points become 14.
        font.setPointSizeF(font.pointSizeF() * 1.4);
        font.setBold(true);
        label->setFont(font);
        // Focusable, so that the keyboard reaches each figure's tool tip and a screen reader its words.
        label->setFocusPolicy(Qt::TabFocus);
        label->hide();
        HeadlineLabels << label;
        headline->addWidget(label, 1);
    }
    Plot = new CurvePlot(this);
    Plot->setObjectName("Plot");
    Plot->setMinimumSize(360, 220);
    FiguresTable = new QTableWidget(0, 2, this);
    FiguresTable->setObjectName("FiguresTable");
    FiguresTable->horizontalHeader()->setVisible(false);
    FiguresTable->verticalHeader()->setVisible(false);
    // Both columns as wide as their texts, the figure right after its label, and the table
    // never narrower than that: no size of the window cuts a figure or moves it away.
    FiguresTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FiguresTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    FiguresTable->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    FiguresTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setWordWrap(true);
    KeepLine = new QLabel(this);
    KeepLine->setObjectName("KeepLine");
    KeepLine->setTextFormat(Qt::PlainText);
    KeepLine->hide();
    SaveButton = new QPushButton(this);
    SaveButton->setObjectName("SaveButton");
    SaveButton->setEnabled(false);
    CopyButton = new QPushButton(this);
    CopyButton->setObjectName("CopyButton");
    CopyButton->setEnabled(false);

    auto* choices = new QHBoxLayout;
    choices->addWidget(VolumeBox, 1);
    choices->addWidget(QuickButton);
    choices->addWidget(FullButton);
    choices->addWidget(AccessBox);
    choices->addWidget(StartButton);
    auto* middle = new QHBoxLayout;
    middle->addWidget(Plot, 3);
    middle->addWidget(FiguresTable, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(StatusLabel, 1);
    bottom->addWidget(KeepLine);
    bottom->addWidget(CopyButton);
    bottom->addWidget(SaveButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(DriveLabel);
    layout->addWidget(ReadLabel);
    layout->addWidget(MemoryLabel);
    layout->addWidget(WhenLabel);
    layout->addLayout(headline);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    connect(StartButton, &QPushButton::clicked, this, &DriveTestWindow::StartButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &DriveTestWindow::SaveButtonClick);
    connect(CopyButton, &QPushButton::clicked, this, &DriveTestWindow::CopyButtonClick);

    // The run's reports, queued onto this thread in the order they were made.
    connect(&m_reports, &DriveReports::driveOpened, this, &DriveTestWindow::opened, Qt::QueuedConnection);
    connect(&m_reports, &DriveReports::scanned, this, &DriveTestWindow::scanned, Qt::QueuedConnection);
    connect(
        &m_reports, &DriveReports::spunUp, this,
        [this](std::optional<std::uint64_t> ns) {
            // The spin-up time can arrive before the first zone. The scan is then created here
            // just as scanned() would, with the mode of the run under way.
            if (!m_shown.scan) {
                m_shown.scan = core::ScanResult{};
                m_shown.scan->mode = m_mode;
            }
            m_shown.scan->spinUpNs = ns;
            m_redraw->start();
        },
        Qt::QueuedConnection);
    connect(
        &m_reports, &DriveReports::accessBegun, this,
        [this] {
            // The access test counts its own percentage from 0, and the flag makes the status line
            // name this phase instead of the scan.
            m_accessPhase = true;
            m_percent = 0;
            m_redraw->start();
        },
        Qt::QueuedConnection);
    connect(
        &m_reports, &DriveReports::progressed, this,
        [this](int percent) {
            m_percent = percent;
            // A start() on an active timer would begin its 200 ms anew. With reports arriving
            // faster than that, the redraw would be put off until they paused, so a pending one is
            // left alone.
            if (!m_redraw->isActive())
                m_redraw->start();
        },
        Qt::QueuedConnection);
    // Only stored here. finished() takes it, and reads an empty m_ended as a run that gave no
    // report.
    connect(
        &m_reports, &DriveReports::ended, this, [this](const core::DriveTestReport& report) { m_ended = report; },
        Qt::QueuedConnection);
    connect(&m_worker, &Worker::finished, this, &DriveTestWindow::finished);
    connect(&m_worker, &Worker::failed, this, &DriveTestWindow::failed);

    m_redraw = new QTimer(this);
    m_redraw->setSingleShot(true);
    m_redraw->setInterval(200);
    // The figures are worked out again from all the points so far, once per tick and not once per
    // point. The size is settled before updatePlot(), which uses it as the plot's range.
    connect(m_redraw, &QTimer::timeout, this, [this] {
        if (m_shown.scan) {
            core::ScanResult& scan = *m_shown.scan;
            scan.figures = core::scanFigures(scan.points);
            // The plot spans the whole medium from the first zone on; where the tester does
            // not say its size, as far as the zones have gone.
            scan.mediumBytes = m_shown.mediumBytes;
            // With a stated size of 0 and a last zone of 100 bytes at position 900, the plot spans
            // 1000 bytes. The last point is taken as the furthest one, and back() needs the list
            // not to be empty.
            if (!scan.points.empty())
                scan.mediumBytes = std::max(scan.mediumBytes, scan.points.back().position + scan.points.back().bytes);
        }
        updatePlot();
        updateTexts();
    });
    // The widgets were made without texts; this call gives them their first ones. It reaches into
    // the list, the plot, the labels and the table, so it has to come after all of them exist.
    setLanguage(m_language);
    SetUpWindowKeys(*this); // Tab leaves the lists, Escape closes
}

DriveTestWindow::~DriveTestWindow() = default; // the worker stops the tests and joins

QString DriveTestWindow::say(const core::Text& text) const
{
    return typeset(fromBytes(std::string(core::say(text, m_language))));
}

// Control characters left after shownText() each become U+FFFD, line feeds and tabs included, so
// "A\nB" cannot break into two lines. The replacement goes before typeset(), so whatever that adds
// is not touched.
QString DriveTestWindow::plain(const std::string& text) const
{
    QString shown = shownText(fromBytes(text));
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    return typeset(shown);
}

// Typesetting depends on the language, so it uses the one in force at the time of the call.
// reportText() leaves this step out.
QString DriveTestWindow::typeset(QString text) const
{
    return typesetFor(std::move(text), m_language);
}

void DriveTestWindow::setLanguage(core::Language language)
{
    m_language = core::spoken(language);
    // Must be set before the event below: the list reads the language through its pointer while it
    // handles the event.
    m_listLanguage = m_language;
    // The drive list's lines follow (a volume not answering is said so in the language).
    QEvent change(QEvent::LanguageChange);
    // sendEvent() delivers at once and does not take ownership, which is why an event on the stack
    // will do.
    QCoreApplication::sendEvent(VolumeBox, &change);
    Plot->setMediumAxes(m_language, m_separator);
    Plot->setEmptyText(say(core::texts::NoCurveYet));
    updateTexts();
    updatePlot();
}

void DriveTestWindow::setVisible(bool visible)
{
    // The volumes are read again only on the way from hidden to visible. Showing a window that is
    // already open leaves the list as it is.
    if (visible && !isVisible())
        VolumeBox->refresh();
    QWidget::setVisible(visible);
}

// Rewrites each text from the current state and keeps nothing of the previous one, so it serves
// for a new language, a live redraw and the end of a run alike.
void DriveTestWindow::updateTexts()
{
    namespace texts = core::texts;
    setWindowTitle(say(texts::DriveTestTitle));
    QuickButton->setText(say(texts::QuickChoice));
    FullButton->setText(say(texts::FullChoice));
    AccessBox->setText(say(texts::AccessTime));
    // Stopping waits for the read under way, which a drive that does not answer can hold:
    // the button says so until the worker ends.
    StartButton->setText(say(m_stopping ? texts::StoppingTests : running() ? texts::StopTests : texts::StartTests));
    SaveButton->setText(say(texts::SaveCurve));
    CopyButton->setText(say(texts::CopyReport));
    VolumeBox->setAccessibleName(say(texts::VolumeToTest));
    FiguresTable->setAccessibleName(say(texts::TestResults));

    // All the report's words come from this one call, so the labels, the table and the accessible
    // texts below agree. It is also told whether the tests are still running.
    const core::DriveReportWords words = core::driveReportWords(m_shown, m_language, m_separator, running());
    // An empty device means that no drive has been opened in this run: start() empties it and
    // opened() fills it.
    if (m_shown.device.empty()) {
        DriveLabel->setText(say(texts::NoDriveYet));
        ReadLabel->clear();
        MemoryLabel->clear();
        MemoryLabel->hide();
    } else {
        DriveLabel->setText(plain(words.drive));
        ReadLabel->setText(plain(words.read));
        // The figures stay as measured; the line says they are the memory's.
        MemoryLabel->setText(plain(words.memory));
        MemoryLabel->setVisible(!words.memory.empty());
    }
    WhenLabel->setText(plain(words.when));
    WhenLabel->setVisible(!words.when.empty());
    for (qsizetype i = 0; i < HeadlineLabels.size(); ++i) {
        QLabel* label = HeadlineLabels[i];
        const bool shown = static_cast<std::size_t>(i) < words.headline.size();
        // The row is null when the report has fewer headline entries than there are labels. Each
        // use below is therefore behind shown, and a spare label is emptied and hidden so that it
        // keeps no figure of an earlier run.
        const core::ReportRow* row = shown ? &words.headline[static_cast<std::size_t>(i)] : nullptr;
        label->setText(shown ? typeset(fromBytes(row->label)) + "\n" + typeset(fromBytes(row->value)) : QString());
        label->setToolTip(shown ? typeset(fromBytes(row->hint)) : QString());
        label->setAccessibleName(shown ? typeset(fromBytes(core::reportRowLine(*row, m_language))) : QString());
        label->setAccessibleDescription(label->toolTip());
        label->setVisible(shown);
    }

    // The first case that holds wins: progress, then an error, then how the report says the tests
    // ended, then plain completion. Before any test the line stays empty. An error raised after a
    // finished test takes the place of that test's ending, while its report stays available.
    QString status;
    if (running())
        status = typeset(fromBytes(core::say(m_accessPhase ? texts::AccessProgress : texts::ScanProgress, m_language,
                                             {std::to_string(m_percent)})));
    else if (!m_error.isEmpty())
        status = m_error;
    else if (m_report && !words.endings.empty())
        status = plain(joined(words.endings));
    else if (m_report)
        status = say(texts::TestsDone);
    StatusLabel->setText(status);
    // Passes the stored problem back in so that its line is worded again in the current language.
    showNotKept(m_notKept);

    FiguresTable->setRowCount(static_cast<int>(words.rows.size()));
    QStringList said;
    for (std::size_t i = 0; i < words.rows.size(); ++i) {
        const core::ReportRow& row = words.rows[i];
        const QString hint = typeset(fromBytes(row.hint));
        for (const auto& [column, text] : {std::pair{0, &row.label}, std::pair{1, &row.value}}) {
            // The table owns its items: setItem() deletes the one it replaces, so refilling on
            // each redraw does not pile them up.
            auto* item = new QTableWidgetItem(typeset(fromBytes(*text)));
            item->setToolTip(hint);
            FiguresTable->setItem(static_cast<int>(i), column, item);
        }
        said << typeset(fromBytes(core::reportRowLine(row, m_language)));
    }
    FiguresTable->resizeRowsToContents();
    // What a screen reader says of the window: the drive, then every figure.
    const QString memory = MemoryLabel->text().isEmpty() ? QString() : MemoryLabel->text() + " ";
    const QString when = WhenLabel->text().isEmpty() ? QString() : WhenLabel->text() + ". ";
    // Built from the labels' texts, so it has to come after they are set. The optional parts carry
    // their own separator and leave no stray full stop when empty.
    const QString description = DriveLabel->text() + ". " + ReadLabel->text() + " " + memory + when + said.join(". ") +
                                (StatusLabel->text().isEmpty() ? QString() : ". " + StatusLabel->text());
    setAccessibleDescription(description);
    Plot->setAccessibleDescription(description);
    FiguresTable->setAccessibleDescription(said.join(". "));
}

void DriveTestWindow::showNotKept(core::StoreProblem problem)
{
    // Remembered as a code and not as words, so that updateTexts() can show it again in another
    // language.
    m_notKept = problem;
    showNotKeptLine(*KeepLine, problem, m_language);
}

void DriveTestWindow::updatePlot()
{
    const core::ScanResult* scan = m_shown.scan ? &*m_shown.scan : nullptr;
    // Without a point there is no curve and perhaps no size to span, so the plot is cleared and
    // its range is left alone.
    if (!scan || scan->points.empty()) {
        Plot->setCurves({});
        return;
    }
    Plot->setPositionRange(0, static_cast<double>(scan->mediumBytes));
    Plot->setPercentOf(static_cast<double>(scan->mediumBytes));
    PlotCurve curve;
    curve.segments = core::curveSegments({core::scanCurve(*scan, m_shown.device)});
    curve.colour = QColor(0x1f, 0x6f, 0xb4);
    curve.label = plain(m_shown.device);
    Plot->setLastCurve(std::move(curve));
}

void DriveTestWindow::StartButtonClick()
{
    // The same button starts and stops; which one a click means depends only on whether the worker
    // is busy.
    if (running()) {
        requestStop();
        return;
    }
    const std::string path = VolumeBox->drive();
    // The list gives an empty path when nothing is chosen or the volumes have not been read. The
    // error is shown in the status line and no run begins.
    if (path.empty()) {
        m_error = say(core::texts::ChooseVolume);
        updateTexts();
        return;
    }
    start(path);
}

void DriveTestWindow::requestStop()
{
    // A second click, or closing the window after Stop, changes nothing: the stop is asked once
    // per run.
    if (!running() || m_stopping)
        return;
    // Set before updateTexts(), which reads it for the button's words. finished() clears it and
    // enables the button again.
    m_stopping = true;
    m_worker.requestStop();
    StartButton->setEnabled(false); // until the test stops at its next zone or read
    updateTexts();
}

void DriveTestWindow::closeEvent(QCloseEvent* event)
{
    // The window closes without waiting for the test. As long as the object exists, finished()
    // still runs later and puts the controls back.
    requestStop();
    QWidget::closeEvent(event);
}

void DriveTestWindow::start(const std::string& path)
{
    if (running())
        return;
    core::DriveTestRequest request;
    request.path = path;
    request.scan = true;
    request.mode = FullButton->isChecked() ? core::ScanMode::full : core::ScanMode::quick;
    request.access = AccessBox->isChecked();
    // Only what the run hands over: the tester, the request, the adapter of its reports.
    const bool started = m_worker.start([&tester = m_tester, &reports = m_reports, request](std::stop_token stop) {
        // The request is captured by copy because the local one is gone when start() returns. If
        // run() throws, ended is not emitted and m_ended stays empty.
        emit reports.ended(tester.run(request, reports, stop));
    });
    // A refused start leaves the window as it was, with the last report still shown.
    if (!started)
        return;
    // The state is reset after the worker has begun, yet no report is lost: they are queued for
    // this thread and are delivered only once it is back in its event loop.
    ++m_run;
    showNotKept(core::StoreProblem::None); // said of the last result only
    m_shown = core::DriveTestReport{};
    m_shown.path = path;
    // The date shown while the tests run; the report's own replaces it at the end.
    m_shown.startedUtc = core::utcText(static_cast<std::int64_t>(std::time(nullptr)));
    // Kept apart from the button because the live scan is created later, by the first zone or the
    // spin-up time.
    m_mode = request.mode;
    m_report.reset();
    m_ended.reset();
    m_error.clear();
    m_stopping = false;
    m_accessPhase = false;
    m_percent = 0;
    SaveButton->setEnabled(false);
    CopyButton->setEnabled(false);
    setChoicesEnabled(false);
    Plot->setCurves({});
    updateTexts();
}

void DriveTestWindow::setChoicesEnabled(bool enabled)
{
    // The run took its volume and choices when it began: changing them could only mislead.
    for (QWidget* choice : std::initializer_list<QWidget*>{VolumeBox, QuickButton, FullButton, AccessBox})
        choice->setEnabled(enabled);
}

void DriveTestWindow::opened(const core::DriveTestReport& report)
{
    // Only the first report that names a device counts. A later one would replace the whole of
    // m_shown, with the points gathered so far.
    if (!m_shown.device.empty())
        return;
    // The assignment below overwrites the path and the date set by start(). The path is put back
    // in any case, the date only if the report brings none.
    const std::string path = m_shown.path;
    const std::string started = m_shown.startedUtc;
    m_shown = report;
    m_shown.path = path;
    if (m_shown.startedUtc.empty())
        m_shown.startedUtc = started;
    updateTexts();
}

void DriveTestWindow::scanned(const core::ScanPoint& point)
{
    if (!m_shown.scan) {
        m_shown.scan = core::ScanResult{};
        m_shown.scan->mode = m_mode;
    }
    // Only the point is added here; figures, size and curve wait for the timer, so the cost per
    // zone stays small.
    m_shown.scan->points.push_back(point);
    if (!m_redraw->isActive())
        m_redraw->start();
}

void DriveTestWindow::finished(bool)
{
    // A redraw still pending would work the live figures out over the final report. The calls at
    // the end of this method draw it instead.
    m_redraw->stop();
    m_stopping = false;
    StartButton->setEnabled(true);
    setChoicesEnabled(true);
    // Without an end report, as after an exception, m_shown keeps the live points on screen, but
    // m_report stays empty and neither Save nor Copy is enabled.
    if (m_ended) {
        m_shown = *m_ended;
        m_report = std::move(m_ended);
        // A moved-from optional still holds a value, so it is emptied explicitly. Otherwise
        // m_ended would go on looking like a report not yet taken.
        m_ended.reset();
        // Reads m_report, so it comes after the move.
        keepResult();
    }
    // Saving needs at least one measured zone; copying only needs a report, even one without
    // points.
    SaveButton->setEnabled(m_report && m_report->scan && !m_report->scan->points.empty());
    CopyButton->setEnabled(m_report.has_value());
    updateTexts();
    updatePlot();
    // Emitted last, so a listener finds report(), the buttons and the texts already up to date.
    emit testsEnded();
}

void DriveTestWindow::failed(const std::exception_ptr& error)
{
    // Rethrowing is the way to learn the type held by an exception_ptr. An IoError is worded in
    // the window's language with its path, while other standard exceptions give their own message.
    try {
        std::rethrow_exception(error);
    } catch (const core::IoError& e) {
        m_error = plain(core::failureText(e.text(), e.path(), m_language));
    } catch (const std::exception& e) {
        m_error = plain(e.what());
    }
    // The error is set first because finished() writes the status line. Going through it gives the
    // controls back and emits testsEnded() as after any other run.
    finished(false);
}

void DriveTestWindow::keepResult()
{
    if (!m_keeper || !m_report)
        return;
    // A scan and an access test run together are kept as two results; a cut one is not kept.
    std::vector<core::StoredResult> results;
    // An initializer list hands out const elements, so the loop variable is a copy, and it is that
    // copy which is moved from.
    for (std::optional<core::StoredResult> stored : {core::storedScanOf(*m_report), core::storedAccessOf(*m_report)})
        if (stored)
            results.push_back(std::move(*stored));
    if (results.empty())
        return;
    std::vector<std::string> places;
    // Both results come from one report, so the first one's mount point stands for both. It is
    // read here because results is moved away in the call below.
    if (!results.front().mountPoint.empty())
        places.push_back(results.front().mountPoint);
    // The run's number is captured because the answer may come after another start. If run 3 is
    // answered when m_run is 4, its problem is not shown, whereas files moved aside are reported
    // whatever the run.
    m_keeper->keep(std::move(results), std::move(places), this, [this, run = m_run](const core::KeepOutcome& outcome) {
        if (!outcome.movedAside.empty())
            showMovedAside(this, outcome, m_language);
        // Said of this run's result only, in one line; no message box.
        if (run == m_run)
            showNotKept(outcome.problem);
    });
}

// Unlike requestStop(), this blocks the caller for up to wait and leaves the button and m_stopping
// alone. False means the tests were still going when the time ran out; the stop stays requested.
bool DriveTestWindow::stopTests(std::chrono::milliseconds wait)
{
    m_worker.requestStop();
    return m_worker.waitFor(wait);
}

QString DriveTestWindow::saveTo(const QString& path)
{
    // start() empties m_report, so nothing can be saved during a run, and a curve on screen is not
    // written under an earlier report's title.
    if (!m_report || !m_report->scan)
        return say(core::texts::NothingToSave);
    // Compared in lower case, so "Curve.PNG" is a PNG. Any ending other than .csv and .png gets
    // SVG content, and the name is not changed.
    const QString lower = path.toLower();
    QByteArray content;
    // Each side is raised to its minimum separately: a plot of 900 by 300 gives an image of 900 by
    // 360. Only the PNG uses this size.
    const QSize size = Plot->size().expandedTo(QSize(640, 360));
    // The title says what the plot is once it is apart from the window: the drive, the
    // date, the scan's kind and the main figures.
    const QString title =
        plain(core::driveReportTitle(core::driveReportWords(*m_report, m_language, m_separator), m_language));
    if (lower.endsWith(".csv")) {
        const std::string csv = core::scanCsv(*m_report->scan);
        content = QByteArray(csv.data(), static_cast<qsizetype>(csv.size()));
    } else if (lower.endsWith(".png")) {
        content =
            pngBytes(size, [&](QPainter& painter, const QSize& at) { paintTitledPlot(*Plot, painter, at, title); });
    } else {
        content = plotSvg(*Plot, title, accessibleDescription(), title);
    }
    return writeNamedFile(m_writeFile, path, content);
}

QString DriveTestWindow::reportText() const
{
    if (!m_report)
        return {};
    QString text;
    for (const std::string& line :
         core::driveReportLines(core::driveReportWords(*m_report, m_language, m_separator), m_language)) {
        QString shown = shownText(fromBytes(line));
        // Done line by line, before the line feed is added: a line feed inside a drive's name is
        // replaced, while those that end the report's lines remain.
        for (QChar& c : shown)
            if (c.category() == QChar::Other_Control)
                c = QChar(0xFFFD);
        text += shown + '\n';
    }
    return text;
}

void DriveTestWindow::CopyButtonClick()
{
    // A slot can be called without the button, so the report is checked here too; without one the
    // clipboard keeps its content.
    if (m_report)
        QGuiApplication::clipboard()->setText(reportText());
}

void DriveTestWindow::SaveButtonClick()
{
    // The format is not settled here: saveTo() picks it from the ending of the path it is given.
    savePlotAs(this, SaveButton->text(), static_cast<core::Language>(m_language),
               [this](const QString& path) { return saveTo(path); });
}

} // namespace kalderyn::ui
