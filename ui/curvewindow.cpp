/*
 * Keeps the curves of a session's tests and feeds them to the plot. Samples are appended to the
 * last test in m_tests and start a one-shot timer; when it fires, refreshPlot turns the tests into
 * plot curves and updateTexts rewords the window. That order matters, because the texts quote the
 * plot's clipped segments. finishTest swaps the sampled curves for the final ones and redraws at
 * once. Saving takes CSV from m_tests, but PNG and SVG from the plot as last refreshed.
 */
#include "curvewindow.h"
#include "shown.h"

#include "accessibility.h"

#include "core/commun.h"
#include "core/curve.h"
#include "core/results.h"

#include <QAccessibleWidget>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kalderyn::ui {

namespace {

// The latest test in colour, earlier ones in greys, lighter the older they are.
QColor colourOf(std::size_t test, std::size_t tests)
{
    if (test + 1 == tests)
        return QColor(0x1f, 0x5f, 0xbf);
    // With 4 tests, number 2 gets 160, number 1 gets 135 when counted as the one just before the
    // latest, and so on by steps of 25 up to the cap of 200. test must be below tests: the
    // subtraction is unsigned and would wrap.
    const int grey = static_cast<int>(std::min<std::size_t>(110 + 25 * (tests - 1 - test), 200));
    return QColor(grey, grey, grey);
}

ui::PlotCurve plotCurve(std::vector<core::CurveSegment> segments, std::size_t test, std::size_t tests)
{
    // Labels count from 1 while indexes count from 0. Every test but the latest is grouped, so the
    // legend names the latest by its own number.
    return ui::PlotCurve{std::move(segments), colourOf(test, tests),
                         fromBytes(core::testNumberText(static_cast<int>(test) + 1)), test + 1 != tests};
}

// Assistive technology sees the window as a window, not as a filler.
QAccessibleInterface* accessibleCurveWindowFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(CurveWindow::staticMetaObject.className()) && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    // A null answer leaves the object to Qt's other accessibility factories.
    return nullptr;
}

} // namespace

