#include "drivetestwindow.h"

#include "accessibility.h"
#include "curveplot.h"
#include "drivecombobox.h"

#include "core/catalogue.h"
#include "core/curve.h"
#include "core/errors.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace kalderyn::ui {

namespace {

QString fromBytes(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A file name or a system message, shown as it is: control characters would break a line.
QString plain(const std::string& text)
{
    QString shown = fromBytes(text);
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    return shown;
}

} // namespace

// Hands the worker's reports to the window under the lock; the window takes them on its timer.
class DriveTestWindow::Listener : public core::DriveTestListener {
public:
    Listener(std::mutex& lock, Progress& progress) : m_lock(lock), m_progress(progress) {}
    void opened(const core::DriveTestReport& report) override
    {
        const std::lock_guard hold(m_lock);
        m_progress.opened = report;
    }
    void spinUp(std::optional<std::uint64_t> ns) override
    {
        const std::lock_guard hold(m_lock);
        m_progress.spinUpNs = ns;
        m_progress.spinUpKnown = true;
    }
    void scanPoint(const core::ScanPoint& point) override
    {
        const std::lock_guard hold(m_lock);
        m_progress.points.push_back(point);
    }
    void accessStarted() override
    {
        const std::lock_guard hold(m_lock);
        m_progress.accessPhase = true;
        m_progress.percent = 0;
    }
    void accessRead(const core::AccessSample&) override
    {
        const std::lock_guard hold(m_lock);
        ++m_progress.accessReads;
    }
    void progress(int percent) override
    {
        const std::lock_guard hold(m_lock);
        m_progress.percent = percent;
    }

private:
    std::mutex& m_lock;
    Progress& m_progress;
};

DriveTestWindow::DriveTestWindow(platform::VolumeSource& volumes, core::DriveTester& tester, char decimalSeparator,
                                 WriteFile writeFile, QWidget* parent)
    : QWidget(parent, Qt::Window), m_volumes(volumes), m_tester(tester), m_separator(decimalSeparator),
      m_writeFile(std::move(writeFile))
{
    setObjectName("DriveTestWindow");
    resize(760, 560);

    VolumeBox = new DriveComboBox(m_volumes, this, &m_language);
    VolumeBox->setObjectName("VolumeBox");
    VolumeBox->setMinimumWidth(240);
    QuickButton = new QRadioButton(this);
    QuickButton->setObjectName("QuickButton");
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
    bottom->addWidget(SaveButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(DriveLabel);
    layout->addWidget(ReadLabel);
    layout->addWidget(MemoryLabel);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    connect(StartButton, &QPushButton::clicked, this, &DriveTestWindow::StartButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &DriveTestWindow::SaveButtonClick);
    // The worker's points come far faster than the eye needs: taken 5 times a second.
    m_poll = new QTimer(this);
    m_poll->setInterval(200);
    connect(m_poll, &QTimer::timeout, this, &DriveTestWindow::takeProgress);
    setLanguage(m_language);
    SetUpWindowKeys(*this); // Tab leaves the lists, Escape closes
}

DriveTestWindow::~DriveTestWindow()
{
    m_worker.request_stop(); // the jthread joins: the test ends at its next zone or read
}

QString DriveTestWindow::text(const char* french, const char* english) const
{
    return m_language == core::English ? QString::fromUtf8(english)
                                       : QString::fromStdString(core::noBreakBeforeSigns(french));
}

QString DriveTestWindow::number(double value, int decimals) const
{
    QString digits = QString::number(value, 'f', decimals);
    digits.replace(QLatin1Char('.'), QLatin1Char(m_separator));
    return digits;
}

void DriveTestWindow::setLanguage(int language)
{
    m_language = language;
    // The drive list's lines follow (a volume not answering is said so in the language).
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(VolumeBox, &change);
    Plot->setLanguage(language, m_separator);
    Plot->setAxisTitles(fromBytes(core::curveText(core::CurveText::DeviceAxis, language)),
                        fromBytes(core::curveText(core::CurveText::SpeedAxis, language)),
                        fromBytes(core::curveText(core::CurveText::FactorAxis, language)));
    Plot->setEmptyText(text("Aucune courbe : lancez un test.", "No curve: start a test."));
    updateTexts();
    updateFigures();
    updatePlot();
}

void DriveTestWindow::setVisible(bool visible)
{
    if (visible && !isVisible())
        VolumeBox->refresh();
    QWidget::setVisible(visible);
}

void DriveTestWindow::updateTexts()
{
    setWindowTitle(text("Test du lecteur", "Drive test"));
    QuickButton->setText(text("Rapide", "Quick"));
    FullButton->setText(text("Complet", "Full"));
    AccessBox->setText(text("Temps d'accès", "Access time"));
    // Stopping waits for the read under way, which a drive that does not answer can hold:
    // the button says so until the worker ends.
    StartButton->setText(m_stopping  ? text("Arrêt…", "Stopping…")
                         : m_running ? text("Arrêter", "Stop")
                                     : text("Démarrer", "Start"));
    SaveButton->setText(text("Enregistrer…", "Save…"));
    VolumeBox->setAccessibleName(text("Volume à tester", "Volume to test"));
    FiguresTable->setAccessibleName(text("Résultats", "Results"));

    const core::DriveIdentity& drive = m_shown.drive;
    if (m_shown.device.empty()) {
        DriveLabel->setText(text("Lecteur : choisissez un volume et démarrez.", "Drive: choose a volume and start."));
        ReadLabel->clear();
        MemoryLabel->clear();
        MemoryLabel->hide();
    } else {
        std::string name = drive.vendor;
        if (!drive.model.empty())
            name += (name.empty() ? "" : " ") + drive.model;
        if (!drive.revision.empty())
            name += " (" + drive.revision + ")";
        QString line = text("Lecteur : ", "Drive: ") +
                       (name.empty() ? text("nom inconnu", "name unknown") : plain(name));
        if (!drive.bus.empty())
            line += ", " + plain(drive.bus);
        if (drive.removable)
            line += *drive.removable ? text(", amovible", ", removable") : text(", fixe", ", fixed");
        if (drive.medium != core::MediumKind::unknown)
            line += text(", disque ", ", disc ") + fromBytes(core::mediumName(drive.medium));
        DriveLabel->setText(line + ", " + plain(m_shown.device));
        ReadLabel->setText(m_shown.deviceRefused.empty()
                               ? text("Lecture : le périphérique lui-même.", "Read: the device itself.")
                               : text("Lecture : les fichiers du volume, à leur place sur le support (le périphérique "
                                      "n'a pas pu être lu : ",
                                      "Read: the volume's files, where they lie on the medium (the device could not "
                                      "be read: ") +
                                     plain(m_shown.deviceRefused) +
                                     text(") ; la courbe ne couvre que ces places.", "); the curve covers those places only."));
        // The figures stay as measured; the line says they are the memory's.
        if (m_shown.memory)
            MemoryLabel->setText(plain(core::memoryMediumSentence(*m_shown.memory, m_language)));
        else
            MemoryLabel->clear();
        MemoryLabel->setVisible(m_shown.memory.has_value());
    }

    QString status;
    if (m_running)
        status = (m_accessPhase ? text("Temps d'accès : ", "Access time: ") : text("Balayage : ", "Scan: ")) +
                 QString::number(m_percent) + "\u00a0%";
    else if (!m_error.isEmpty())
        status = m_error;
    else if (const core::ReadFailure* failure = m_report ? core::readErrorOf(*m_report) : nullptr)
        status = readErrorLine(*failure);
    else if (m_report && ((m_report->scan && m_report->scan->cut) || (m_report->access && m_report->access->cut)))
        status = text("Interrompu : résultat partiel, le support n'a pas été lu jusqu'au bout.",
                      "Stopped: a partial result, the medium was not read to its end.");
    else if (m_report)
        status = text("Terminé.", "Done.");
    StatusLabel->setText(status);
    showNotKept(m_notKept);
}

QString DriveTestWindow::readErrorLine(const core::ReadFailure& failure) const
{
    // The system's message as the system gives it, French in both languages.
    return text("Erreur de lecture à l'octet ", "Read error at byte ") + QString::number(failure.position) + " (" +
           number(static_cast<double>(failure.position) / core::BytesPerMo, 1) + text("\u00a0Mo) : ", "\u00a0Mo): ") +
           plain(failure.text) + QStringLiteral("\u00a0: ") + plain(failure.path) +
           text(". Résultat partiel : ce qui a été lu avant.", ". A partial result: what was read before it.");
}

void DriveTestWindow::showNotKept(core::StoreProblem problem)
{
    m_notKept = problem;
    showNotKeptLine(*KeepLine, problem, m_language);
}

void showNotKeptLine(QLabel& line, core::StoreProblem problem, int language)
{
    if (problem == core::StoreProblem::None) {
        line.hide();
        line.clear();
        line.setToolTip({});
        line.setAccessibleName({});
        line.setAccessibleDescription({});
        return;
    }
    language = language == core::English ? core::English : core::French;
    const QString said = language == core::English ? QStringLiteral("Result not kept")
                                                   : QString::fromUtf8("Résultat non conservé");
    const QString why = QString::fromStdString(core::notKeptText(problem, language));
    line.setText(said);
    line.setToolTip(why);
    line.setAccessibleName(said);
    line.setAccessibleDescription(why);
    line.show();
}

void DriveTestWindow::updatePlot()
{
    const core::ScanResult* scan = m_shown.scan ? &*m_shown.scan : nullptr;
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

void DriveTestWindow::updateFigures()
{
    std::vector<std::pair<QString, QString>> rows;
    const core::MediumKind medium = m_shown.drive.medium;
    auto speed = [&](double bytesPerMs) {
        QString value = number(bytesPerMs, 0) + "\u00a0Ko/s  X\u00a0" + number(core::cdFactor(bytesPerMs), 2);
        if (const std::optional<double> own = core::mediumFactor(bytesPerMs, medium))
            value += "  X\u00a0" + fromBytes(core::mediumName(medium)) + "\u00a0" + number(*own, 2);
        return value;
    };
    auto ms = [&](std::uint64_t ns) {
        const double value = static_cast<double>(ns) / 1e6;
        return number(value, value < 1.0 ? 3 : 1) + "\u00a0ms";
    };
    if (const core::ScanResult* scan = m_shown.scan ? &*m_shown.scan : nullptr) {
        rows.push_back({text("Démarrage", "Spin-up"),
                        scan->spinUpNs ? number(static_cast<double>(*scan->spinUpNs) / 1e9, 1) + "\u00a0s"
                                       : text("aucun (tournait déjà)", "none (already turning)")});
        if (scan->figures.average > 0) {
            rows.push_back({text("Début", "Start"), speed(scan->figures.start)});
            rows.push_back({text("Fin", "End"), speed(scan->figures.end)});
            rows.push_back({text("Moyenne", "Average"), speed(scan->figures.average)});
            rows.push_back({text("Minimum", "Lowest"), speed(scan->figures.lowest)});
            rows.push_back({text("Maximum", "Highest"), speed(scan->figures.highest)});
            rows.push_back({text("Profil", "Pattern"),
                            fromBytes(core::patternText(scan->pattern, m_language)) + text(", ajustement ", ", fit ") +
                                number(scan->fit * 100, 0) + "\u00a0%"});
        } else if (!m_running) {
            rows.push_back({text("Vitesse", "Speed"), text("rien n'a pu être chronométré", "nothing could be timed")});
        }
    }
    if (const core::AccessResult* access = m_shown.access ? &*m_shown.access : nullptr) {
        const core::AccessFigures& r = access->randomFigures;
        if (r.reads > 0) {
            rows.push_back({text("Accès moyen", "Access, average"), ms(r.average)});
            rows.push_back({text("Accès minimum", "Access, lowest"), ms(r.lowest)});
            rows.push_back({text("Accès maximum", "Access, highest"), ms(r.highest)});
        }
        if (access->thirdStrokeFigures.reads > 0)
            rows.push_back({text("Un tiers de course", "One-third stroke"), ms(access->thirdStrokeFigures.average)});
        if (access->fullStrokeFigures.reads > 0)
            rows.push_back({text("Course complète", "Full stroke"), ms(access->fullStrokeFigures.average)});
    }
    FiguresTable->setRowCount(static_cast<int>(rows.size()));
    QStringList said;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FiguresTable->setItem(static_cast<int>(i), 0, new QTableWidgetItem(rows[i].first));
        FiguresTable->setItem(static_cast<int>(i), 1, new QTableWidgetItem(rows[i].second));
        said << rows[i].first + (m_language == core::English ? QStringLiteral(": ") : QStringLiteral("\u00a0: ")) + rows[i].second;
    }
    FiguresTable->resizeRowsToContents();
    // What a screen reader says of the window: the drive, then every figure.
    const QString memory = MemoryLabel->text().isEmpty() ? QString() : MemoryLabel->text() + " ";
    const QString description = DriveLabel->text() + ". " + ReadLabel->text() + " " + memory + said.join(". ") +
                                (StatusLabel->text().isEmpty() ? QString() : ". " + StatusLabel->text());
    setAccessibleDescription(description);
    Plot->setAccessibleDescription(description);
    FiguresTable->setAccessibleDescription(said.join(". "));
}

void DriveTestWindow::StartButtonClick()
{
    if (m_running) {
        m_stopping = true;
        m_worker.request_stop();
        StartButton->setEnabled(false); // until the test stops at its next zone or read
        updateTexts();
        return;
    }
    const std::string path = VolumeBox->drive();
    if (path.empty()) {
        m_error = text("Choisissez un volume.", "Choose a volume.");
        updateTexts();
        return;
    }
    start(path);
}

void DriveTestWindow::start(const std::string& path)
{
    if (m_running)
        return;
    core::DriveTestRequest request;
    request.path = path;
    request.scan = true;
    request.mode = FullButton->isChecked() ? core::ScanMode::full : core::ScanMode::quick;
    request.access = AccessBox->isChecked();
    showNotKept(core::StoreProblem::None); // said of the last result only
    {
        const std::lock_guard hold(m_lock);
        m_progress = Progress{};
    }
    m_shown = core::DriveTestReport{};
    m_shown.path = path;
    m_report.reset();
    m_error.clear();
    m_running = true;
    m_stopping = false;
    m_accessPhase = false;
    m_percent = 0;
    SaveButton->setEnabled(false);
    Plot->setCurves({});
    updateTexts();
    updateFigures();
    if (m_worker.joinable())
        m_worker.join();
    m_workerDone = false;
    m_worker = std::jthread([this, request](std::stop_token stop) {
        Listener listener(m_lock, m_progress);
        std::optional<core::DriveTestReport> report;
        QString error;
        try {
            report = m_tester.run(request, listener, stop);
        } catch (const core::IoError& e) {
            error = plain(e.text()) + QStringLiteral("\u00a0: ") + plain(e.path());
        } catch (const std::exception& e) {
            error = plain(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, report = std::move(report), error] { finished(report, error); }, Qt::QueuedConnection);
        m_workerDone = true;
    });
    m_poll->start();
}

void DriveTestWindow::takeProgress()
{
    Progress taken;
    {
        const std::lock_guard hold(m_lock);
        taken.opened = m_progress.opened;
        taken.points.swap(m_progress.points);
        taken.spinUpNs = m_progress.spinUpNs;
        taken.spinUpKnown = m_progress.spinUpKnown;
        taken.accessPhase = m_progress.accessPhase;
        taken.percent = m_progress.percent;
        taken.accessReads = m_progress.accessReads;
    }
    if (taken.opened && m_shown.device.empty()) {
        const std::string path = m_shown.path;
        m_shown = *taken.opened;
        m_shown.path = path;
    }
    if (!taken.points.empty() || taken.spinUpKnown) {
        if (!m_shown.scan)
            m_shown.scan = core::ScanResult{};
        core::ScanResult& scan = *m_shown.scan;
        scan.spinUpNs = taken.spinUpNs;
        scan.points.insert(scan.points.end(), taken.points.begin(), taken.points.end());
        scan.figures = core::scanFigures(scan.points);
        // The plot spans the whole medium from the first zone on; where the tester does not
        // say its size, as far as the zones have gone.
        scan.mediumBytes = m_shown.mediumBytes;
        if (!scan.points.empty())
            scan.mediumBytes = std::max(scan.mediumBytes, scan.points.back().position + scan.points.back().bytes);
        if (!taken.points.empty())
            updatePlot();
    }
    m_accessPhase = taken.accessPhase;
    m_percent = taken.percent;
    updateTexts();
    updateFigures();
}

void DriveTestWindow::finished(std::optional<core::DriveTestReport> report, QString error)
{
    m_poll->stop();
    if (m_worker.joinable())
        m_worker.join();
    m_running = false;
    m_stopping = false;
    StartButton->setEnabled(true);
    m_error = error;
    if (report) {
        m_shown = *report;
        m_report = std::move(report);
    }
    SaveButton->setEnabled(m_report && m_report->scan && !m_report->scan->points.empty());
    updateTexts();
    updatePlot();
    updateFigures();
    emit testsEnded();
}

bool DriveTestWindow::stopTests(std::chrono::milliseconds wait)
{
    m_worker.request_stop();
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!m_workerDone && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return m_workerDone;
}

QString DriveTestWindow::saveTo(const QString& path)
{
    if (!m_report || !m_report->scan)
        return text("Rien à enregistrer", "Nothing to save");
    const QString lower = path.toLower();
    QByteArray content;
    const QSize size = Plot->size().expandedTo(QSize(640, 360));
    if (lower.endsWith(".csv")) {
        const std::string csv = core::scanCsv(*m_report->scan);
        content = QByteArray(csv.data(), static_cast<qsizetype>(csv.size()));
    } else if (lower.endsWith(".png")) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        Plot->paintCurves(painter, size);
        painter.end();
        QBuffer buffer(&content);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    } else {
        content = plotSvg(*Plot, windowTitle(), accessibleDescription());
    }
    const QByteArray name = path.toLocal8Bit();
    return fromBytes(m_writeFile(std::string(name.constData(), static_cast<std::size_t>(name.size())),
                                 std::string(content.constData(), static_cast<std::size_t>(content.size()))));
}

void DriveTestWindow::SaveButtonClick()
{
    savePlotAs(this, SaveButton->text(), m_language == core::English,
               [this](const QString& path) { return saveTo(path); });
}

} // namespace kalderyn::ui
