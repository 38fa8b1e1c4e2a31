#include "surfacemap.h"

#include "shown.h"

#include "core/surfacereport.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <set>

namespace kalderyn::ui {

namespace {

constexpr int Swatch = 12; // the legend's colour squares, pixels
constexpr int LegendGap = 16;
// The places a scan gone on from had read: the quick reads' green, faded, for their time
// is not known.
const QColor EarlierColour(0xa9, 0xc9, 0xae);

// The items of the legend laid out in lines across width: each one's box.
std::vector<QRect> flow(const QStringList& lines, const QFontMetrics& metrics, int width)
{
    std::vector<QRect> boxes;
    const int height = std::max(metrics.height(), Swatch) + 4;
    int x = 0, y = 0;
    for (const QString& line : lines) {
        const int w = Swatch + 4 + metrics.horizontalAdvance(line);
        if (x > 0 && x + w > width) {
            x = 0;
            y += height;
        }
        boxes.emplace_back(x, y, w, height);
        x += w + LegendGap;
    }
    return boxes;
}

} // namespace

QString surfacePathText(const std::string& path)
{
    QString shown = shownPath(path);
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    return shown;
}

SurfaceMap::SurfaceMap(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    updateTexts();
}

QString SurfaceMap::say(const core::Text& text) const
{
    return said(text, m_language);
}

void SurfaceMap::setLanguage(core::Language language, char decimalSeparator)
{
    m_language = core::spoken(language);
    m_separator = decimalSeparator;
    updateTexts();
}

void SurfaceMap::clear()
{
    m_mediumBytes = 0;
    m_blockBytes = 0;
    m_cellBytes = 0;
    m_cells.clear();
    m_readable.clear();
    m_buckets = {};
    m_areas.clear();
    updateTexts();
}

void SurfaceMap::setMedium(std::uint64_t mediumBytes, std::uint32_t blockBytes,
                           const std::vector<core::MediumRange>& readable)
{
    clear();
    m_mediumBytes = mediumBytes;
    m_blockBytes = std::max<std::uint32_t>(blockBytes, 1);
    m_readable = readable;
    if (mediumBytes == 0)
        return;
    // A cell for each of the scan's areas.
    m_cellBytes = core::surfaceAreaBytes(mediumBytes, m_blockBytes);
    for (std::uint64_t at = 0; at < mediumBytes; at += m_cellBytes) {
        Cell cell;
        cell.offset = at;
        cell.bytes = std::min(m_cellBytes, mediumBytes - at);
        cell.readable = std::any_of(readable.begin(), readable.end(), [&](const core::MediumRange& range) {
            return range.offset < cell.offset + cell.bytes && cell.offset < range.end();
        });
        m_cells.push_back(cell);
    }
    updateTexts();
}

void SurfaceMap::setArea(std::size_t index, const core::SurfaceArea& area)
{
    if (index >= m_cells.size())
        return;
    Cell& cell = m_cells[index];
    cell.reads = area.reads;
    if (area.reads > 0)
        cell.slowestNs = area.slowestNs;
    cell.unreadable = cell.unreadable || area.failed;
    cell.earlier = cell.earlier && area.reads == 0;
}

void SurfaceMap::setResult(const core::SurfaceResult& result, const core::FilesAtRisk* risk)
{
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        Cell& cell = m_cells[i];
        const core::SurfaceArea area =
            i < result.areas.size() && result.areaBytes == m_cellBytes ? result.areas[i] : core::SurfaceArea{};
        cell.reads = area.reads;
        cell.slowestNs.reset();
        if (area.reads > 0)
            cell.slowestNs = area.slowestNs;
        cell.unreadable = false;
        cell.earlier = false;
    }
    setEarlier(result);
    // Red only where a block stays unreadable.
    for (const core::MediumRange& bad : result.unreadable) {
        if (m_cellBytes == 0 || bad.bytes == 0)
            continue;
        const auto last = static_cast<std::size_t>((bad.end() - 1) / m_cellBytes);
        for (auto i = static_cast<std::size_t>(bad.offset / m_cellBytes); i <= last && i < m_cells.size(); ++i)
            m_cells[i].unreadable = true;
    }
    m_buckets = result.buckets;
    m_areas.clear();
    if (risk)
        setFiles(*risk);
    updateTexts();
}

