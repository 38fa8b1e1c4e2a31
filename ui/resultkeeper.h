// Keeping finished results: whether they are kept (the "keep results" choice, remembered in
// the settings file) and the writing of them into the results store. The program makes one
// and hands it to every window that makes results; each window keeps its own results and
// says in its own line when one could not be kept.
#pragma once

#include "core/catalogue.h"
#include "core/stored.h"

#include <QObject>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QWidget;

namespace kalderyn::platform {
class IniFile;
}

namespace kalderyn::ui {

class ResultKeeper : public QObject {
    Q_OBJECT
public:
    // Writes one result into the store (platform::keepFinishedTest in the program, a fake in
    // the tests); called on a thread of its own.
    using Keep = std::function<core::KeepOutcome(core::StoredResult&, const std::vector<std::string>& places)>;
    // What comes back of a call to keep(), on the thread of its context.
    using Done = std::function<void(const core::KeepOutcome&)>;

    ResultKeeper(platform::IniFile& settings, Keep keep, QObject* parent = nullptr);
    ~ResultKeeper() override;

    // Whether finished results are kept: on unless turned off.
    bool keeping() const { return m_keeping; }
    // Turns keeping on or off and remembers it; throws platform::IniWriteError when the
    // settings file cannot be written, the choice holding for this run all the same.
    void setKeeping(bool on);

    // Writes results, stamped with the window program's name and version, in order, off
    // the caller's thread, one writer at a time; then, unless context is gone, calls done
    // on context's thread with the first problem and the first store moved aside. False,
    // and nothing written, while keeping is off.
    bool keep(std::vector<core::StoredResult> results, std::vector<std::string> places, QObject* context, Done done);
    // Waits for the results being written; true when none is left.
    bool waitForKeeping(std::chrono::milliseconds timeout);

signals:
    void keepingChanged(bool on);
    // At least one result was written into the store: a list of them is out of date.
    void kept();

private:
    platform::IniFile& m_settings;
    Keep m_keep;
    bool m_keeping = true;
    QThreadPool m_pool;
};

// Whether finished results are kept as the settings file says: on unless turned off; and
// the choice written there (throws platform::IniWriteError when it cannot be).
bool keepingSaved(platform::IniFile& settings);
void saveKeeping(platform::IniFile& settings, bool on);

// The line that says a result was not kept: "Résultat non conservé" / "Result not kept",
// the reason in its tool tip and accessible description; StoreProblem::None hides and
// clears it.
void showNotKeptLine(QLabel& line, core::StoreProblem problem, core::Language language);

// The message that says where a damaged or foreign results store was moved, over parent.
void showMovedAside(QWidget* parent, const core::KeepOutcome& outcome, core::Language language);

} // namespace kalderyn::ui
