// The read-curve window: the curves of every test of the session, drawn with QPainter,
// filled in while a test runs, saved as PNG, SVG or CSV. Not modal, resizable.
#pragma once

#include "core/interfaces.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace kalderyn::ui {

// The drawing: speed in Ko / s (X on the right) over the position in Mo, the latest test
// in colour and earlier ones greyed, the latest test's files' starts marked; the pointer
// shows the value under it.
class CurvePlot : public QWidget {
    Q_OBJECT
public:
    explicit CurvePlot(QWidget* parent = nullptr);

    void setTests(const std::vector<std::vector<core::FileCurve>>* tests) { m_tests = tests; }
    void setLanguage(int language, char decimalSeparator);
    // Draws on any painter (the screen, an image, an SVG) over a size.
    void paintCurves(QPainter& painter, const QSize& size) const;
    // The text the pointer shows at a point of the widget; empty off the curves.
    QString valueAt(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Frame;
    Frame frameFor(const QSize& size) const;

    const std::vector<std::vector<core::FileCurve>>* m_tests = nullptr;
    int m_language = 1;
    char m_separator = '.';
    QPoint m_pointer{-1, -1};
};

class CurveWindow : public QWidget {
    Q_OBJECT
public:
    // writeFile writes a file the user named: empty, or the French text of the failure.
    using WriteFile = std::function<std::string(const std::string& path, const std::string& content)>;
    CurveWindow(char decimalSeparator, WriteFile writeFile, QWidget* parent = nullptr);

    void setLanguage(int language);
    // A test begins; its samples follow, then its final curves.
    void startTest();
    void addSample(std::size_t file, const core::FileCurve& curve);
    // The same from a copy of the one new sample, as a queued signal from a worker
    // thread carries it: the file's index in the test, its path and the bytes the test
    // had read before it.
    void addSample(std::size_t file, const std::string& path, std::uint64_t runOffset, const core::CurveSample& sample);
    void finishTest(const std::vector<core::FileCurve>& curves);
    // A test that ended in an error leaves what it read.
    const std::vector<std::vector<core::FileCurve>>& tests() const { return m_tests; }

    // Writes the curves to path, as PNG, SVG or CSV by its ending (SVG otherwise); empty,
    // or the text of the failure.
    QString saveTo(const QString& path);
    // The drawing at a size, as an image.
    QImage render(const QSize& size) const;

    CurvePlot* Plot = nullptr;
    QPushButton* SaveButton = nullptr;

public slots:
    void SaveButtonClick();

private:
    void scheduleUpdate();
    void updateTexts();

    std::vector<std::vector<core::FileCurve>> m_tests;
    char m_separator;
    WriteFile m_writeFile;
    int m_language = 1;
    QTimer* m_repaint = nullptr;
};

} // namespace kalderyn::ui
