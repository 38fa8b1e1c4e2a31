/*
 * Shows the kept results as a two-level tree beside a plot of the selected ones, and lets the user
 * delete or export them. The window hands each call into the store to a pool of one thread; the
 * answer returns as a queued call on the application object, which checks a guarded pointer before
 * touching a widget. A load fills the model, restores the selection and so starts the reading of
 * the curves. A file watcher, a settling timer and a signature of the store's files decide when to
 * load again. Results are remembered across loads by id, since indexes and pointers do not outlive
 * one.
 */
#include "historywindow.h"

#include "accessibility.h"
#include "curveplot.h"
#include "shown.h"

#include "core/caveats.h"
#include "core/commun.h"
#include "core/curve.h"
#include "core/results.h"
#include "core/surfacereport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <map>
#include <optional>

namespace kalderyn::ui {

namespace {

// One colour per result on the plot, told apart on screen and in grey print.
QColor colourOf(std::size_t index)
{
    static const QColor colours[] = {
        QColor(0x1f, 0x5f, 0xbf), QColor(0xd6, 0x5f, 0x00), QColor(0x2a, 0x9d, 0x3f), QColor(0xc0, 0x1c, 0x28),
        QColor(0x7b, 0x3f, 0xb0), QColor(0x00, 0x8b, 0x8b), QColor(0x8c, 0x56, 0x3b), QColor(0xd0, 0x3f, 0xa0),
        QColor(0x55, 0x55, 0x55), QColor(0x9a, 0x9a, 0x00),
    };
    // The index wraps after the ten colours: an eleventh result, index 10, takes the first colour
    // again, so beyond ten only the legend's label tells two curves apart.
    return colours[index % std::size(colours)];
}

// A text read from the store, which anyone may have written: shown plain, its controls marked.
QString storedText(const std::string& text)
{
    return shownText(fromBytes(text));
}

QString shownDate(const std::string& utc)
{
    return storedText(core::shownDate(utc));
}

QString shownFactor(const std::string& factor, char separator)
{
    return fromBytes(core::shownFactor(factor, separator));
}

} // namespace

// The results grouped by medium: a row per volume (most recent first) with the drive
// that read it, under it its results newest first: a disc's scans with its file tests. Built once per load; rows are
// made as the view asks.
class HistoryModel : public QAbstractItemModel {
public:
    explicit HistoryModel(QObject* parent) : QAbstractItemModel(parent) {}

    // Groups take the order in which their medium first appears, so the list must arrive newest
    // first for the groups and their rows to be newest first too. Results of media A, B, A give
    // group A with rows 0 and 2, then group B with row 1.
    void setResults(std::vector<core::StoredResult> results)
    {
        beginResetModel();
        m_results = std::move(results);
        m_groups.clear();
        std::map<std::string, std::size_t> byMedium;
        for (std::size_t i = 0; i < m_results.size(); ++i) {
            const core::StoredResult& result = m_results[i];
            // The group's number is the count of groups before it is added. When the key is
            // already known, emplace changes nothing and hands back the number stored earlier.
            const auto [it, added] = byMedium.emplace(result.mediumKey(), m_groups.size());
            if (added)
                m_groups.push_back({shownPath(result.mediumName()), {}, {}});
            Group& group = m_groups[it->second];
            group.rows.push_back(i);
            // The drive that read the medium, from its newest result that names one.
            if (group.drive.isEmpty() && !result.drive.empty() && result.drive != result.mediumName())
                group.drive = shownPath(result.drive);
        }
        endResetModel();
    }
    // Both values are stored before the signals go out, because the view answers them by asking
    // data() for its texts again.
    void setLanguage(core::Language language, char separator)
    {
        m_language = language;
        m_separator = separator;
        // Every text shown changes; the rows and the selection stay.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
        emit headerDataChanged(Qt::Horizontal, 0, Columns - 1);
    }
    // Null for an invalid index and for a medium's row. The pointer looks into m_results, so it
    // lasts only until the next setResults(): keep the id, not the pointer, across a load.
    const core::StoredResult* resultAt(const QModelIndex& index) const
    {
        if (!index.isValid() || index.internalId() == GroupId)
            return nullptr;
        return &m_results[m_groups[index.internalId()].rows[static_cast<std::size_t>(index.row())]];
    }
    // The index of a result's row, invalid when it is not listed.
    QModelIndex indexOf(std::int64_t id) const
    {
        // A plain search through the groups, as an id says nothing of its place. The index is in
        // column 0 and carries its group's number, just as index() would have made it.
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            for (std::size_t r = 0; r < m_groups[g].rows.size(); ++r)
                if (m_results[m_groups[g].rows[r]].id == id)
                    return createIndex(static_cast<int>(r), 0, static_cast<quintptr>(g));
        return {};
    }
    std::size_t resultCount() const { return m_results.size(); }

