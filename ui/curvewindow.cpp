#include "curvewindow.h"

#include "core/commun.h"
#include "core/curve.h"
#include "core/results.h"

#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSvgGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kalderyn::ui {

namespace {

QString fromBytes(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString number(double value, int decimals, char separator)
{
    QString text = QString::number(value, 'f', decimals);
    text.replace('.', QChar(separator));
    return text;
}

// The latest test in colour, earlier ones in greys, lighter the older they are.
QColor colourOf(std::size_t test, std::size_t tests)
{
    if (test + 1 == tests)
        return QColor(0x1f, 0x5f, 0xbf);
    const int grey = static_cast<int>(std::min<std::size_t>(110 + 25 * (tests - 1 - test), 200));
    return QColor(grey, grey, grey);
}

constexpr int marginLeft = 70, marginRight = 60, marginTop = 16, marginBottom = 50;

} // namespace

struct CurvePlot::Frame {
    core::CurvePlotData data;
    core::CurveAxes axes;
    QRectF plot;
    double x(double bytes) const
    {
        return plot.left() + (bytes / core::BytesPerMo - axes.lowMo) / (axes.highMo - axes.lowMo) * plot.width();
    }
    double y(double speed) const { return plot.bottom() - speed / axes.topSpeed * plot.height(); }
};

CurvePlot::CurvePlot(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumSize(320, 200);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void CurvePlot::setLanguage(int language, char decimalSeparator)
{
    m_language = language;
    m_separator = decimalSeparator;
    update();
}

CurvePlot::Frame CurvePlot::frameFor(const QSize& size) const
{
    Frame frame;
    if (m_tests)
        frame.data = core::curvePlotData(*m_tests);
    frame.axes = core::curveAxes(frame.data);
    frame.plot = QRectF(marginLeft, marginTop, std::max(10, size.width() - marginLeft - marginRight),
                        std::max(10, size.height() - marginTop - marginBottom));
    return frame;
}

void CurvePlot::paintCurves(QPainter& painter, const QSize& size) const
{
    const Frame f = frameFor(size);
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics metrics = painter.fontMetrics();

    // Grid and marks.
    const int speedDecimals = core::axisDecimals(f.axes.speedTicks);
    for (const double tick : f.axes.speedTicks) {
        const double y = f.y(tick);
        painter.setPen(QColor(0xe4, 0xe4, 0xe4));
        painter.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
        painter.setPen(Qt::black);
        const QString text = number(tick, speedDecimals, m_separator);
        painter.drawText(QPointF(f.plot.left() - 6 - metrics.horizontalAdvance(text), y + metrics.ascent() / 2.0 - 1),
                         text);
    }
    const int factorDecimals = core::axisDecimals(f.axes.factorTicks);
    for (const double tick : f.axes.factorTicks)
        painter.drawText(QPointF(f.plot.right() + 6, f.y(tick * core::SingleSpeedRate) + metrics.ascent() / 2.0 - 1),
                         number(tick, factorDecimals, m_separator));
    const int positionDecimals = core::axisDecimals(f.axes.positionTicks);
    for (const double tick : f.axes.positionTicks) {
        const double x = f.x(tick * core::BytesPerMo);
        painter.setPen(QColor(0xe4, 0xe4, 0xe4));
        painter.drawLine(QPointF(x, f.plot.top()), QPointF(x, f.plot.bottom()));
        painter.setPen(Qt::black);
        const QString text = number(tick, positionDecimals, m_separator);
        painter.drawText(QPointF(x - metrics.horizontalAdvance(text) / 2.0, f.plot.bottom() + metrics.height()), text);
    }
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.drawRect(f.plot);

    // Axis names.
    painter.setPen(Qt::black);
    const QString below = fromBytes(core::curveText(
        f.data.onDevice || !f.data.any ? core::CurveText::DeviceAxis
        : f.data.spreadOut             ? core::CurveText::ReadBytesAxis
                                       : core::CurveText::RunBytesAxis,
        m_language));
    painter.drawText(QRectF(0, f.plot.bottom() + metrics.height() + 4, size.width(), metrics.height() + 4),
                     Qt::AlignHCenter | Qt::TextSingleLine, metrics.elidedText(below, Qt::ElideRight, size.width()));
    painter.save();
    painter.translate(14, f.plot.center().y());
    painter.rotate(-90);
    const QString speedName = fromBytes(core::curveText(core::CurveText::SpeedAxis, m_language));
    painter.drawText(QPointF(-metrics.horizontalAdvance(speedName) / 2.0, 0), speedName);
    painter.restore();
    painter.save();
    painter.translate(size.width() - 12, f.plot.center().y());
    painter.rotate(90);
    const QString factorName = fromBytes(core::curveText(core::CurveText::FactorAxis, m_language));
    painter.drawText(QPointF(-metrics.horizontalAdvance(factorName) / 2.0, 0), factorName);
    painter.restore();

    if (!f.data.any) {
        painter.drawText(f.plot, Qt::AlignCenter, fromBytes(core::curveText(core::CurveText::NoCurve, m_language)));
        return;
    }

    painter.save();
    painter.setClipRect(f.plot.adjusted(-1, -1, 1, 1));
    // Where the files of the latest test start.
    QPen boundary(QColor(0xc0, 0x80, 0x00));
    boundary.setStyle(Qt::DashLine);
    painter.setPen(boundary);
    std::size_t lastFile = static_cast<std::size_t>(-1);
    for (const core::CurveSegment& s : f.data.tests.back()) {
        if (s.file == lastFile)
            continue;
        lastFile = s.file;
        painter.drawLine(QPointF(f.x(s.from), f.plot.top()), QPointF(f.x(s.from), f.plot.bottom()));
    }
    // The curves, oldest first so that the latest lies on top; each file a line of its own.
    for (std::size_t test = 0; test < f.data.tests.size(); ++test) {
        painter.setPen(QPen(colourOf(test, f.data.tests.size()), test + 1 == f.data.tests.size() ? 1.8 : 1.2));
        QPainterPath path;
        std::size_t file = static_cast<std::size_t>(-1);
        for (const core::CurveSegment& s : f.data.tests[test]) {
            const double y = f.y(s.speed());
            if (s.file != file) {
                path.moveTo(f.x(s.from), y);
                file = s.file;
            } else {
                path.lineTo(f.x(s.from), y);
            }
            path.lineTo(f.x(s.to), y);
        }
        painter.drawPath(path);
    }
    painter.restore();

    // Legend, top left inside the plot, where a disc's curve, rising outwards, is lowest.
    for (std::size_t test = 0; test < f.data.tests.size(); ++test) {
        const double y = f.plot.top() + 14 + 16 * static_cast<double>(test);
        painter.setPen(QPen(colourOf(test, f.data.tests.size()), 2));
        painter.drawLine(QPointF(f.plot.left() + 10, y - 4), QPointF(f.plot.left() + 32, y - 4));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(f.plot.left() + 38, y), fromBytes(core::testNumberText(static_cast<int>(test) + 1)));
    }
}

QString CurvePlot::valueAt(const QPoint& point) const
{
    const Frame f = frameFor(size());
    if (!f.data.any || !f.plot.contains(point))
        return {};
    // The latest test's segment under the pointer, else the nearest one.
    const double position = (point.x() - f.plot.left()) / f.plot.width() * (f.axes.highMo - f.axes.lowMo) + f.axes.lowMo;
    const core::CurveSegment* best = nullptr;
    double distance = 0;
    for (const core::CurveSegment& s : f.data.tests.back()) {
        const double from = std::min(s.from, s.to) / core::BytesPerMo, to = std::max(s.from, s.to) / core::BytesPerMo;
        const double d = position < from ? from - position : position > to ? position - to : 0;
        if (!best || d < distance) {
            best = &s;
            distance = d;
        }
    }
    if (!best)
        return {};
    const double speed = best->speed();
    return number(position, 1, m_separator) + " Mo : " + QString::number(std::llround(speed)) + " Ko / s (X " +
           number(speed / core::SingleSpeedRate, 2, m_separator) + ")";
}

void CurvePlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCurves(painter, size());
    const QString value = valueAt(m_pointer);
    if (value.isEmpty())
        return;
    const QFontMetrics metrics = painter.fontMetrics();
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(QPointF(m_pointer.x(), marginTop), QPointF(m_pointer.x(), height() - marginBottom));
    QRectF box(m_pointer.x() + 10, m_pointer.y() - metrics.height() - 8, metrics.horizontalAdvance(value) + 10,
               metrics.height() + 6);
    if (box.right() > width() - 4)
        box.moveRight(m_pointer.x() - 10);
    painter.fillRect(box, QColor(255, 255, 225));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, value);
}

