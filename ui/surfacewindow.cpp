#include "surfacewindow.h"

#include "accessibility.h"
#include "curveplot.h"
#include "drivecombobox.h"
#include "resultkeeper.h"
#include "shown.h"
#include "surfacemap.h"

#include "core/curve.h"
#include "core/drivereport.h"
#include "core/drivescan.h"
#include "core/errors.h"
#include "core/surfacereport.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace kalderyn::ui {

// ---- SurfaceReports ----

void SurfaceReports::progress(const core::SurfaceProgress& progress)
{
    const std::lock_guard lock(m_mutex);
    m_batch.progress = progress;
    gathered();
}

void SurfaceReports::areaRead(std::size_t index, const core::SurfaceArea& area)
{
    const std::lock_guard lock(m_mutex);
    m_batch.areas[index] = area;
    gathered();
}

void SurfaceReports::gathered()
{
    if (m_signalled)
        return;
    m_signalled = true;
    emit pending();
}

SurfaceReports::Batch SurfaceReports::take()
{
    const std::lock_guard lock(m_mutex);
    Batch batch = std::move(m_batch);
    m_batch = Batch{};
    m_signalled = false;
    return batch;
}

// ---- SurfaceWindow ----

namespace {

// The scan's reports handed to the window, and its map file written as it goes, on the
// scan's own thread.
class ReportsAndMap : public core::SurfaceListener {
public:
    ReportsAndMap(SurfaceReports& reports, core::SurfaceMapSaver map) : m_reports(reports), m_map(std::move(map)) {}
    void progress(const core::SurfaceProgress& progress) override { m_reports.progress(progress); }
    void areaRead(std::size_t index, const core::SurfaceArea& area) override { m_reports.areaRead(index, area); }
    void saveDue(const core::SurfaceResult& result) override
    {
        if (m_map.save(result))
            emit m_reports.mapWritten(m_map.failure());
    }

private:
    SurfaceReports& m_reports;
    core::SurfaceMapSaver m_map;
};

QLabel* plainLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

SurfaceWindow::SurfaceWindow(platform::VolumeSource& volumes, core::SurfaceSource& source, char decimalSeparator,
                             WriteFile writeFile, QWidget* parent)
    : QWidget(parent, Qt::Window), m_volumes(volumes), m_source(source), m_separator(decimalSeparator),
      m_writeFile(std::move(writeFile))
{
    setObjectName("SurfaceWindow");
    resize(900, 640);
    setMinimumSize(560, 480);

    auto* volumeLabel = new QLabel(this);
    volumeLabel->setObjectName("VolumeLabel");
    VolumeBox = new DriveComboBox(m_volumes, this, &m_listLanguage);
    VolumeBox->setObjectName("VolumeBox");
    VolumeBox->setMinimumWidth(200);
    volumeLabel->setBuddy(VolumeBox);
    auto* retriesLabel = new QLabel(this);
    retriesLabel->setObjectName("RetriesLabel");
    RetriesBox = new QSpinBox(this);
    RetriesBox->setObjectName("RetriesBox");
    RetriesBox->setRange(0, 99);
    RetriesBox->setValue(1); // an optical drive already tries again inside
    retriesLabel->setBuddy(RetriesBox);
    auto* mapLabel = new QLabel(this);
    mapLabel->setObjectName("MapLabel");
    MapEdit = new QLineEdit(this);
    MapEdit->setObjectName("MapEdit");
    mapLabel->setBuddy(MapEdit);
    MapButton = new QPushButton(this);
    MapButton->setObjectName("MapButton");
    StartButton = new QPushButton(this);
    StartButton->setObjectName("StartButton");
    ReadLabel = plainLabel(this, "ReadLabel");
    ProgressLabel = plainLabel(this, "ProgressLabel");
    MapLine = plainLabel(this, "MapLine");
    MapLine->hide();
    Map = new SurfaceMap(this);
    Map->setObjectName("Map");
    Plot = new CurvePlot(this);
    Plot->setObjectName("Plot");
    Plot->setMinimumSize(280, 200);
    VerdictLabel = plainLabel(this, "VerdictLabel");
    VerdictLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    KeepLine = plainLabel(this, "KeepLine");
    KeepLine->hide();
    FilesLabel = plainLabel(this, "FilesLabel");
    FilesList = new QListWidget(this);
    FilesList->setObjectName("FilesList");
    FilesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FilesList->setMinimumHeight(72);
    FilesLabel->setBuddy(FilesList);
    CopyButton = new QPushButton(this);
    CopyButton->setObjectName("CopyButton");
    CopyButton->setEnabled(false);
    SaveButton = new QPushButton(this);
    SaveButton->setObjectName("SaveButton");
    SaveButton->setEnabled(false);

    // The volume and the retries, the map file below them, Start beside both.
    auto* choices = new QGridLayout;
    choices->addWidget(volumeLabel, 0, 0);
    choices->addWidget(VolumeBox, 0, 1);
    choices->addWidget(retriesLabel, 0, 2);
    choices->addWidget(RetriesBox, 0, 3);
    auto* mapFile = new QHBoxLayout;
    mapFile->addWidget(mapLabel);
    mapFile->addWidget(MapEdit, 1);
    mapFile->addWidget(MapButton);
    choices->addLayout(mapFile, 1, 0, 1, 4);
    choices->addWidget(StartButton, 0, 4, 2, 1, Qt::AlignVCenter);
    choices->setColumnStretch(1, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(Map, 3);
    middle->addWidget(Plot, 2);
    auto* filesButtons = new QVBoxLayout;
    filesButtons->addWidget(CopyButton);
    filesButtons->addStretch(1);
    filesButtons->addWidget(SaveButton);
    auto* files = new QHBoxLayout;
    files->addWidget(FilesList, 1);
    files->addLayout(filesButtons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(ReadLabel);
    layout->addWidget(ProgressLabel);
    layout->addWidget(MapLine);
    layout->addLayout(middle, 3);
    layout->addWidget(VerdictLabel);
    layout->addWidget(KeepLine);
    layout->addWidget(FilesLabel);
    layout->addLayout(files, 1);

    setTabOrder(VolumeBox, RetriesBox);
    setTabOrder(RetriesBox, MapEdit);
    setTabOrder(MapEdit, MapButton);
    setTabOrder(MapButton, StartButton);
    setTabOrder(StartButton, FilesList);
    setTabOrder(FilesList, CopyButton);
    setTabOrder(CopyButton, SaveButton);

    connect(StartButton, &QPushButton::clicked, this, &SurfaceWindow::StartButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &SurfaceWindow::SaveButtonClick);
    connect(MapButton, &QPushButton::clicked, this, &SurfaceWindow::MapButtonClick);
    connect(CopyButton, &QPushButton::clicked, this, &SurfaceWindow::CopyButtonClick);
    auto* copy = new QShortcut(QKeySequence::Copy, FilesList, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &SurfaceWindow::CopyButtonClick);

    // The scan's reports, queued onto this thread in the order they were made.
    connect(&m_reports, &SurfaceReports::opened, this, &SurfaceWindow::opened, Qt::QueuedConnection);
    connect(
        &m_reports, &SurfaceReports::pending, this,
        [this] {
            if (!m_redraw->isActive())
                m_redraw->start();
        },
        Qt::QueuedConnection);
    connect(&m_reports, &SurfaceReports::scanned, this, &SurfaceWindow::scanned, Qt::QueuedConnection);
    connect(&m_reports, &SurfaceReports::filesFound, this, &SurfaceWindow::filesFound, Qt::QueuedConnection);
    connect(&m_reports, &SurfaceReports::mapWritten, this, &SurfaceWindow::mapWritten, Qt::QueuedConnection);
    connect(&m_worker, &Worker::finished, this, &SurfaceWindow::ended);
    connect(&m_worker, &Worker::failed, this, &SurfaceWindow::failed);

    m_redraw = new QTimer(this);
    m_redraw->setSingleShot(true);
    m_redraw->setInterval(100);
    connect(m_redraw, &QTimer::timeout, this, &SurfaceWindow::takeReads);

    setLanguage(m_language);
    SetUpWindowKeys(*this); // Tab leaves the list, Escape closes
}

SurfaceWindow::~SurfaceWindow() = default; // the worker stops the scan and joins

QString SurfaceWindow::say(const core::Text& text) const
{
    return typesetFor(said(text, m_language), m_language);
}

QString SurfaceWindow::plain(const std::string& text) const
{
    QString shown = shownText(fromBytes(text));
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    return typesetFor(shown, m_language);
}

void SurfaceWindow::setLanguage(core::Language language)
{
    m_language = core::spoken(language);
    m_listLanguage = m_language;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(VolumeBox, &change);
    Map->setLanguage(m_language, m_separator);
    Plot->setMediumAxes(m_language, m_separator);
    Plot->setEmptyText(say(core::texts::NoCurveYet));
    updateTexts();
    updateFiles();
    updatePlot();
}

void SurfaceWindow::setVisible(bool visible)
{
    if (visible && !isVisible())
        VolumeBox->refresh();
    QWidget::setVisible(visible);
}

void SurfaceWindow::updateTexts()
{
    namespace texts = core::texts;
    setWindowTitle(say(texts::SurfaceTitle));
    showNotKeptLine(*KeepLine, m_notKept, m_language);
    findChild<QLabel*>("VolumeLabel")->setText(say(texts::SurfaceVolumeLabel));
    findChild<QLabel*>("RetriesLabel")->setText(say(texts::SurfaceRetriesLabel));
    RetriesBox->setToolTip(say(texts::SurfaceRetriesHint));
    RetriesBox->setAccessibleDescription(say(texts::SurfaceRetriesHint));
    findChild<QLabel*>("MapLabel")->setText(say(texts::SurfaceMapFileLabel));
    MapEdit->setPlaceholderText(say(texts::SurfaceMapFileNone));
    MapEdit->setToolTip(say(texts::SurfaceMapFileHint));
    MapEdit->setAccessibleDescription(say(texts::SurfaceMapFileHint));
    MapButton->setText(say(texts::SurfaceMapBrowse));
    // Stopping waits for the read under way, which a drive that does not answer can hold.
    StartButton->setText(say(m_stopping ? texts::StoppingTests : running() ? texts::StopTests : texts::StartTests));
    CopyButton->setText(say(texts::SurfaceCopy));
    SaveButton->setText(say(texts::SurfaceSave));
    VolumeBox->setAccessibleName(say(texts::VolumeToTest));
    FilesList->setAccessibleName(say(texts::SurfaceFilesListName));
    VerdictLabel->setAccessibleName(say(texts::SurfaceVerdictName));

    if (m_medium.device.empty() && !m_result) {
        ReadLabel->clear();
    } else {
        core::SurfaceResult shape; // what the read-path line needs before the end
        shape.path = m_medium.path;
        shape.blockBytes = m_medium.blockBytes;
        shape.mediumBytes = m_medium.mediumBytes;
        for (const core::MediumRange& range : m_medium.readable)
            shape.readableBytes += range.bytes;
        ReadLabel->setText(
            plain(core::surfaceReadPathText(m_result ? *m_result : shape, m_medium.device, m_language, m_separator)));
    }

    QString progress;
    if (running() && !m_result)
        progress = m_progress ? plain(core::surfaceProgressText(*m_progress, m_language, m_separator))
                              : say(texts::SurfaceOpening);
    else if (running())
        progress = say(texts::SurfaceLookingForFiles);
    else if (!m_error.isEmpty())
        progress = m_error;
    ProgressLabel->setText(progress);
    ProgressLabel->setVisible(!progress.isEmpty());

    // The map gone on from, and a write of it that failed (the scan goes on all the same).
    QStringList map;
    if (m_medium.resumed)
        map << plain(core::surfaceResumedText(*m_medium.resumed, m_mapPath, m_language, m_separator));
    if (!m_mapFailure.empty())
        map << plain(
            core::say(texts::SurfaceMapNotSaved, m_language, {core::failureText(m_mapFailure, m_mapPath, m_language)}));
    MapLine->setText(map.join('\n'));
    MapLine->setVisible(!map.isEmpty());

    QString verdict;
    if (m_result) {
        verdict = plain(core::surfaceVerdictText(*m_result, m_language, m_separator));
        if (m_result->spinUpNs)
            verdict += " " + plain(core::say(texts::SurfaceSpinUp, m_language,
                                             {std::to_string(*m_result->spinUpNs / 1'000'000)}));
        if (m_result->endedBy)
            verdict +=
                " " +
                plain(core::say(texts::SurfaceMediumGone, m_language,
                                {core::failureText(m_result->endedBy->text, m_result->endedBy->path, m_language)}));
    }
    VerdictLabel->setText(verdict);
    VerdictLabel->setAccessibleDescription(verdict);
    Map->refresh();
    const QString description =
        ReadLabel->text() + " " + Map->accessibleDescription() + (verdict.isEmpty() ? QString() : " " + verdict);
    Map->setAccessibleDescription(description);
    setAccessibleDescription(description);
}

void SurfaceWindow::updateFiles()
{
    namespace texts = core::texts;
    FilesList->clear();
    QString heading;
    if (m_result && !m_result->cut && (!m_result->unreadable.empty() || !m_result->slow.empty())) {
        if (!m_filesLooked)
            heading = running() ? QString() : say(texts::SurfaceFilesNotLooked);
        else if (m_risk.files.empty())
            heading = say(texts::SurfaceNoFileAtRisk);
        else
            heading = say(texts::SurfaceFilesAtRisk);
    } else if (m_result && !m_result->cut) {
        heading = say(texts::SurfaceNoFileAtRisk);
    }
    for (const core::FileAtRisk& file : m_risk.files)
        FilesList->addItem(surfacePathText(file.path) + " (" +
                           fromBytes(core::surfaceSizeText(file.bytes(), m_separator)) + ")");
    FilesLabel->setText(heading);
    FilesLabel->setVisible(!heading.isEmpty());
    CopyButton->setEnabled(FilesList->count() > 0);
    QStringList lines;
    for (int i = 0; i < FilesList->count(); ++i)
        lines << FilesList->item(i)->text();
    FilesList->setAccessibleDescription(heading + (lines.isEmpty() ? QString() : " " + lines.join("; ")));
}

void SurfaceWindow::updatePlot()
{
    if (m_zones.empty() || m_medium.mediumBytes == 0) {
        Plot->setCurves({});
        return;
    }
    core::ScanResult scan;
    scan.mediumBytes = m_medium.mediumBytes;
    scan.blockBytes = m_medium.blockBytes;
    scan.points = core::joinedAreaPoints(m_zones, m_zoneBytes);
    Plot->setPositionRange(0, static_cast<double>(scan.mediumBytes));
    Plot->setPercentOf(static_cast<double>(scan.mediumBytes));
    PlotCurve curve;
    curve.segments = core::curveSegments({core::scanCurve(scan, m_medium.device)});
    // The curve breaks where this run read nothing (what a map gone on from had read, or
    // an area that could not be read): no line is drawn across a place not timed.
    // A point never spans such a place, and each point is one segment.
    std::size_t piece = 0;
    for (std::size_t i = 0; i < curve.segments.size() && i < scan.points.size(); ++i) {
        const std::uint64_t area = scan.points[i].position / m_zoneBytes;
        if (i > 0 && area > 0 && m_zones[area - 1].first == 0)
            ++piece;
        curve.segments[i].file = piece;
    }
    curve.colour = QColor(0x1f, 0x6f, 0xb4);
    curve.label = plain(m_medium.device);
    Plot->setLastCurve(std::move(curve));
}

void SurfaceWindow::StartButtonClick()
{
    if (running()) {
        requestStop();
        return;
    }
    const std::string path = VolumeBox->drive();
    if (path.empty()) {
        m_error = say(core::texts::ChooseVolume);
        updateTexts();
        return;
    }
    start(path);
}

void SurfaceWindow::requestStop()
{
    if (!running() || m_stopping)
        return;
    m_stopping = true;
    m_worker.requestStop();
    StartButton->setEnabled(false); // until the scan stops at its next read
    updateTexts();
}

void SurfaceWindow::closeEvent(QCloseEvent* event)
{
    requestStop();
    QWidget::closeEvent(event);
}

bool SurfaceWindow::stopScan(std::chrono::milliseconds wait)
{
    m_worker.requestStop();
    return m_worker.waitFor(wait);
}

void SurfaceWindow::start(const std::string& path)
{
    if (running())
        return;
    m_redraw->stop();
    m_reports.take(); // nothing is left of an earlier run
    core::SurfaceOptions options;
    options.retries = RetriesBox->value();
    const QByteArray mapName = QFile::encodeName(MapEdit->text());
    const std::string mapPath = m_writeFile ? mapName.toStdString() : std::string();
    // Only what the run hands over: the source, the options, the map file and its writer,
    // the adapter of its reports.
    const bool started = m_worker.start(
        [&source = m_source, &reports = m_reports, path, options, mapPath, write = m_writeFile](std::stop_token stop) {
            core::SurfaceMedium medium = source.open(path, stop);
            // Goes on from the map; one that is not a map of this medium is refused and left alone.
            bool resumed = false;
            core::SurfaceResult result = core::surfaceBeginning(source, *medium.reader, mapPath, options, resumed);
            emit reports.opened({medium.device, medium.volume, medium.deviceRefused, result.path, result.mediumBytes,
                                 result.blockBytes, medium.reader->readable(), medium.drive, medium.memory,
                                 resumed ? std::optional(result) : std::nullopt});
            ReportsAndMap listener(reports, core::SurfaceMapSaver(mapPath, write));
            core::runSurfaceScan(*medium.reader, source.clock(), result, options, stop, &listener);
            emit reports.scanned(result);
            // The files are looked up only where something reads badly: the walk costs time.
            if (result.cut || (result.unreadable.empty() && result.slow.empty()) || medium.volume.empty() ||
                stop.stop_requested())
                return;
            emit reports.filesFound(core::filesAtRisk(result, source.placedFiles(medium.volume, stop)));
        });
    if (!started)
        return;
    m_medium = SurfaceOpened{};
    m_progress.reset();
    m_zones.clear();
    m_zoneBytes = 0;
    m_result.reset();
    m_risk = core::FilesAtRisk{};
    m_filesLooked = false;
    m_liveBuckets = {};
    m_error.clear();
    m_mapPath = mapPath;
    m_mapFailure.clear();
    ++m_run;
    m_notKept = core::StoreProblem::None;
    showNotKeptLine(*KeepLine, m_notKept, m_language);
    m_stopping = false;
    Map->clear();
    SaveButton->setEnabled(false);
    setChoicesEnabled(false);
    updateTexts();
    updateFiles();
    updatePlot();
}

void SurfaceWindow::setChoicesEnabled(bool enabled)
{
    // The scan took its volume and retries when it began: changing them could only mislead.
    VolumeBox->setEnabled(enabled);
    RetriesBox->setEnabled(enabled);
    MapEdit->setEnabled(enabled);
    MapButton->setEnabled(enabled);
}

void SurfaceWindow::opened(const SurfaceOpened& medium)
{
    m_medium = medium;
    Map->setMedium(medium.mediumBytes, medium.blockBytes, medium.readable);
    if (medium.resumed)
        Map->setEarlier(*medium.resumed);
    // The speed curve across the medium, a point for each of the scan's areas.
    m_zoneBytes = core::surfaceAreaBytes(medium.mediumBytes, medium.blockBytes);
    m_zones.assign(static_cast<std::size_t>((medium.mediumBytes + m_zoneBytes - 1) / m_zoneBytes), {0, 0});
    updateTexts();
}

void SurfaceWindow::takeReads()
{
    const SurfaceReports::Batch batch = m_reports.take();
    for (const auto& [index, area] : batch.areas) {
        Map->setArea(index, area);
        if (index < m_zones.size())
            m_zones[index] = {area.bytes, area.ns};
    }
    if (batch.progress) {
        for (std::size_t i = 0; i + 1 < core::SurfaceBucketCount; ++i)
            m_liveBuckets[i] = batch.progress->buckets[i];
        auto& unreadable = m_liveBuckets[static_cast<std::size_t>(core::SurfaceBucket::unreadable)];
        unreadable.bytes = batch.progress->unreadableBytes;
        unreadable.reads = m_medium.blockBytes == 0 ? 0 : batch.progress->unreadableBytes / m_medium.blockBytes;
        m_progress = batch.progress;
    }
    Map->setLiveCounts(m_liveBuckets);
    updateTexts();
    updatePlot();
}

void SurfaceWindow::scanned(const core::SurfaceResult& result)
{
    // The last areas read, for the curve; the map is then drawn again from the result.
    m_redraw->stop();
    takeReads();
    m_result = result;
    // The map and the counts from the result: the narrowing read again what a first
    // failure had marked.
    Map->setResult(result, nullptr);
    updateTexts();
    updateFiles();
    SaveButton->setEnabled(true);
}

void SurfaceWindow::filesFound(const core::FilesAtRisk& risk)
{
    m_risk = risk;
    m_filesLooked = true;
    Map->setFiles(risk);
    updateFiles();
}

void SurfaceWindow::ended(bool)
{
    m_redraw->stop();
    m_stopping = false;
    m_liveBuckets = {};
    StartButton->setEnabled(true);
    setChoicesEnabled(true);
    updateTexts();
    updateFiles();
    if (m_result && !m_result->cut &&
        (m_filesLooked || (m_result->unreadable.empty() && m_result->slow.empty()) || m_medium.volume.empty())) {
        keepResult();
        emit finished(*m_result, m_risk);
    }
    emit scanEnded();
}

void SurfaceWindow::keepResult()
{
    if (!m_keeper || !m_result)
        return;
    std::optional<core::StoredResult> stored = core::keptSurfaceScan(*m_result, m_risk, m_medium.drive, m_medium.volume,
                                                                     m_medium.memory, core::Program::Window);
    if (!stored)
        return;
    std::vector<std::string> places;
    if (!stored->mountPoint.empty())
        places.push_back(stored->mountPoint);
    std::vector<core::StoredResult> results;
    results.push_back(std::move(*stored));
    m_keeper->keep(std::move(results), std::move(places), this, [this, run = m_run](const core::KeepOutcome& outcome) {
        if (!outcome.movedAside.empty())
            showMovedAside(this, outcome, m_language);
        // Said of this run's result only, in one line; no message box.
        if (run == m_run) {
            m_notKept = outcome.problem;
            showNotKeptLine(*KeepLine, m_notKept, m_language);
        }
    });
}

void SurfaceWindow::failed(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::MapRefused& e) {
        m_error = plain(e.text(m_language));
    } catch (const core::IoError& e) {
        m_error = plain(core::failureText(e.text(), e.path(), m_language));
    } catch (const std::exception& e) {
        m_error = plain(e.what());
    }
    ended(false);
}

void SurfaceWindow::mapWritten(const std::string& failure)
{
    m_mapFailure = failure;
    updateTexts();
}

void SurfaceWindow::MapButtonClick()
{
    // An existing map is gone on from, not replaced: no question about overwriting it.
    QString title = say(core::texts::SurfaceMapFileLabel).remove('&');
    while (title.endsWith(':') || title.endsWith(' ') || title.endsWith(QChar(0xa0)))
        title.chop(1);
    const QString path = QFileDialog::getSaveFileName(this, title, MapEdit->text(), say(core::texts::SurfaceMapFilters),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty())
        MapEdit->setText(path);
}

void SurfaceWindow::CopyButtonClick()
{
    QList<QListWidgetItem*> items = FilesList->selectedItems();
    if (items.isEmpty())
        for (int i = 0; i < FilesList->count(); ++i)
            items << FilesList->item(i);
    if (items.isEmpty())
        return;
    std::sort(items.begin(), items.end(),
              [this](QListWidgetItem* a, QListWidgetItem* b) { return FilesList->row(a) < FilesList->row(b); });
    QStringList lines;
    for (const QListWidgetItem* item : items)
        lines << item->text();
    QApplication::clipboard()->setText(lines.join('\n') + '\n');
}

QString SurfaceWindow::saveTo(const QString& path)
{
    if (!m_result)
        return say(core::texts::NothingToSave);
    const QString lower = path.toLower();
    QByteArray content;
    const QSize size = Map->size().expandedTo(QSize(640, 400));
    const Paint paint = [this](QPainter& painter, const QSize& at) {
        painter.setFont(Map->font());
        Map->paintMap(painter, at);
    };
    if (lower.endsWith(".png")) {
        content = pngBytes(size, paint);
    } else if (lower.endsWith(".svg")) {
        content = svgBytes(size, windowTitle(), Map->accessibleDescription(), paint);
    } else {
        const std::string map = core::surfaceMapfile(*m_result);
        content = QByteArray(map.data(), static_cast<qsizetype>(map.size()));
    }
    return writeNamedFile(m_writeFile, path, content);
}

void SurfaceWindow::SaveButtonClick()
{
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, SaveButton->text().remove('&'), QString(),
                                                say(core::texts::SurfaceSaveFilters), &filter);
    if (path.isEmpty())
        return;
    // A name without its ending takes that of the kind chosen.
    const QString lower = path.toLower();
    if (!lower.endsWith(".png") && !lower.endsWith(".svg") && !lower.endsWith(".map") && !lower.endsWith(".log")) {
        if (filter.contains("*.png"))
            path += ".png";
        else if (filter.contains("*.svg"))
            path += ".svg";
        else
            path += ".map";
    }
    const QString failure = saveTo(path);
    if (!failure.isEmpty())
        showSaveFailure(this, failure, path, m_language);
}

} // namespace kalderyn::ui