void SurfaceMap::setEarlier(const core::SurfaceResult& result)
{
    if (result.map.size() != m_mediumBytes)
        return;
    for (Cell& cell : m_cells) {
        if (cell.reads > 0)
            continue;
        // Done when none of the places the scan reads in the cell waits to be read.
        bool done = false, waiting = false;
        for (const core::MediumRange& range : m_readable) {
            const std::uint64_t from = std::max(range.offset, cell.offset);
            const std::uint64_t to = std::min(range.end(), cell.offset + cell.bytes);
            if (from >= to)
                continue;
            for (const core::MapBlock& block : result.map.blocks(from, to - from)) {
                if (block.status == core::BlockStatus::nonTried)
                    waiting = true;
                else if (block.status == core::BlockStatus::finished)
                    done = true;
                else
                    cell.unreadable = true;
            }
        }
        cell.earlier = done && !waiting;
    }
    updateTexts();
}

void SurfaceMap::setFiles(const core::FilesAtRisk& risk)
{
    m_areas = risk.unreadable;
    m_areas.insert(m_areas.end(), risk.slow.begin(), risk.slow.end());
}

void SurfaceMap::refresh()
{
    updateTexts();
    update();
}

std::optional<core::SurfaceBucket> SurfaceMap::bucketOf(const Cell& cell)
{
    if (cell.unreadable)
        return core::SurfaceBucket::unreadable;
    if (cell.slowestNs)
        return core::bucketOf(*cell.slowestNs);
    return std::nullopt;
}

QColor SurfaceMap::colourOf(std::optional<core::SurfaceBucket> bucket)
{
    if (!bucket)
        return QColor(0xc4, 0xc4, 0xc4);
    // Green for the quick reads through orange for the slowest, red for none.
    static const QColor colours[core::SurfaceBucketCount] = {
        QColor(0x2e, 0x9d, 0x3a), QColor(0x7c, 0xbb, 0x36), QColor(0xc2, 0xc8, 0x30), QColor(0xf0, 0xb8, 0x2c),
        QColor(0xf0, 0x8c, 0x1e), QColor(0xe0, 0x64, 0x0c), QColor(0xd0, 0x1c, 0x1c)};
    return colours[static_cast<std::size_t>(*bucket)];
}

QColor SurfaceMap::colourOf(const Cell& cell)
{
    const std::optional<core::SurfaceBucket> bucket = bucketOf(cell);
    if (!bucket && cell.earlier)
        return EarlierColour;
    return colourOf(bucket);
}

void SurfaceMap::updateTexts()
{
    m_legend.clear();
    for (std::size_t i = 0; i < core::SurfaceBucketCount; ++i) {
        const auto bucket = static_cast<core::SurfaceBucket>(i);
        m_legend << fromBytes(
            core::say(core::texts::SurfaceLegendCount, m_language,
                      {core::surfaceBucketLabel(bucket, m_language),
                       std::to_string(m_buckets[i].reads) + " " +
                           std::string(core::say(bucket == core::SurfaceBucket::unreadable ? core::texts::SurfaceBlocks
                                                                                           : core::texts::SurfaceReads,
                                                 m_language))}));
    }
    const auto waiting = std::count_if(m_cells.begin(), m_cells.end(), [](const Cell& cell) {
        return cell.readable && !bucketOf(cell) && !cell.earlier;
    });
    m_legend << fromBytes(core::say(core::texts::SurfaceLegendCount, m_language,
                                    {core::say(core::texts::SurfaceNotReadYet, m_language), std::to_string(waiting)}));
    const auto earlier =
        std::count_if(m_cells.begin(), m_cells.end(), [](const Cell& cell) { return !bucketOf(cell) && cell.earlier; });
    if (earlier > 0)
        m_legend << fromBytes(
            core::say(core::texts::SurfaceLegendCount, m_language,
                      {core::say(core::texts::SurfaceReadBefore, m_language), std::to_string(earlier)}));
    setAccessibleName(say(core::texts::SurfaceMapName));
    QString description;
    if (!m_cells.empty())
        description =
            fromBytes(core::say(core::texts::SurfaceMapCells, m_language,
                                {std::to_string(m_cells.size()), core::surfaceSizeText(m_cellBytes, m_separator)})) +
            " ";
    setAccessibleDescription(description + m_legend.join("; "));
}

int SurfaceMap::legendHeight(int width) const
{
    const std::vector<QRect> boxes = flow(m_legend, fontMetrics(), width);
    return boxes.empty() ? 0 : boxes.back().bottom() + 1;
}

