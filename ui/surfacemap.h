// The map of a surface scan: the medium as a grid of cells, each a range of its blocks,
// coloured by the slowest read made there (green for the quick ones through orange for
// the slow ones), red where a block could not be read, grey where nothing was read yet.
// Below the grid, its legend with the count of each time. Pointing at a cell says its
// range, its time and the files at risk there.
#pragma once

#include "core/catalogue.h"
#include "core/surfacescan.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

namespace kalderyn::ui {

// A file's name as the map's tips and the list of files at risk show it: shownPath, and
// every other control character a visible mark.
QString surfacePathText(const std::string& path);

class SurfaceMap : public QWidget {
    Q_OBJECT
public:
    // At most this many cells: enough to see an area, few enough to point at one. A cell
    // is one of the areas the scan sums its reads up in.
    static constexpr std::size_t MostCells = core::SurfaceMostAreas;

    struct Cell {
        std::uint64_t offset = 0; // bytes
        std::uint64_t bytes = 0;
        std::uint64_t reads = 0;                // that succeeded
        std::optional<std::uint64_t> slowestNs; // of those
        bool unreadable = false;                // a read failed there (after the scan: a block stays unreadable)
        bool readable = true;                   // the scan reads some of it (on the file path, where files lie)
        bool earlier = false;                   // done by the scan this one goes on from, and not read by this one
    };

    explicit SurfaceMap(QWidget* parent = nullptr);

    void setLanguage(core::Language language, char decimalSeparator);
    // A new medium: every cell not read yet.
    void setMedium(std::uint64_t mediumBytes, std::uint32_t blockBytes, const std::vector<core::MediumRange>& readable);
    void clear();
    // What the reads of the scan's area index (the cell of that index) found so far.
    void setArea(std::size_t index, const core::SurfaceArea& area);
    // The live counts until a result is given.
    void setLiveCounts(const core::SurfaceBuckets& buckets)
    {
        m_buckets = buckets;
        updateTexts();
    }
    // The scan's end: every cell again from its result's areas (a failed read that the
    // narrowing then read in part leaves red only the blocks that stayed unreadable), and
    // the files.
    void setResult(const core::SurfaceResult& result, const core::FilesAtRisk* risk);
    // What the map of a scan gone on from had done, shown at once: the places it read and
    // those it found unreadable, in the cells this run has not read.
    void setEarlier(const core::SurfaceResult& result);
    void setFiles(const core::FilesAtRisk& risk);
    // After all reads given since the last call: repaint.
    void refresh();

    const std::vector<Cell>& cells() const { return m_cells; }
    // The bucket a cell is coloured by; none when nothing was read there.
    static std::optional<core::SurfaceBucket> bucketOf(const Cell& cell);
    static QColor colourOf(std::optional<core::SurfaceBucket> bucket);
    // A cell's colour: its bucket's, or that of the places done before.
    static QColor colourOf(const Cell& cell);
    // "< 5 ms : 123" for each bucket, then the cells not read yet, then those done before
    // (when some are).
    const QStringList& legendLines() const { return m_legend; }
    // The cell under point; -1 for none.
    int cellAt(const QPoint& point) const;
    // What pointing at the cell says: its range, its time and the files there, plain text.
    QString cellText(int cell) const;
    // Draws the grid and its legend at size: on screen, and into PNG or SVG.
    void paintMap(QPainter& painter, const QSize& size) const;

    QSize minimumSizeHint() const override { return {320, 200}; }
    QSize sizeHint() const override { return {520, 320}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Layout {
        int side = 0; // of a cell, pixels, its gap included
        int columns = 1;
        int legendTop = 0;
    };
    Layout layoutFor(const QSize& size) const;
    int legendHeight(int width) const;
    void updateTexts();
    QString say(const core::Text& text) const;

    core::Language m_language = core::French;
    char m_separator = ',';
    std::uint64_t m_mediumBytes = 0;
    std::uint32_t m_blockBytes = 0;
    std::uint64_t m_cellBytes = 0;
    std::vector<Cell> m_cells;
    std::vector<core::MediumRange> m_readable;
    core::SurfaceBuckets m_buckets{};
    std::vector<core::AreaFiles> m_areas; // the bad areas and their files, once looked up
    QStringList m_legend;
};

} // namespace kalderyn::ui
