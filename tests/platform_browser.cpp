// The browser's open command from real files in temporary XDG folders, and the
// launcher starting a real program.
#include "core/cmdline.h"
#include "platform/browser.h"
#include "platform/launcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <optional>

namespace {

using kalderyn::platform::BrowserLookupError;
using kalderyn::platform::XdgBrowserSource;

void writeFile(const QString& path, const QByteArray& text, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

// Every XDG folder, HOME and PATH point into a fresh temporary folder; BROWSER is
// unset. The old values come back afterwards.
class XdgLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                 "XDG_CURRENT_DESKTOP", "BROWSER", "PATH"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        for (const auto& [name, relative] : {std::pair{"HOME", "home"},
                                             {"XDG_CONFIG_HOME", "config"},
                                             {"XDG_CONFIG_DIRS", "etc"},
                                             {"XDG_DATA_HOME", "data"},
                                             {"PATH", "bin"}})
            setenv(name, path(relative).c_str(), 1);
        setenv("XDG_DATA_DIRS", (path("share1") + ':' + path("share2")).c_str(), 1);
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("BROWSER");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    std::string path(const std::string& relative) const { return m_dir.path().toStdString() + '/' + relative; }
    QString qpath(const std::string& relative) const { return QString::fromStdString(path(relative)); }

    void mimeDefault(const std::string& folder, const std::string& mime, const std::string& ids)
    {
        writeFile(qpath(folder + "/mimeapps.list"), QByteArray::fromStdString("[Added Associations]\n" + mime +
                                                                              "=other.desktop;\n\n"
                                                                              "[Default Applications]\n" +
                                                                              mime + " = " + ids + "\n"));
    }
    void desktopEntry(const std::string& file, const std::string& body)
    {
        writeFile(qpath(file), QByteArray::fromStdString("[Desktop Action new]\nExec=wrong\n\n[Desktop Entry]\n"
                                                         "Type=Application\nName=Browser\n" +
                                                         body + "\n"));
    }

    QTemporaryDir m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(XdgLookup, DefaultHandlerGivesItsExecWithThePlaceholder)
{
    mimeDefault("config", "x-scheme-handler/http", "missing.desktop;web-browser.desktop;");
    desktopEntry("share2/applications/web/browser.desktop", "Exec=/opt/web/browser --new-window %U");
    EXPECT_EQ(XdgBrowserSource().openCommand(), "/opt/web/browser --new-window \"%1\"");
}

TEST_F(XdgLookup, UserSettingWinsAndTextHtmlIsTheSecondChoice)
{
    // Only text/html is known: it is used.
    mimeDefault("share1/applications", "text/html", "sys.desktop");
    desktopEntry("share1/applications/sys.desktop", "Exec=sysbrowser %u");
    EXPECT_EQ(XdgBrowserSource().openCommand(), "sysbrowser \"%1\"");

    // A user default in XDG_CONFIG_HOME comes before the system's.
    mimeDefault("config", "text/html", "mine.desktop");
    desktopEntry("data/applications/mine.desktop", "Exec=\"/home/me/My Browser/run\" %f");
    EXPECT_EQ(XdgBrowserSource().openCommand(), "\"/home/me/My Browser/run\" \"%1\"");
}

TEST_F(XdgLookup, EntryWithoutExecIsAnError)
{
    mimeDefault("config", "x-scheme-handler/http", "noexec.desktop");
    desktopEntry("data/applications/noexec.desktop", "TryExec=noexec");
    setenv("BROWSER", "fallback", 1);
    EXPECT_THROW(XdgBrowserSource().openCommand(), BrowserLookupError);
}

TEST_F(XdgLookup, FallsBackToBrowserThenXWwwBrowserThenNothing)
{
    EXPECT_EQ(XdgBrowserSource().openCommand(), "");

    writeFile(qpath("bin/x-www-browser"), "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(XdgBrowserSource().openCommand(), path("bin/x-www-browser") + " \"%1\"");

    setenv("BROWSER", "lynx -nopause:w3m", 1);
    EXPECT_EQ(XdgBrowserSource().openCommand(), "lynx -nopause \"%1\"");
    setenv("BROWSER", "links %s -g", 1);
    EXPECT_EQ(XdgBrowserSource().openCommand(), "links \"%1\" -g");
}

TEST(ExecLine, UnescapedWithFieldCodesReplaced)
{
    struct Case {
        const char* name;
        std::string exec;
        std::string command;
    };
    const Case cases[] = {
        {"url code becomes the quoted placeholder", "firefox %u", "firefox \"%1\""},
        {"other codes dropped with their argument", "browser %i %c --class=%k %U", "browser --class= \"%1\""},
        {"no code: placeholder appended", "browser --private", "browser --private \"%1\""},
        {"quoted argument with escapes", R"(sh -c "echo \\$HOME\\\\" %u)", "sh -c \"echo $HOME\\\" \"%1\""},
        {"string escapes: \\s is a space", R"("/opt/my\sweb/b"\t%F)", "\"/opt/my web/b\" \"%1\""},
        {"percent sign kept", "b --zoom=100%% %u", "b --zoom=100% \"%1\""},
        {"code inside an argument", "b --url=%u", "b --url=\"%1\""},
        {"empty quoted argument kept", "b \"\" %u", "b \"\" \"%1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kalderyn::platform::commandFromExec(c.exec), c.command);
    }
}

// A script that writes its folder and arguments, one a line, to out.txt.
class RealLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_script = m_dir.path().toStdString() + "/dir é/record";
        writeFile(QString::fromStdString(m_script),
                  "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$(dirname \"$0\")/out.tmp\"\n"
                  "mv \"$(dirname \"$0\")/out.tmp\" \"$(dirname \"$0\")/out.txt\"\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString waitForOutput()
    {
        QFile out(QString::fromStdString(m_script).section('/', 0, -2) + "/out.txt");
        QElapsedTimer timer;
        timer.start();
        while (!out.exists() && timer.elapsed() < 10000)
            QThread::msleep(20);
        if (!out.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(out.readAll());
    }

    QTemporaryDir m_dir;
    std::string m_script;
    kalderyn::platform::ProcessLauncher m_launcher;
};

TEST_F(RealLaunch, StartsInTheFolderWithArgumentsVerbatim)
{
    const std::string folder = kalderyn::core::programFolder(m_script);
    const int result = m_launcher.launch(m_script, "--a \"two words\" $HOME;x http://x/?a=1&b=2", folder);
    EXPECT_FALSE(kalderyn::core::launchFailed(result)) << result;
    EXPECT_EQ(waitForOutput(),
              QString::fromStdString(folder) + "\n[--a]\n[two words]\n[$HOME;x]\n[http://x/?a=1&b=2]\n");
}

TEST_F(RealLaunch, FailuresGiveTheShellCodes)
{
    const std::string dir = m_dir.path().toStdString();
    writeFile(QString::fromStdString(dir + "/plain"), "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner);
    struct Case {
        const char* name;
        std::string program;
        std::string folder;
        int code;
    };
    const Case cases[] = {
        {"missing file", dir + "/nothing", dir, kalderyn::core::LaunchFileNotFound},
        {"missing program on PATH", "kalderyn-no-such-program", "", kalderyn::core::LaunchFileNotFound},
        {"missing folder", dir + "/gone/record", dir + "/gone", kalderyn::core::LaunchPathNotFound},
        {"not executable", dir + "/plain", dir, kalderyn::core::LaunchAccessDenied},
        {"a folder", dir, "", kalderyn::core::LaunchAccessDenied},
        {"nothing at all", "", "", kalderyn::core::LaunchFileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_launcher.launch(c.program, "x", c.folder), c.code);
    }
}

} // namespace