SurfaceMap::Layout SurfaceMap::layoutFor(const QSize& size) const
{
    Layout layout;
    const int legend = legendHeight(size.width());
    const int gridHeight = std::max(0, size.height() - legend - 8);
    const int count = static_cast<int>(m_cells.size());
    layout.side = 3;
    for (int side = 40; side > 3; --side) {
        const int columns = std::max(1, size.width() / side);
        const int rows = count == 0 ? 0 : (count + columns - 1) / columns;
        if (rows * side <= gridHeight) {
            layout.side = side;
            break;
        }
    }
    layout.columns = std::max(1, size.width() / layout.side);
    const int rows = count == 0 ? 0 : (count + layout.columns - 1) / layout.columns;
    layout.legendTop = std::min(rows * layout.side, gridHeight) + 8;
    return layout;
}

int SurfaceMap::cellAt(const QPoint& point) const
{
    const Layout layout = layoutFor(size());
    if (point.x() < 0 || point.y() < 0 || point.x() >= layout.columns * layout.side)
        return -1;
    const int index = point.y() / layout.side * layout.columns + point.x() / layout.side;
    return index < static_cast<int>(m_cells.size()) && point.y() < layout.legendTop - 8 ? index : -1;
}

QString SurfaceMap::cellText(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_cells.size()))
        return {};
    const Cell& cell = m_cells[static_cast<std::size_t>(index)];
    QStringList lines;
    lines << fromBytes(core::surfaceAreaText({cell.offset, cell.bytes}, m_mediumBytes, m_language, m_separator));
    const std::optional<core::SurfaceBucket> bucket = bucketOf(cell);
    if (cell.unreadable) {
        lines << fromBytes(core::surfaceBucketLabel(core::SurfaceBucket::unreadable, m_language));
    } else if (cell.earlier && !bucket) {
        lines << say(core::texts::SurfaceReadBefore);
    } else if (bucket) {
        QString ms = QString::number(static_cast<double>(*cell.slowestNs) / 1e6, 'f', 1);
        ms.replace('.', QChar::fromLatin1(m_separator));
        lines << fromBytes(core::say(core::texts::SurfaceSlowestRead, m_language,
                                     {ms.toStdString(), core::surfaceBucketLabel(*bucket, m_language)}));
    } else {
        lines << say(cell.readable ? core::texts::SurfaceNotReadYet : core::texts::SurfaceNotRead);
    }
    // The files at risk whose bad bytes lie in the cell, each named once.
    QStringList files;
    std::set<std::string> named;
    bool structures = false;
    for (const core::AreaFiles& area : m_areas) {
        if (area.area.end() <= cell.offset || area.area.offset >= cell.offset + cell.bytes)
            continue;
        for (const core::FileShare& file : area.files)
            if (named.insert(file.path).second)
                files << "  " + surfacePathText(file.path);
        structures = structures || area.structureBytes > 0;
    }
    if (structures)
        files << "  " + say(core::texts::SurfaceStructures);
    if (!files.isEmpty())
        lines << say(core::texts::SurfaceFilesAtRisk) << files;
    return lines.join('\n');
}

void SurfaceMap::paintMap(QPainter& painter, const QSize& size) const
{
    const Layout layout = layoutFor(size);
    const int gap = layout.side > 6 ? 1 : 0;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const int index = static_cast<int>(i);
        const QRect box(index % layout.columns * layout.side, index / layout.columns * layout.side, layout.side - gap,
                        layout.side - gap);
        if (box.top() >= layout.legendTop - 8)
            break;
        if (m_cells[i].readable)
            painter.fillRect(box, colourOf(m_cells[i]));
        else
            painter.fillRect(box, QColor(0xec, 0xec, 0xec));
    }
    const QFontMetrics metrics(painter.font());
    const std::vector<QRect> boxes = flow(m_legend, metrics, size.width());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QRect box = boxes[i].translated(0, layout.legendTop);
        // The buckets, then the cells not read yet, then those done before.
        const QColor colour = i < core::SurfaceBucketCount
                                  ? colourOf(std::optional(static_cast<core::SurfaceBucket>(i)))
                                  : (i == core::SurfaceBucketCount ? colourOf(std::nullopt) : EarlierColour);
        painter.fillRect(QRect(box.left(), box.center().y() - Swatch / 2, Swatch, Swatch), colour);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(box.adjusted(Swatch + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         m_legend[static_cast<int>(i)]);
    }
}

void SurfaceMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintMap(painter, size());
}

bool SurfaceMap::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = cellText(cellAt(help->pos()));
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // A file's name shows as it is.
        QToolTip::showText(help->globalPos(), plainToolTip(text), this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace kalderyn::ui