    static constexpr int Columns = 4;

    int columnCount(const QModelIndex&) const override { return Columns; }
    // The invisible root has the media as its rows, a medium has its results, and a result has
    // none, which is what ends the tree at two levels.
    int rowCount(const QModelIndex& parent) const override
    {
        if (!parent.isValid())
            return static_cast<int>(m_groups.size());
        if (parent.internalId() == GroupId)
            return static_cast<int>(m_groups[static_cast<std::size_t>(parent.row())].rows.size());
        return 0;
    }
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (row < 0 || column < 0 || column >= Columns)
            return {};
        // A medium's row carries GroupId and is known by its row alone; a result's row carries the
        // number of its group. The other methods tell the two levels apart by that id.
        if (!parent.isValid())
            return static_cast<std::size_t>(row) < m_groups.size() ? createIndex(row, column, GroupId) : QModelIndex();
        if (parent.internalId() != GroupId)
            return {};
        const auto group = static_cast<std::size_t>(parent.row());
        if (static_cast<std::size_t>(row) >= m_groups[group].rows.size())
            return {};
        return createIndex(row, column, static_cast<quintptr>(group));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid() || child.internalId() == GroupId)
            return {};
        // The id of a result's index is the row of its medium: a result with id 2 has the third
        // medium as its parent. The parent is given in column 0, the column under which the
        // children hang.
        return createIndex(static_cast<int>(child.internalId()), 0, GroupId);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole &&
                                 role != Qt::TextAlignmentRole))
            return {};
        if (index.internalId() == GroupId) {
            // A medium's text is in column 0 only, since the window makes that column span the
            // row. The count in brackets is of the results listed under it.
            if (role == Qt::TextAlignmentRole || index.column() != 0)
                return {};
            const Group& group = m_groups[static_cast<std::size_t>(index.row())];
            QString medium =
                group.medium.isEmpty() ? said(core::texts::HistoryUnknownVolume, m_language) : group.medium;
            if (!group.drive.isEmpty())
                medium += QString::fromUtf8(" \u2014 ") + group.drive;
            return QStringLiteral("%1 (%2)").arg(medium).arg(group.rows.size());
        }
        // Never null here: the index is valid and the medium's rows have returned above.
        const core::StoredResult& result = *resultAt(index);
        if (role == Qt::ToolTipRole) {
            // What makes the figure not the drive's first, the most serious caveat ahead (a
            // medium served from memory above all), then the result whole, as --show gives
            // it: a drive scan's or an access test's figures too.
            QStringList lines;
            if (!result.caveats.empty()) {
                // The loop below leaves this caveat out by comparing addresses, so it counts on a
                // reference into the same vector. With a copy, the most serious caveat would be
                // said twice.
                const core::Caveat& first = core::mostSerious(result.caveats);
                lines << storedText(core::caveatSentence(first, m_language, m_separator));
                for (const core::Caveat& caveat : result.caveats)
                    if (&caveat != &first)
                        lines << storedText(core::caveatSentence(caveat, m_language, m_separator));
            }
            // Two passes over the same result: the rows obtained without the figures flag come
            // first, then those obtained with it.
            for (const bool figures : {false, true})
                for (const core::ResultRow& row : core::storedResultRows(result, figures, m_language, m_separator))
                    lines << storedText(core::reportRowLine(row, m_language));
            return plainToolTip(lines.join('\n'));
        }
        // The speed and the X are set to the right so that their digits line up; the date and the
        // kind keep the view's default.
        if (role == Qt::TextAlignmentRole)
            return index.column() >= 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        switch (index.column()) {
        case 0:
            return shownDate(result.takenUtc);
        case 1:
            return fromBytes(core::kindText(result.kind, m_language));
        case 2:
            // An access test's figure is its average access time, in ms; it has no X.
            if (result.access)
                return fromBytes(core::accessFigureText(*result.access, m_separator));
            // A surface scan's verdict beside its figure, the rate of its reads.
            if (result.surface)
                return fromBytes(core::speedText(result.speed) + " \xe2\x80\x94 " +
                                 core::surfaceVerdictName(result.surface->verdict, m_language));
            return fromBytes(core::speedText(result.speed));
        case 3:
            return result.access ? QString() : "X " + shownFactor(result.factor, m_separator);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0:
            return said(core::texts::HistoryDate, m_language);
        case 1:
            return said(core::texts::HistoryKind, m_language);
        case 2:
            return said(core::texts::HistorySpeed, m_language);
        case 3:
            return QStringLiteral("X");
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // A medium's row can be opened and closed but not selected, so deleting and exporting act
        // on results picked one by one and not on a whole medium by a click on its name.
        return index.internalId() == GroupId ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

private:
    // All bits set: no group's number can reach it, so one id field serves both levels.
    static constexpr quintptr GroupId = ~quintptr(0);
    struct Group {
        QString medium;
        // Positions in m_results, not copies. The two vectors must therefore be replaced together,
        // as setResults() does between the reset signals.
        std::vector<std::size_t> rows;
        QString drive; // the drive that read it, where a result names one
    };
    std::vector<core::StoredResult> m_results;
    std::vector<Group> m_groups;
    core::Language m_language = core::French;
    char m_separator = '.';
};