void CurvePlot::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer = event->position().toPoint();
    setToolTip(valueAt(m_pointer));
    update();
}

void CurvePlot::leaveEvent(QEvent*)
{
    m_pointer = QPoint(-1, -1);
    update();
}

CurveWindow::CurveWindow(char decimalSeparator, WriteFile writeFile, QWidget* parent)
    : QWidget(parent, Qt::Window), m_separator(decimalSeparator), m_writeFile(std::move(writeFile))
{
    setObjectName("CurveWindow");
    resize(760, 440);
    auto* layout = new QVBoxLayout(this);
    Plot = new CurvePlot(this);
    Plot->setObjectName("CurvePlot");
    Plot->setTests(&m_tests);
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
        Plot->update();
        updateTexts();
    });
    updateTexts();
}

void CurveWindow::setLanguage(int language)
{
    m_language = language;
    Plot->setLanguage(language, m_separator);
    updateTexts();
}

void CurveWindow::updateTexts()
{
    setWindowTitle(fromBytes(core::curveText(core::CurveText::Title, m_language)));
    SaveButton->setText(fromBytes(core::curveText(core::CurveText::Save, m_language)));
    setAccessibleName(windowTitle());
    const std::string description =
        core::curveDescription(m_tests.empty() ? std::vector<core::FileCurve>{} : m_tests.back(), m_language, m_separator);
    setAccessibleDescription(fromBytes(description));
    Plot->setAccessibleName(windowTitle());
    Plot->setAccessibleDescription(fromBytes(description));
}

