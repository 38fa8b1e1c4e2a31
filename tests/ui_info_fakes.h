// A browser source and a launcher that only record, for the information window's
// tests, and a helper that deals with the next modal box.
#pragma once

#include "platform/browser.h"
#include "platform/launcher.h"
#include "platform/settingsfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace kalderyn::fakes {

class FakeBrowserSource : public platform::BrowserSource {
public:
    platform::Browser lookUp() override
    {
        ++calls;
        if (fails)
            throw platform::BrowserLookupError("no Exec");
        return {command, nullptr, {}};
    }
    std::string command;
    bool fails = false;
    int calls = 0;
};

class FakeLauncher : public platform::Launcher {
public:
    struct Call {
        std::string command; // the browser's open command
        std::string address;
    };
    platform::LaunchResult launch(const platform::Browser& browser, const std::string& address) override
    {
        calls.push_back({browser.command, address});
        return {result, program};
    }
    std::vector<Call> calls;
    int result = 42;
    std::string program = "navigateur"; // what a failure names
};

// Calls look() with the next modal window other than except once it shows, then
// closes it with reject(). Gives up after timeoutMs, closing whatever is modal.
inline void whenModal(std::function<void(QWidget*)> look, QWidget* except = nullptr, int timeoutMs = 5000)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found = modal && modal != except;
        if (!found && clock->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (found)
            look(modal);
        if (modal && modal->isVisible())
            modal->close();
    });
    timer->start(10);
}

// Runs call, then the events it left pending; true when a modal window showed
// meanwhile (it is closed at once, so that the call returns). Waits for no set time:
// a modal window runs its own loop, where the watch sees it.
inline bool showsModal(const std::function<void()>& call)
{
    bool shown = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    watch.start();
    call();
    QCoreApplication::processEvents();
    watch.stop();
    return shown || QApplication::activeModalWidget() != nullptr;
}

// The settings file under a temporary home.
inline std::string settingsPathIn(const QString& home)
{
    return QFile::encodeName(home + "/config/kalderyn/qvo.ini").toStdString();
}

// Points HOME and XDG_CONFIG_HOME at home and saves French as the chosen language
// there, so that nothing of the real user's settings is read or written.
inline bool useHomeWithFrenchChosen(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    if (!QDir().mkpath(home + "/config/kalderyn"))
        return false;
    QFile ini(home + "/config/kalderyn/qvo.ini");
    return ini.open(QIODevice::WriteOnly) && ini.write("[KALDERYN]\nLANG=FR\n") > 0;
}

} // namespace kalderyn::fakes