HistoryWindow::HistoryWindow(char decimalSeparator, HistoryStore store, QWidget* parent)
    : QWidget(parent, Qt::Window), m_separator(decimalSeparator), m_store(std::move(store))
{
    setObjectName("HistoryWindow");
    // One thread makes the store's calls run one after another, in the order they were started: a
    // read, a deletion and an export asked from this window never overlap.
    m_work.setMaxThreadCount(1);
    resize(980, 480);

    m_model = new HistoryModel(this);
    List = new QTreeView(this);
    List->setObjectName("List");
    List->setModel(m_model);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setUniformRowHeights(true); // rows of one height: a long list costs nothing to lay out
    List->setAllColumnsShowFocus(true);
    // Fixed widths: measuring the texts of ten thousand rows would cost the opening.
    // Nothing stretches: the X stays beside the speed at any width.
    List->header()->setStretchLastSection(false);
    const QFontMetrics metrics = List->fontMetrics();
    // The date sits one level down, so two indentations come before it: one for the medium's level
    // and one for its own. The sample text is only measured, never shown.
    List->setColumnWidth(0, metrics.horizontalAdvance(QStringLiteral("2026-12-15 00:00:00")) + 2 * List->indentation() +
                                16);
    List->setColumnWidth(1, metrics.horizontalAdvance(QString::fromUtf8("Lecture du lecteur")) + 12);
    // Room for a surface scan's verdict beside its figure.
    List->setColumnWidth(2, metrics.horizontalAdvance(QString::fromUtf8("0000000 Ko / s \xe2\x80\x94 endommagé")) + 12);
    List->setColumnWidth(3, metrics.horizontalAdvance(QStringLiteral("X 00000,00")) + 12);
    // Never so narrow that the speed and its X are out of sight.
    List->setMinimumWidth(List->header()->length() + 2 * List->frameWidth() + 4);

    Plot = new CurvePlot(this);
    Plot->setObjectName("Plot");
    Plot->setMinimumSize(300, 200);

    Status = new QLabel(this);
    Status->setObjectName("Status");
    // The status line repeats texts from the store and file names; as plain text, a tag in one of
    // them is shown as typed and not rendered.
    Status->setTextFormat(Qt::PlainText);
    Status->setWordWrap(true);

    DeleteButton = new QPushButton(this);
    DeleteButton->setObjectName("DeleteButton");
    ExportButton = new QPushButton(this);
    ExportButton->setObjectName("ExportButton");
    DeleteButton->setEnabled(false);
    ExportButton->setEnabled(false);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(List);
    splitter->addWidget(Plot);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({520, 440});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Status, 1);
    buttons->addWidget(DeleteButton);
    buttons->addWidget(ExportButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    // Each notice from the watcher starts the timer again, so it fires 400 ms after the last of a
    // burst: notices at 0, 100 and 300 ms lead to one look, at 700 ms.
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(400);
    connect(m_settle, &QTimer::timeout, this, [this] {
        watchStore(); // a file made or replaced is watched anew
        // The folder's notice also comes for other files made or removed there. Comparing the
        // signature keeps those from causing a load.
        if (storeSignature() != m_signature)
            storeChanged();
    });
    // Without a file to watch there is no watcher: m_watcher stays null and watchStore() does
    // nothing.
    if (!m_store.watchedFile.isEmpty()) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
    }

    // The selection model is made by setModel(), so this connection has to come after it. A later
    // setModel() would bring a new selection model and leave this connection on the old one.
    connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
    connect(DeleteButton, &QPushButton::clicked, this, &HistoryWindow::DeleteButtonClick);
    connect(ExportButton, &QPushButton::clicked, this, &HistoryWindow::ExportButtonClick);
    // Comes after every widget and the model are made, as it writes texts into all of them.
    setLanguage(core::French);
    SetUpWindowKeys(*this); // Tab leaves the lists, Escape closes
}

