// The browser's open command from real files in temporary XDG folders, each set-up
// in a process of its own; the command-line rules of desktop entries; and the
// launcher starting a real program or handing an address to the desktop.
#include "core/cmdline.h"
#include "platform/browser.h"
#include "platform/launcher.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <functional>

namespace {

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

const QFile::Permissions Executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A temporary root holding home, the XDG folders and the only folder on PATH.
class Desktop {
public:
    explicit Desktop(const QString& root) : m_root(root) {}

    QString path(const QString& relative) const { return m_root + '/' + relative; }

    // A program on PATH, so entries that name it are not taken as stale.
    void program(const QString& name) const { writeFile(path("bin/" + name), "#!/bin/sh\n", Executable); }

    void file(const QString& relative, const QByteArray& text) const { writeFile(path(relative), text); }

    void entry(const QString& relative, const QByteArray& body) const
    {
        file(relative, "[Desktop Entry]\nType=Application\nName=Browser\n" + body + "\n\n"
                       "[Desktop Action new]\nName=New\nExec=wrong %u\n");
    }

    // The environment of the probe: nothing of the real desktop leaks in.
    QProcessEnvironment environment(const QStringList& extra) const
    {
        QProcessEnvironment env;
        env.insert("HOME", path("home"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_CONFIG_DIRS", path("etc"));
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_DATA_DIRS", path("share1") + ':' + path("share2"));
        env.insert("XDG_CACHE_HOME", path("cache"));
        env.insert("PATH", path("bin"));
        env.insert("LANG", "C");
        env.insert("GIO_USE_VFS", "local");
        for (const QString& assignment : extra)
            env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        return env;
    }

private:
    QString m_root;
};

QString probe(const Desktop& desktop, const QStringList& extra)
{
    QProcess process;
    process.setProcessEnvironment(desktop.environment(extra));
    process.start(KALDERYN_BROWSER_PROBE, {});
    if (!process.waitForFinished(30000))
        return "probe did not finish";
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(process.readAllStandardError()).trimmed();
}

const QByteArray HttpDefault = "[Default Applications]\nx-scheme-handler/http=";

TEST(BrowserLookup, EachDesktopSetUpInItsOwnProcess)
{
    struct Case {
        const char* name;
        std::function<void(const Desktop&)> setUp;
        QStringList environment;
        QString expected; // {root} stands for the temporary root
    };
    const Case cases[] = {
        {"mimeapps.list default for http",
         [](const Desktop& d) {
             d.program("webbrowser");
             d.file("config/mimeapps.list", HttpDefault + "web.desktop;\n");
             d.entry("data/applications/web.desktop", "Exec=webbrowser --new-window %U");
         },
         {},
         "command:webbrowser --new-window \"%1\""},
        {"stale first defaults are skipped",
         [](const Desktop& d) {
             d.program("webbrowser");
             d.file("config/mimeapps.list", HttpDefault + "gone.desktop;tryexec.desktop;web.desktop;\n");
             d.entry("data/applications/gone.desktop", "Exec=/opt/gone/browser %u");
             d.entry("data/applications/tryexec.desktop", "TryExec=uninstalled\nExec=webbrowser --old %u");
             d.entry("data/applications/web.desktop", "Exec=webbrowser %u");
         },
         {},
         "command:webbrowser \"%1\""},
        {"text/html when http has no handler",
         [](const Desktop& d) {
             d.program("htmlviewer");
             d.file("share1/applications/mimeapps.list", "[Default Applications]\ntext/html=html.desktop\n");
             d.entry("share1/applications/html.desktop", "Exec=htmlviewer %f");
         },
         {},
         "command:htmlviewer \"%1\""},
        {"mimeinfo.cache only",
         [](const Desktop& d) {
             d.program("cached");
             d.file("share2/applications/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/http=cached.desktop;\n");
             d.entry("share2/applications/cached.desktop", "Exec=cached %u\nMimeType=x-scheme-handler/http;");
         },
         {},
         "command:cached \"%1\""},
        {"added association only",
         [](const Desktop& d) {
             d.program("added");
             d.file("config/mimeapps.list", "[Added Associations]\nx-scheme-handler/http=added.desktop;\n");
             d.entry("data/applications/added.desktop", "Exec=added %u");
         },
         {},
         "command:added \"%1\""},
        {"defaults.list only",
         [](const Desktop& d) {
             d.program("legacy");
             d.file("share1/applications/defaults.list", HttpDefault + "legacy.desktop\n");
             d.entry("share1/applications/legacy.desktop", "Exec=legacy %u");
         },
         {},
         "command:legacy \"%1\""},
        {"entry in a vendor sub-folder",
         [](const Desktop& d) {
             d.program("vendorweb");
             d.file("config/mimeapps.list", HttpDefault + "vendor-x-web.desktop\n");
             d.entry("share2/applications/vendor-x/web.desktop", "Exec=vendorweb %u");
         },
         {},
         "command:vendorweb \"%1\""},
        {"gnome-mimeapps.list on GNOME",
         [](const Desktop& d) {
             d.program("webbrowser");
             d.program("gnomeweb");
             d.file("config/mimeapps.list", HttpDefault + "web.desktop\n");
             d.file("config/gnome-mimeapps.list", HttpDefault + "gnomeweb.desktop\n");
             d.entry("data/applications/web.desktop", "Exec=webbrowser %u");
             d.entry("data/applications/gnomeweb.desktop", "Exec=gnomeweb %u");
         },
         {"XDG_CURRENT_DESKTOP=GNOME"},
         "command:gnomeweb \"%1\""},
        {"gnome-mimeapps.list ignored elsewhere",
         [](const Desktop& d) {
             d.program("webbrowser");
             d.program("gnomeweb");
             d.file("config/mimeapps.list", HttpDefault + "web.desktop\n");
             d.file("config/gnome-mimeapps.list", HttpDefault + "gnomeweb.desktop\n");
             d.entry("data/applications/web.desktop", "Exec=webbrowser %u");
             d.entry("data/applications/gnomeweb.desktop", "Exec=gnomeweb %u");
         },
         {"XDG_CURRENT_DESKTOP=KDE"},
         "command:webbrowser \"%1\""},
        {"%c %k %i expanded, name translated",
         [](const Desktop& d) {
             d.program("webbrowser");
             d.file("config/mimeapps.list", HttpDefault + "web.desktop\n");
             d.entry("data/applications/web.desktop",
                     "Name=Web Browser\nName[fr]=Navigateur\nIcon=web-icon\n"
                     "Exec=webbrowser -caption %c %i --entry=%k %u");
         },
         {"LANGUAGE=fr"},
         "command:webbrowser -caption Navigateur --icon web-icon "
         "--entry={root}/data/applications/web.desktop \"%1\""},
        {"escapes and quotes of the entry undone",
         [](const Desktop& d) {
             d.file("bin/my web", "#!/bin/sh\n");
             QFile(d.path("bin/my web")).setPermissions(Executable);
             d.file("config/mimeapps.list", HttpDefault + "web.desktop\n");
             d.entry("data/applications/web.desktop", R"(Exec="my\sweb" "--say=\\$HOME" -caption %c %u)");
         },
         {},
         "command:\"my web\" --say=$HOME -caption Browser \"%1\""},
        {"no handler and no fallback", [](const Desktop&) {}, {}, "command:"},
        {"no handler: $BROWSER, its first program",
         [](const Desktop&) {},
         {"BROWSER=:lynx -nopause:w3m"},
         "command:lynx -nopause \"%1\""},
        {"no handler: $BROWSER with %s", [](const Desktop&) {}, {"BROWSER=links %s -g"}, "command:links \"%1\" -g"},
        {"no handler: x-www-browser",
         [](const Desktop& d) { d.program("x-www-browser"); },
         {},
         "command:{root}/bin/x-www-browser \"%1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const Desktop desktop(dir.path());
        c.setUp(desktop);
        EXPECT_EQ(probe(desktop, c.environment).toStdString(),
                  QString(c.expected).replace("{root}", dir.path()).toStdString());
    }
}

TEST(BrowserLookup, DefaultWithoutCommandLineIsAnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Desktop desktop(dir.path());
    desktop.file("config/mimeapps.list", HttpDefault + "org.example.Web.desktop\n");
    desktop.entry("data/applications/org.example.Web.desktop", "DBusActivatable=true");
    const QString output = probe(desktop, {"BROWSER=fallback"});
    EXPECT_TRUE(output.startsWith("error:")) << output.toStdString();
}

TEST(ExecLine, FieldCodesAndQuotingGiveTheLinkForm)
{
    const kalderyn::platform::DesktopEntryFields fields{"Web Browser", "/usr/share/applications/web.desktop", "web"};
    struct Case {
        const char* name;
        std::string exec;
        std::string command;
    };
    const Case cases[] = {
        {"url code becomes the quoted placeholder", "firefox %u", "firefox \"%1\""},
        {"every url and file code", "b %U", "b \"%1\""},
        {"name, location and icon expanded", "b %i -caption %c --desktop=%k %U",
         "b --icon web -caption \"Web Browser\" --desktop=/usr/share/applications/web.desktop \"%1\""},
        {"deprecated codes dropped with their argument", "browser %d %D %n %N %v %m %U", "browser \"%1\""},
        {"no code: placeholder appended", "browser --private", "browser --private \"%1\""},
        {"quoted argument with escapes", R"(sh -c "echo \$HOME\\" %u)", "sh -c \"echo $HOME\\\" \"%1\""},
        {"percent sign kept", "b --zoom=100%% %u", "b --zoom=100% \"%1\""},
        {"code inside an argument", "b --url=%u", "b --url=\"%1\""},
        {"empty quoted argument kept", "b \"\" %u", "b \"\" \"%1\""},
        {"nothing but codes", "%u", "\"%1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kalderyn::platform::commandFromExec(c.exec, fields), c.command);
    }
    // Without an icon %i gives no argument at all.
    EXPECT_EQ(kalderyn::platform::commandFromExec("b %i %u", {"B", "", ""}), "b \"%1\"");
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
                  Executable);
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
        // Without the window system there is no desktop to hand an address to.
        {"address without a window system", "http://www.kalderyn.example/", "", kalderyn::core::LaunchOtherError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_launcher.launch(c.program, "x", c.folder), c.code);
    }
}

// Records the addresses the desktop's opener is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(AddressLaunch, AnAddressGoesToTheDesktopOpener)
{
    int argc = 1;
    char name[] = "platform_browser_tests";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("http", &recorder, "open");

    kalderyn::platform::ProcessLauncher launcher;
    const int result = launcher.launch("http://www.kalderyn.example/a?b=c&d", "ignored", "");
    EXPECT_FALSE(kalderyn::core::launchFailed(result)) << result;
    EXPECT_EQ(recorder.urls, QList<QUrl>{QUrl("http://www.kalderyn.example/a?b=c&d")});
    QDesktopServices::unsetUrlHandler("http");
}

} // namespace

#include "platform_browser.moc"