void CurveWindow::startTest()
{
    m_tests.emplace_back();
    scheduleUpdate();
}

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
    if (file >= test.size())
        test.resize(file + 1);
    core::FileCurve& kept = test[file];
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
    m_repaint->stop();
    Plot->update();
    updateTexts();
}

void CurveWindow::scheduleUpdate()
{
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
    const QString lower = path.toLower();
    QByteArray content;
    if (lower.endsWith(".csv")) {
        const std::string csv = core::curveCsv(m_tests, m_language);
        content = QByteArray(csv.data(), static_cast<qsizetype>(csv.size()));
    } else if (lower.endsWith(".png")) {
        QBuffer buffer(&content);
        buffer.open(QIODevice::WriteOnly);
        render(Plot->size().expandedTo(QSize(640, 360))).save(&buffer, "PNG");
    } else {
        QBuffer buffer(&content);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        const QSize size = Plot->size().expandedTo(QSize(640, 360));
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(windowTitle());
        svg.setDescription(accessibleDescription());
        QPainter painter(&svg);
        Plot->paintCurves(painter, size);
    }
    const QByteArray name = path.toLocal8Bit();
    const std::string failure = m_writeFile(std::string(name.constData(), static_cast<std::size_t>(name.size())),
                                            std::string(content.constData(), static_cast<std::size_t>(content.size())));
    return fromBytes(failure);
}

void CurveWindow::SaveButtonClick()
{
    const bool english = m_language == core::English;
    const QString path = QFileDialog::getSaveFileName(
        this, SaveButton->text(), QString(),
        english ? QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;CSV table (*.csv)")
                : QString::fromUtf8("Image PNG (*.png);;Dessin SVG (*.svg);;Tableau CSV (*.csv)"));
    if (path.isEmpty())
        return;
    const QString failure = saveTo(path);
    if (failure.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, windowTitle(), failure + " : " + path, QMessageBox::Ok, this);
    box.setObjectName("SaveMessage");
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace kalderyn::ui
