// The read-curve window: the curves of every test of the session, drawn with QPainter,
// filled in while a test runs, saved as PNG, SVG or CSV. Not modal, resizable. The latest
// test is drawn in colour, the earlier ones in greys under one legend entry, the latest
// test's files' starts marked; the pointer shows the value under it.
#pragma once

#include "core/interfaces.h"
#include "curveplot.h"
#include "savedfile.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace kalderyn::ui {

class CurveWindow : public QWidget {
    Q_OBJECT
public:
    // writeFile writes a file the user named: empty, or the French text of the failure.
    using WriteFile = ui::WriteFile;
    CurveWindow(char decimalSeparator, WriteFile writeFile, QWidget* parent = nullptr);

    void setLanguage(core::Language language);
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
    // Hands the plot what changed since the last time: the latest test alone while the
    // way positions are drawn holds, every test otherwise.
    void refreshPlot();

    std::vector<std::vector<core::FileCurve>> m_tests;
    char m_separator;
    WriteFile m_writeFile;
    core::Language m_language = core::French;
    QTimer* m_repaint = nullptr;
    std::size_t m_plottedTests = 0;
    bool m_plottedOnDevice = false, m_plottedSpreadOut = false;
};

} // namespace kalderyn::ui
