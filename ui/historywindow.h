// The kept results: a list grouped by drive or volume (date, kind, Ko / s, X), the
// curves of the selected results on one plot, and "Supprimer" / "Exporter…" on the
// selection. The results are read off the user-interface thread.
#pragma once

#include "core/catalogue.h"
#include "core/stored.h"

#include <QThreadPool>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QTimer;
class QTreeView;

namespace kalderyn::ui {

class CurvePlot;
class HistoryModel;

// The kept results as listed, and what opening the store found (a file moved aside).
struct HistoryList {
    std::vector<core::StoredResult> results;
    core::StoreNotice notice;
};

// What the window asks of the results store; called on a worker thread. Each throws
// core::StoreFailure (its problem said in the window's language) when the store cannot
// answer.
struct HistoryStore {
    // Every kept result, newest first, without files or curves.
    std::function<HistoryList()> list;
    // One result in full.
    std::function<std::optional<core::StoredResult>(std::int64_t id)> get;
    // Forgets the results; how many there were.
    std::function<std::size_t(const std::vector<std::int64_t>& ids)> forget;
    // Writes a file the user named: empty, or the French text of the failure.
    std::function<std::string(const std::string& path, const std::string& content)> writeFile;
    // The store's file, watched while the window is shown so that results kept by another
    // program appear; empty: not watched.
    QString watchedFile;
};

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    HistoryWindow(char decimalSeparator, HistoryStore store, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    void setLanguage(core::Language language);
    // Reads the results again (off this thread); loaded() when they are in the list.
    void reload();
    bool loading() const { return m_loading; }
    // The ids of the selected results, in the list's order.
    std::vector<std::int64_t> selectedIds() const;
    // Selects the results of these ids (the tests' way to choose several).
    void selectIds(const std::vector<std::int64_t>& ids);
    // Waits for the work under way; true when none is left.
    bool waitForWork(int ms) { return m_work.waitForDone(ms); }

    QTreeView* List = nullptr;
    CurvePlot* Plot = nullptr;
    QLabel* Status = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* ExportButton = nullptr;

signals:
    void loaded();
    void curvesShown();

public slots:
    void DeleteButtonClick();
    void ExportButtonClick();
    // Writes the selected results to path as CSV, off the window's thread; the status
    // line says how it went. "Exporter…" asks for path first.
    void exportTo(const QString& path);
    // The store changed (a result kept by this program): read again while shown, the
    // selection kept.
    void storeChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void selectionChanged();
    void watchStore();
    // The store's file and its log as last read: a change by another program shows in them.
    QString storeSignature() const;
    void showCurves(const std::vector<core::StoredResult>& results, unsigned generation);
    void updateTexts();
    void setStatus(const QString& text);
    // Why the store could not answer, in the window's language.
    QString failureText(const std::exception& e, bool writing) const;

    char m_separator;
    HistoryStore m_store;
    core::Language m_language = core::French;
    HistoryModel* m_model = nullptr;
    core::StoreNotice m_notice; // of the last reading, said in the status line
    bool m_loading = false;
    bool m_loadedOnce = false;
    bool m_readAgain = false; // the store changed while it was being read
    QString m_signature;      // of the store's file when last read
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;              // a writer touches the files several times: look once it is done
    unsigned m_generation = 0;               // of the selection whose curves are awaited
    std::vector<core::StoredResult> m_shown; // the results whose curves are drawn
    QThreadPool m_work;
};

} // namespace kalderyn::ui