HistoryWindow::~HistoryWindow()
{
    // The answers of work still under way go nowhere: they hold a guarded pointer.
    m_work.clear();
    // clear() drops the work not yet begun; this waits for the call already running, so closing
    // may last as long as one call into the store. An answer it has queued is delivered later and
    // finds its guarded pointer null.
    m_work.waitForDone();
}

void HistoryWindow::setLanguage(core::Language language)
{
    m_language = core::spoken(language);
    m_model->setLanguage(m_language, m_separator);
    Plot->setMediumAxes(m_language, m_separator);
    updateTexts();
}

// Writes the status line anew from the present state, replacing whatever message stood there. A
// caller with a message of its own has to set it after this call. Before the first load has begun
// the line is left as it is.
void HistoryWindow::updateTexts()
{
    namespace texts = core::texts;
    setWindowTitle(said(texts::HistoryTitle, m_language));
    setAccessibleName(windowTitle());
    DeleteButton->setText(said(texts::HistoryDelete, m_language));
    ExportButton->setText(said(texts::HistoryExport, m_language));
    Plot->setEmptyText(said(texts::HistoryPlotEmpty, m_language));
    List->setAccessibleName(said(texts::HistoryListName, m_language));
    Plot->setAccessibleName(said(texts::HistoryPlotName, m_language));
    if (m_loading) {
        setStatus(said(texts::ResultsReading, m_language));
    } else if (m_loadedOnce) {
        // What opening found (a file moved aside, by its name) beside the count.
        QString status = fromBytes(core::sayCount(texts::ResultsKept, m_model->resultCount(), m_language));
        for (const std::string& line : core::storeNoticeTexts(m_notice, m_language))
            status += ' ' + storedText(line);
        setStatus(status);
    }
    // The legend's labels follow the language.
    if (!m_shown.empty())
        showCurves(m_shown, m_generation);
}

// An exception that is not a StoreFailure counts as the problem Other. A store of a newer kind
// gets its own sentence, the same for reading and writing. Callers rebuild a StoreFailure from the
// problem alone, since only that is carried over from the worker thread.
QString HistoryWindow::failureText(const std::exception& e, bool writing) const
{
    const auto* failure = dynamic_cast<const core::StoreFailure*>(&e);
    const core::StoreProblem problem = failure ? failure->problem() : core::StoreProblem::Other;
    if (problem == core::StoreProblem::Newer)
        return fromBytes(core::newerStoreText(m_language));
    return fromBytes(core::say(writing ? core::texts::StoreUnchanged : core::texts::StoreUnreadable, m_language,
                               {core::storeFailureText(problem, writing, m_language)}));
}

void HistoryWindow::setStatus(const QString& text)
{
    Status->setText(text);
    Status->setAccessibleName(text);
}

// Only the first showing loads the list from here. Later ones renew the watch, and a change made
// in the meantime is found by the signature when the window is activated.
void HistoryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchStore();
    if (!m_loadedOnce && !m_loading)
        reload();
}

bool HistoryWindow::event(QEvent* event)
{
    // Coming back to the window looks at the store again: a change the watch missed shows.
    if (event->type() == QEvent::WindowActivate && m_loadedOnce && storeSignature() != m_signature)
        storeChanged();
    return QWidget::event(event);
}