CurveWindow::CurveWindow(char decimalSeparator, WriteFile writeFile, QWidget* parent)
    : QWidget(parent, Qt::Window), m_separator(decimalSeparator), m_writeFile(std::move(writeFile))
{
    // Factories are registered for the whole process, so the static's initialiser installs this
    // one once, however many windows are created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleCurveWindowFactory);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName("CurveWindow");
    // Never wider or taller than the screen it opens on, whatever the scale factor.
    QSize first(760, 440);
    // On a screen with 800 x 600 available, the bound is 720 x 540 and the window opens at 720 x
    // 440.
    if (const QScreen* where = screen())
        first = first.boundedTo(where->availableGeometry().size() * 9 / 10);
    resize(first);
    auto* layout = new QVBoxLayout(this);
    Plot = new CurvePlot(this);
    Plot->setObjectName("CurvePlot");
    layout->addWidget(Plot, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SaveButton = new QPushButton(this);
    SaveButton->setObjectName("SaveButton");
    buttons->addWidget(SaveButton);
    layout->addLayout(buttons);
    connect(SaveButton, &QPushButton::clicked, this, &CurveWindow::SaveButtonClick);

    // Samples come far faster than the eye needs: the drawing follows them 5 times a second.
    m_repaint = new QTimer(this);
    m_repaint->setSingleShot(true);
    m_repaint->setInterval(200);
    connect(m_repaint, &QTimer::timeout, this, [this] {
        refreshPlot();
        updateTexts();
    });
    // Needs Plot, SaveButton and m_repaint to exist: it words the first two and draws the still
    // empty plot.
    setLanguage(m_language);
    SetUpWindowKeys(*this); // Tab leaves the lists, Escape closes
}

void CurveWindow::setLanguage(core::Language language)
{
    m_language = language;
    Plot->setLanguage(language, m_separator);
    Plot->setEmptyText(fromBytes(core::curveText(core::CurveText::NoCurve, language)));
    // colourOf(0, 2) is the grey of the test just before the latest, so the group entry matches a
    // curve that is drawn.
    Plot->setGroupEntry(said(core::texts::PlotEarlierTests, language), colourOf(0, 2));
    // Zero never matches a positive count of tests, so refreshPlot takes its full branch and sets
    // the titles again.
    m_plottedTests = 0; // the axis title may change with the language
    refreshPlot();
    updateTexts();
}

void CurveWindow::updateTexts()
{
    setWindowTitle(fromBytes(core::curveText(core::CurveText::Title, m_language)));
    SaveButton->setText(fromBytes(core::curveText(core::CurveText::Save, m_language)));
    setAccessibleName(windowTitle());
    // Only the latest test is described; with no test yet, an empty list is passed.
    const std::string description = core::curveDescription(
        m_tests.empty() ? std::vector<core::FileCurve>{} : m_tests.back(), m_language, m_separator);
    setAccessibleDescription(fromBytes(description));
    // The clipped count follows from the curves the plot holds, so refreshPlot has to run before
    // this.
    const QString clipped = Plot->clippedText();
    if (!clipped.isEmpty())
        setAccessibleDescription(accessibleDescription() + said(core::texts::PlotDescriptionThen, m_language) +
                                 clipped);
    Plot->setAccessibleName(windowTitle());
    Plot->setAccessibleDescription(accessibleDescription());
}

void CurveWindow::startTest()
{
    m_tests.emplace_back();
    scheduleUpdate();
}

// Takes only the newest sample of the curve, so it has to be called once for each sample added;
// one skipped stays out of the drawing until finishTest brings the whole curves.
void CurveWindow::addSample(std::size_t file, const core::FileCurve& curve)
{
    if (!curve.samples.empty())
        addSample(file, curve.path, curve.runOffset, curve.samples.back());
}

void CurveWindow::addSample(std::size_t file, const std::string& path, std::uint64_t runOffset,
                            const core::CurveSample& sample)
{
    if (m_tests.empty())
        m_tests.emplace_back();
    std::vector<core::FileCurve>& test = m_tests.back();
    // A first sample for file 2 in an empty test makes three entries, the first two without
    // samples. The reference below is taken after the resize, which may move the entries.
    if (file >= test.size())
        test.resize(file + 1);
    core::FileCurve& kept = test[file];
    // The path and offset are fixed by a file's first sample; those passed with later samples are
    // ignored.
    if (kept.samples.empty()) {
        kept.path = path;
        kept.runOffset = runOffset;
    }
    kept.samples.push_back(sample);
    scheduleUpdate();
}

void CurveWindow::finishTest(const std::vector<core::FileCurve>& curves)
{
    if (m_tests.empty())
        m_tests.emplace_back();
    m_tests.back() = curves;
    // The redraw follows immediately, so a pending one would only repeat it.
    m_repaint->stop();
    refreshPlot();
    updateTexts();
}

void CurveWindow::refreshPlot()
{
    const core::CurvePlotData plotted = core::curvePlotData(m_tests);
    const std::size_t tests = plotted.tests.size();
    std::vector<double> marks;
    if (tests > 0) {
        // No file has this index, so the first segment gets a mark too: segments of files 0, 0, 1
        // give marks at the starts of the first and the third.
        std::size_t lastFile = static_cast<std::size_t>(-1);
        for (const core::CurveSegment& s : plotted.tests.back())
            if (s.file != lastFile) {
                lastFile = s.file;
                marks.push_back(s.from);
            }
    }
    // With the same count and the same way of placing positions, the earlier curves keep their
    // colours and places, so the plot's cached picture of them can stay. A new test changes the
    // count: the former latest must turn grey, and every curve is handed over again.
    if (tests > 0 && tests == m_plottedTests && plotted.onDevice == m_plottedOnDevice &&
        plotted.spreadOut == m_plottedSpreadOut) {
        // Only the running test has changed.
        Plot->setLastCurve(plotCurve(plotted.tests.back(), tests - 1, tests));
    } else {
        std::vector<PlotCurve> curves;
        curves.reserve(tests);
        for (std::size_t test = 0; test < tests; ++test)
            curves.push_back(plotCurve(plotted.tests[test], test, tests));
        setCurveAxisTitles(*Plot, plotted, m_language);
        Plot->setCurves(std::move(curves));
        m_plottedTests = tests;
        m_plottedOnDevice = plotted.onDevice;
        m_plottedSpreadOut = plotted.spreadOut;
    }
    Plot->setMarks(std::move(marks));
}

void CurveWindow::scheduleUpdate()
{
    // A running timer is left alone: restarting it at each sample would put the drawing off for as
    // long as samples come less than 200 ms apart.
    if (!m_repaint->isActive())
        m_repaint->start();
}

QImage CurveWindow::render(const QSize& size) const
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    Plot->paintCurves(painter, size);
    return image;
}

QString CurveWindow::saveTo(const QString& path)
{
    // Lower case serves only to compare the ending; the file is written under the path as given.
    const QString lower = path.toLower();
    QByteArray content;
    if (lower.endsWith(".csv")) {
        const std::string csv = core::curveCsv(m_tests);
        content = QByteArray(csv.data(), static_cast<qsizetype>(csv.size()));
    } else if (lower.endsWith(".png")) {
        QBuffer buffer(&content);
        buffer.open(QIODevice::WriteOnly);
        // Each side is raised separately to its minimum: a 900 x 300 plot is saved at 900 x 360.
        render(Plot->size().expandedTo(QSize(640, 360))).save(&buffer, "PNG");
    } else {
        content = plotSvg(*Plot, windowTitle(), accessibleDescription());
    }
    return writeNamedFile(m_writeFile, path, content);
}

void CurveWindow::SaveButtonClick()
{
    savePlotAs(this, SaveButton->text(), m_language, [this](const QString& path) { return saveTo(path); });
}

} // namespace kalderyn::ui
