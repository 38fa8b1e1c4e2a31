/*
 * Writes finished results into the store on a single background thread and reports back through
 * queued calls. keep() stamps the results and queues one task per call; the task calls m_keep for
 * each result, merges the outcomes into one, then posts kept() to the keeper and done to the
 * context. The free functions below read and save the on/off choice and show what went wrong.
 */
#include "resultkeeper.h"

#include "shown.h"

#include "core/filetest.h"
#include "platform/settings.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace kalderyn::ui {

ResultKeeper::ResultKeeper(platform::IniFile& settings, Keep keep, QObject* parent)
    : QObject(parent), m_settings(settings), m_keep(std::move(keep))
{
    m_keeping = keepingSaved(m_settings);
    m_pool.setMaxThreadCount(1); // one writer at a time, in the order the results came
}

// Waits without a time limit, because a running task still posts to this object.
ResultKeeper::~ResultKeeper()
{
    m_pool.waitForDone();
}

// The new state and its signal come before the save, so listeners are up to date even when the
// save throws. The file is written even if the choice did not change.
void ResultKeeper::setKeeping(bool on)
{
    if (on != m_keeping) {
        m_keeping = on;
        emit keepingChanged(on);
    }
    saveKeeping(m_settings, on);
}

bool ResultKeeper::keep(std::vector<core::StoredResult> results, std::vector<std::string> places, QObject* context,
                        Done done)
{
    // Checked only here: turning keeping off later does not cancel results already queued.
    if (!m_keeping || !m_keep)
        return false;
    for (core::StoredResult& result : results)
        core::stampKept(result, core::Program::Window);
    // Written off the window's thread: a busy or slow disk never holds the window.
    m_pool.start([this, keep = m_keep, results = std::move(results), places = std::move(places),
                  context = QPointer<QObject>(context), done = std::move(done)]() mutable {
        core::KeepOutcome outcome;
        bool first = true;
        bool written = false;
        // A failure does not stop the loop. If the second of three results fails, all three are
        // still tried, id is the first one's, problem is the second one's, and kept() goes out
        // once because something was written.
        for (core::StoredResult& result : results) {
            const core::KeepOutcome one = keep(result, places);
            written = written || one.problem == core::StoreProblem::None;
            if (first)
                outcome.id = one.id;
            first = false;
            if (outcome.movedAside.empty()) {
                outcome.movedAside = one.movedAside;
                outcome.damaged = one.damaged;
                outcome.newer = one.newer;
            }
            if (outcome.problem == core::StoreProblem::None)
                outcome.problem = one.problem;
        }
        // Said on the keeper's thread; the destructor waits for this task, and a call still
        // queued when the keeper goes is dropped with it.
        if (written)
            QMetaObject::invokeMethod(
                this, [this] { emit kept(); }, Qt::QueuedConnection);
        // Without a done the results are written all the same, and kept() has already been posted.
        if (!context || !done)
            return;
        QMetaObject::invokeMethod(
            context.data(),
            [context, done = std::move(done), outcome] {
                if (context)
                    done(outcome);
            },
            Qt::QueuedConnection);
    });
    return true;
}

// A zero timeout merely asks whether a task is still running or queued. True covers the writing,
// not the posted kept() and done calls, which may still await their event loop.
bool ResultKeeper::waitForKeeping(std::chrono::milliseconds timeout)
{
    return m_pool.waitForDone(static_cast<int>(timeout.count()));
}

// Only an exact "0" turns keeping off; any other value read counts as on.
bool keepingSaved(platform::IniFile& settings)
{
    return settings.ReadString(platform::SettingsSection, platform::KeepResultsKey, platform::NoSetting) != "0";
}

void saveKeeping(platform::IniFile& settings, bool on)
{
    settings.WriteString(platform::SettingsSection, platform::KeepResultsKey, on ? "1" : "0");
}

void showNotKeptLine(QLabel& line, core::StoreProblem problem, core::Language language)
{
    // The tool tip and accessible texts are cleared too, so that an old reason does not stay on
    // the hidden line.
    if (problem == core::StoreProblem::None) {
        line.hide();
        line.clear();
        line.setToolTip({});
        line.setAccessibleName({});
        line.setAccessibleDescription({});
        return;
    }
    language = core::spoken(language);
    const QString shown = said(core::texts::NotKeptShort, language);
    const QString why = QString::fromStdString(core::notKeptText(problem, language));
    line.setText(shown);
    line.setToolTip(plainToolTip(why));
    line.setAccessibleName(shown);
    line.setAccessibleDescription(why);
    line.show();
}

void showMovedAside(QWidget* parent, const core::KeepOutcome& outcome, core::Language language)
{
    language = core::spoken(language);
    const std::string text = core::movedAsideText(outcome.movedAside, outcome.damaged, language, outcome.salvage);
    QMessageBox box(QMessageBox::Information, "Information",
                    shownText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))), QMessageBox::Ok,
                    parent);
    // Plain text, so that characters such as "<" in the message are not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setObjectName("StoreMovedMessage");
    // Blocks the caller until the message is dismissed, while events go on being handled.
    box.exec();
}

} // namespace kalderyn::ui