// May be called as often as wished: only paths that exist and are not yet watched are added. It
// has to be called again after a change, because the watcher lets go of a file that is removed or
// replaced.
void HistoryWindow::watchStore()
{
    if (!m_watcher)
        return;
    // The folder tells of the file made, replaced or moved aside; the files of their writing.
    const QString file = m_store.watchedFile;
    QStringList paths{QFileInfo(file).absolutePath(), file, file + "-wal"};
    QStringList missing;
    for (const QString& path : paths)
        if (QFileInfo::exists(path) && !m_watcher->files().contains(path) && !m_watcher->directories().contains(path))
            missing << path;
    if (!missing.isEmpty())
        m_watcher->addPaths(missing);
}

// Size, modification time and change time of the file and of its log, as one text to compare. A
// file of 4096 bytes with both times at 1000 and no log gives "4096 1000 1000;-;". The dash stands
// for an absent file, so a log that appears or goes changes the text. With no watched file it is
// always empty and so never differs.
QString HistoryWindow::storeSignature() const
{
    if (m_store.watchedFile.isEmpty())
        return {};
    QString signature;
    for (const QString& path : {m_store.watchedFile, m_store.watchedFile + "-wal"}) {
        const QFileInfo info(path);
        if (info.exists())
            signature += QStringLiteral("%1 %2 %3;")
                             .arg(info.size())
                             .arg(info.lastModified().toMSecsSinceEpoch())
                             .arg(info.metadataChangeTime().toMSecsSinceEpoch());
        else
            signature += QStringLiteral("-;");
    }
    return signature;
}

void HistoryWindow::storeChanged()
{
    // A hidden window is read again when it is shown.
    if (!isVisible() || !m_loadedOnce)
        return;
    // A second reading is not started beside the first. However many changes arrive meanwhile, the
    // flag leads to one more load once the present one is listed.
    if (m_loading) {
        m_readAgain = true;
        return;
    }
    reload();
}

// Returns at once; the list changes when the answer comes back. Until then the old rows stay and
// can still be selected.
void HistoryWindow::reload()
{
    if (!m_store.list)
        return;
    m_loading = true;
    m_readAgain = false;
    // Taken before the reading, not after: a change made while the store is being read then
    // differs from this signature and is noticed. Taken afterwards, it would pass for already
    // read.
    m_signature = storeSignature();
    updateTexts();
    QPointer<HistoryWindow> self(this);
    // The worker gets a copy of the function and not the window, whose members belong to the
    // user-interface thread. The guarded pointer only travels through and is looked at in the
    // answer.
    m_work.start([list = m_store.list, self] {
        ui::HistoryList listed;
        std::optional<core::StoreProblem> failed;
        try {
            listed = list();
        } catch (const core::StoreFailure& e) {
            failed = e.problem();
        } catch (const std::exception&) {
            failed = core::StoreProblem::Other;
        }
        // The application object is the receiver because it outlives the window: the answer runs
        // on its thread even when the window has been closed, and then stops at the null pointer.
        QMetaObject::invokeMethod(
            qApp,
            [self, listed = std::move(listed), failed]() mutable {
                if (!self)
                    return;
                self->m_loading = false;
                self->m_loadedOnce = true;
                self->m_notice = std::move(listed.notice);
                // The results still listed stay selected, where the list was scrolled to.
                const std::vector<std::int64_t> selected = self->selectedIds();
                // Only the id is kept from this pointer, which setResults() makes stale.
                const core::StoredResult* current = self->m_model->resultAt(self->List->currentIndex());
                std::vector<std::int64_t> currentId; // none or one
                if (current)
                    currentId.push_back(current->id);
                const int scrolled = self->List->verticalScrollBar()->value();
                self->m_model->setResults(std::move(listed.results));
                // A place's row spans the columns: its name is seen whole.
                for (int row = 0; row < self->m_model->rowCount(QModelIndex()); ++row)
                    self->List->setFirstColumnSpanned(row, QModelIndex(), true);
                // The reset closes the whole tree. It is opened again before the selection and the
                // scroll position are put back, since a closed list would be too short to scroll
                // to the old place.
                self->List->expandAll();
                self->selectIds(selected);
                // The current row is where the keyboard stands. NoUpdate moves it without touching
                // the selection just restored.
                for (const std::int64_t id : currentId)
                    if (const QModelIndex index = self->m_model->indexOf(id); index.isValid())
                        self->List->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                // If the list has become shorter, the scroll bar holds the value to its new end.
                self->List->verticalScrollBar()->setValue(scrolled);
                // Results gone went with their rows: so do their curves.
                self->selectionChanged();
                self->updateTexts();
                // After a failure the list is empty, as nothing was read. The reason is written
                // after updateTexts(), which would otherwise cover it with a count of results.
                if (failed)
                    self->setStatus(self->failureText(core::StoreFailure(*failed, {}), false));
                emit self->loaded();
                if (self->m_readAgain)
                    self->reload();
            },
            Qt::QueuedConnection);
    });
}

std::vector<std::int64_t> HistoryWindow::selectedIds() const
{
    std::vector<std::int64_t> ids;
    // selectedRows() gives one index per row, in column 0, and only for rows selected across all
    // their columns.
    for (const QModelIndex& index : List->selectionModel()->selectedRows())
        if (const core::StoredResult* result = m_model->resultAt(index))
            ids.push_back(result->id);
    return ids;
}

// Replaces the selection. Ids no longer listed are passed over, so an empty list or one of unknown
// ids clears it. Each row is selected from its first to its last column, without which
// selectedIds() would not find it.
void HistoryWindow::selectIds(const std::vector<std::int64_t>& ids)
{
    QItemSelection selection;
    for (const std::int64_t id : ids) {
        const QModelIndex index = m_model->indexOf(id);
        if (index.isValid())
            selection.select(index, index.siblingAtColumn(HistoryModel::Columns - 1));
    }
    List->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void HistoryWindow::selectionChanged()
{
    const std::vector<std::int64_t> ids = selectedIds();
    DeleteButton->setEnabled(!ids.empty());
    ExportButton->setEnabled(!ids.empty());
    // Raised before the test for an empty selection, so that clearing it also discards curves on
    // their way. With a reading begun as number 5 and the selection then cleared, the number is 6
    // and answer 5 is dropped.
    const unsigned generation = ++m_generation;
    if (ids.empty() || !m_store.get) {
        m_shown.clear();
        Plot->setCurves({});
        Plot->setAccessibleDescription({});
        return;
    }
    // The curves are read off this thread; an answer for an older selection is dropped.
    QPointer<HistoryWindow> self(this);
    m_work.start([get = m_store.get, ids, self, generation] {
        std::vector<core::StoredResult> results;
        for (const std::int64_t id : ids) {
            try {
                // The listed results come without their curves, so each one is read in full here.
                // One that is no longer in the store gives nothing and is skipped; the others keep
                // the order of the ids.
                if (auto result = get(id))
                    results.push_back(std::move(*result));
            } catch (const std::exception&) {
                // A result that cannot be read now is left off the plot.
            }
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, results = std::move(results), generation] {
                if (self && generation == self->m_generation)
                    self->showCurves(results, generation);
            },
            Qt::QueuedConnection);
    });
}

void HistoryWindow::showCurves(const std::vector<core::StoredResult>& selected, unsigned)
{
    // Kept whole, access tests included, so that updateTexts() can draw again in another language
    // without asking the store. That call passes m_shown itself, and assigning it to itself leaves
    // it unchanged.
    m_shown = selected;
    // An access test has no curve: it takes no colour or line of the legend.
    std::vector<core::StoredResult> results;
    // Filtered before the curves are gathered, because plotted.tests, results and the colours
    // below are matched by position. Of a scan, an access test and a scan, the two scans become 0
    // and 1 and take the first two colours.
    for (const core::StoredResult& result : selected)
        if (!result.access)
            results.push_back(result);
    std::vector<std::vector<core::FileCurve>> tests;
    for (const core::StoredResult& result : results)
        tests.push_back(result.curves());
    const core::CurvePlotData plotted = core::curvePlotData(tests);
    std::vector<PlotCurve> curves;
    QStringList described;
    for (std::size_t i = 0; i < plotted.tests.size() && i < results.size(); ++i) {
        const core::StoredResult& result = results[i];
        const QString label = QStringLiteral("%1 %2, %3")
                                  .arg(shownDate(result.takenUtc), shownPath(result.place()),
                                       "X " + shownFactor(result.factor, m_separator));
        curves.push_back(PlotCurve{plotted.tests[i], colourOf(i), label, false});
        described << label;
    }
    setCurveAxisTitles(*Plot, plotted, m_language);
    Plot->setCurves(std::move(curves));
    const QString separator = said(core::texts::ListSeparator, m_language);
    QString description = described.join(separator);
    // Asked after setCurves(), when the plot holds the new curves. The description gives in words
    // what the legend shows, for those who cannot see the plot.
    const QString clipped = Plot->clippedText();
    if (!clipped.isEmpty())
        description += separator + clipped;
    Plot->setAccessibleDescription(description);
    emit curvesShown();
}

void HistoryWindow::DeleteButtonClick()
{
    // Taken before the question: events still run while the box is open, and a load may change the
    // list. What is deleted is then what the question counted.
    const std::vector<std::int64_t> ids = selectedIds();
    if (ids.empty() || !m_store.forget)
        return;
    QMessageBox ask(QMessageBox::Question, windowTitle(),
                    fromBytes(core::sayCount(core::texts::HistoryDeleteAsk, ids.size(), m_language)),
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setObjectName("DeleteQuestion");
    // No is the default, so pressing Enter by reflex deletes nothing.
    ask.setDefaultButton(QMessageBox::No);
    if (ask.exec() != QMessageBox::Yes)
        return;
    QPointer<HistoryWindow> self(this);
    m_work.start([forget = m_store.forget, ids, self] {
        std::optional<core::StoreProblem> failed;
        try {
            forget(ids);
        } catch (const core::StoreFailure& e) {
            failed = e.problem();
        } catch (const std::exception&) {
            failed = core::StoreProblem::Other;
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, failed] {
                if (!self)
                    return;
                // Loaded again whether the deletion succeeded or failed, so the list shows what
                // the store holds and not what was asked of it.
                self->reload();
                if (failed)
                    self->setStatus(self->failureText(core::StoreFailure(*failed, {}), true));
            },
            Qt::QueuedConnection);
    });
}

void HistoryWindow::ExportButtonClick()
{
    // Checked before the dialog, so that no name is asked for when there is nothing to write. A
    // cancelled dialog gives an empty path, and nothing is written.
    if (selectedIds().empty() || !m_store.get || !m_store.writeFile)
        return;
    const QString path = QFileDialog::getSaveFileName(this, said(core::texts::HistoryExportTitle, m_language),
                                                      QStringLiteral("kalderyn.csv"), QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        exportTo(path);
}

void HistoryWindow::exportTo(const QString& path)
{
    const std::vector<std::int64_t> ids = selectedIds();
    if (ids.empty() || !m_store.get || !m_store.writeFile)
        return;
    QPointer<HistoryWindow> self(this);
    // The language is copied with the rest, as the sentence is composed on the worker and must not
    // read the window's members there.
    m_work.start([store = m_store, ids, path, self, language = m_language] {
        std::vector<core::StoredResult> results;
        QString told;
        try {
            // Unlike the plot, an export does not pass over a result that fails to be read: the
            // exception leaves the loop before writeFile is reached, so no file with some results
            // missing is written. A result that is simply gone is left out, and the count told is
            // of those exported.
            for (const std::int64_t id : ids)
                if (auto result = store.get(id))
                    results.push_back(std::move(*result));
            const QByteArray name = QFile::encodeName(path);
            // writeFile reports a failure by the text it returns, not only by throwing; an empty
            // text means the file was written.
            const std::string failure = store.writeFile(name.toStdString(), core::storedResultsCsv(results));
            told = failure.empty()
                       ? fromBytes(core::say(core::forCount(core::texts::ResultsExported, results.size(), language),
                                             language, {std::to_string(results.size()), name.toStdString()}))
                       : fromBytes(core::say(core::texts::ErrorAtPath, language, {failure, name.toStdString()}));
        } catch (const std::exception&) {
            told = fromBytes(core::say(core::texts::StoreUnreadable, language,
                                       {core::storeFailureText(core::StoreProblem::Other, false, language)}));
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, told] {
                if (self)
                    self->setStatus(shownText(told));
            },
            Qt::QueuedConnection);
    });
}

} // namespace kalderyn::ui
