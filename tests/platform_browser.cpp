// The browser looked up and started from real files in temporary XDG folders, each
// set-up in a process of its own: what the look-up finds, and the arguments the
// started program really receives (it writes them to a file).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <iostream>

namespace {

// Returns void because ASSERT_TRUE needs it; a failed open ends this helper but not the test that
// called it. Missing parent folders are made first, and an existing file is overwritten.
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

// Rights for the owner are enough, since the probe and what it starts run as the same user.
const QFile::Permissions Executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A temporary root holding home, the XDG folders and the only folder on PATH.
class Desktop {
public:
    // Keeps just the path and creates nothing itself: files appear as the methods below are
    // called, and the caller's QTemporaryDir removes them, so it has to outlive this object.
    explicit Desktop(const QString& root) : m_root(root) {}

    QString path(const QString& relative) const { return m_root + '/' + relative; }

    // A program on PATH, so entries that name it are not taken as stale.
    void program(const QString& name) const { writeFile(path("bin/" + name), "#!/bin/sh\n", Executable); }

    // A program on PATH that writes its arguments, one "[argument]" a line, to
    // record.txt in the root.
    void recorder(const QString& name) const
    {
        // The script writes record.tmp and then renames it, so record.txt appears complete or not
        // at all and recorded() cannot read half of it. "$@" in quotes keeps an argument with
        // spaces in one piece. mv is called by its full path because PATH holds nothing but the
        // root's bin folder.
        writeFile(path("bin/" + name),
                  "#!/bin/sh\n{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"" +
                      path("record.tmp").toUtf8() + "\"\n/bin/mv \"" + path("record.tmp").toUtf8() + "\" \"" +
                      path("record.txt").toUtf8() + "\"\n",
                  Executable);
    }

    // What the recorder wrote, waiting for it a while; empty when nothing came.
    QString recorded() const
    {
        QFile out(path("record.txt"));
        QElapsedTimer timer;
        timer.start();
        // The probe may end before the program it started has written, so this polls every 20 ms
        // for up to 10 seconds. The rename in recorder() makes the file's existence enough to go
        // by.
        while (!out.exists() && timer.elapsed() < 10000)
            QThread::msleep(20);
        // No file gives the same empty text as a program started without arguments.
        if (!out.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(out.readAll());
    }

    void file(const QString& relative, const QByteArray& text) const { writeFile(path(relative), text); }

    void entry(const QString& relative, const QByteArray& body) const
    {
        // The body goes into the main group, and an action group with an Exec of its own follows
        // it. A look-up that takes Exec from the wrong group would return "wrong %u". A Name in
        // the body comes after Name=Browser and is the one expected to count.
        file(relative, "[Desktop Entry]\nType=Application\nName=Browser\n" + body +
                           "\n\n"
                           "[Desktop Action new]\nName=New\nExec=wrong %u\n");
    }

    // The environment of the probe: nothing of the real desktop leaks in.
    QProcessEnvironment environment(const QStringList& extra) const
    {
        // Starts empty instead of from the system's environment, so BROWSER and
        // XDG_CURRENT_DESKTOP are unset unless a case passes them in extra.
        QProcessEnvironment env;
        env.insert("HOME", path("home"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_CONFIG_DIRS", path("etc"));
        env.insert("XDG_DATA_HOME", path("data"));
        // The system's MIME database alone, so that GIO knows text/html for a kind of
        // text/plain (as on every desktop); none of the system's applications.
        QDir().mkpath(path("system"));
        // When a second probe runs on the same desktop the link is already there; link() then
        // fails and leaves it as it is.
        QFile::link("/usr/share/mime", path("system/mime"));
        // The order is the precedence: share1 goes before share2, and the folder with the MIME
        // database comes last.
        env.insert("XDG_DATA_DIRS", path("share1") + ':' + path("share2") + ':' + path("system"));
        env.insert("XDG_CACHE_HOME", path("cache"));
        // A program can be found by name just when the case put it into bin, so browsers installed
        // on the machine cannot change a result.
        env.insert("PATH", path("bin"));
        env.insert("LANG", "C");
        // Keeps GIO to its built-in local file access, without the desktop's gvfs service.
        env.insert("GIO_USE_VFS", "local");
        // The sanitizers' settings of the test run, for a probe built with them.
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (qEnvironmentVariableIsSet(name))
                env.insert(name, qEnvironmentVariable(name));
        // Splits at the first equals sign only. "BROWSER=record --open='%s here' -x" gives the
        // name BROWSER and the value "record --open='%s here' -x", with its own equals sign kept.
        // As these come last, they replace a variable of the same name set above.
        for (const QString& assignment : extra)
            env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        return env;
    }

private:
    QString m_root;
};

// Runs the probe program on the desktop's files and returns its standard output without
// surrounding white space. With an address in arguments it also launches the browser; without one
// it just looks it up.
QString probe(const Desktop& desktop, const QStringList& extra, const QStringList& arguments = {})
{
    QProcess process;
    process.setProcessEnvironment(desktop.environment(extra));
    process.start(KALDERYN_BROWSER_PROBE, arguments);
    // Also false when the probe could not be started, so both failures give this text, which
    // matches no expected result.
    if (!process.waitForFinished(30000))
        return "probe did not finish";
    // What the probe found is on its standard output; anything on its standard error
    // (a sanitizer's report, GLib's warnings) shows when a case fails.
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (!err.isEmpty())
        std::cerr << "probe's standard error: " << err.toStdString() << '\n';
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The start of a defaults file; a case appends the desktop entry ids, separated by semicolons.
const QByteArray HttpDefault = "[Default Applications]\nx-scheme-handler/http=";

TEST(BrowserLookup, EachDesktopSetUpInItsOwnProcess)
{
    struct Case {
        const char* name;
        std::function<void(const Desktop&)> setUp;
        QStringList environment;
        QString expected; // {root} stands for the temporary root
    };
    // The expected text is the command as the entry or $BROWSER holds it, field codes unexpanded;
    // a bare "command:" means no browser was found. $BROWSER comes back whole once one of its
    // programs exists, so a value that starts with a colon gives "command::lynx". If none of them
    // exists, the look-up goes on to x-www-browser, which is reported by its full path.
    const Case cases[] = {
        {"mimeapps.list default for http",
         [](const Desktop& d) {
             d.program("webbrowser");
             d.file("config/mimeapps.list", HttpDefault + "web.desktop;\n");
             d.entry("data/applications/web.desktop", "Exec=webbrowser --new-window %U");
         },
         {},
         "command:webbrowser --new-window %U"},
        {"stale first defaults are skipped",
         [](const Desktop& d) {
             d.program("webbrowser");
             // Three defaults tried from left to right. The first names a program that does not
             // exist. The second's Exec would run, but its TryExec program is missing. The third
             // is taken.
             d.file("config/mimeapps.list", HttpDefault + "gone.desktop;tryexec.desktop;web.desktop;\n");
             d.entry("data/applications/gone.desktop", "Exec=/opt/gone/browser %u");
             d.entry("data/applications/tryexec.desktop", "TryExec=uninstalled\nExec=webbrowser --old %u");
             d.entry("data/applications/web.desktop", "Exec=webbrowser %u");
         },
         {},
         "command:webbrowser %u"},
        {"text/html when http has no handler",
         [](const Desktop& d) {
             d.program("htmlviewer");
             // Nothing here handles http, so the default for text/html is asked instead.
             d.file("share1/applications/mimeapps.list", "[Default Applications]\ntext/html=html.desktop\n");
             d.entry("share1/applications/html.desktop", "Exec=htmlviewer %u\nMimeType=text/html;");
         },
         {},
         "command:htmlviewer %u"},
        {"text/html: a program that opens only files is no browser",
         [](const Desktop& d) {
             d.program("htmlviewer");
             d.file("share1/applications/mimeapps.list", "[Default Applications]\ntext/html=html.desktop\n");
             // Differs from the case before in %f for %u: the program takes a local file, so an
             // http address cannot be handed to it.
             d.entry("share1/applications/html.desktop", "Exec=htmlviewer %f\nMimeType=text/html;");
         },
         {},
         "command:"},
        {"text/html: only a text editor in a terminal (vim %F)",
         [](const Desktop& d) {
             d.program("vim");
             // The cache lists vim for text/plain alone. The MIME database makes text/html a kind
             // of text/plain, so GIO may still offer vim for it, and the look-up has to turn it
             // down.
             d.file("share1/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=vim.desktop;\n");
             d.entry("share1/applications/vim.desktop", "Exec=vim %F\nTerminal=true\nMimeType=text/plain;");
         },
         {},
         "command:"},
        {"text/html: vim even when it names text/html",
         [](const Desktop& d) {
             d.program("vim");
             d.file("share1/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=vim.desktop;\n"
                                                          "text/html=vim.desktop;\n");
             d.entry("share1/applications/vim.desktop", "Exec=vim %F\nTerminal=true\nMimeType=text/plain;text/html;");
         },
         {},
         "command:"},
        {"text/html: a windowed text editor that takes addresses, for text/plain",
         [](const Desktop& d) {
             d.program("editor");
             d.file("share1/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=editor.desktop;\n");
             // Takes addresses and needs no terminal, so neither of those rules excludes it; what
             // does is that it declares text/plain and not text/html.
             d.entry("share1/applications/editor.desktop", "Exec=editor %U\nMimeType=text/plain;");
         },
         {},
         "command:"},
        {"text/html: a terminal browser by default, a windowed one taken",
         [](const Desktop& d) {
             d.program("lynx");
             d.program("htmlviewer");
             // The default is ruled out by Terminal=true although it takes %u, so the search goes
             // on to the other handlers in the cache and finds html.desktop.
             d.file("config/mimeapps.list", "[Default Applications]\ntext/html=lynx.desktop\n");
             d.file("share1/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=lynx.desktop;html.desktop;\n");
             d.entry("share1/applications/lynx.desktop", "Exec=lynx %u\nTerminal=true\nMimeType=text/html;");
             d.entry("share1/applications/html.desktop", "Exec=htmlviewer %u\nMimeType=text/html;");
         },
         {},
         "command:htmlviewer %u"},
        {"mimeinfo.cache only",
         [](const Desktop& d) {
             d.program("cached");
             d.file("share2/applications/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/http=cached.desktop;\n");
             d.entry("share2/applications/cached.desktop", "Exec=cached %u\nMimeType=x-scheme-handler/http;");
         },
         {},
         "command:cached %u"},
        {"added association only",
         [](const Desktop& d) {
             d.program("added");
             // An association without a default is enough when no default is set.
             d.file("config/mimeapps.list", "[Added Associations]\nx-scheme-handler/http=added.desktop;\n");
             d.entry("data/applications/added.desktop", "Exec=added %u");
         },
         {},
         "command:added %u"},
        {"defaults.list only",
         [](const Desktop& d) {
             d.program("legacy");
             d.file("share1/applications/defaults.list", HttpDefault + "legacy.desktop\n");
             d.entry("share1/applications/legacy.desktop", "Exec=legacy %u");
         },
         {},
         "command:legacy %u"},
        {"entry in a vendor sub-folder",
         [](const Desktop& d) {
             d.program("vendorweb");
             // An entry's id is its path below applications with slashes turned into hyphens. The
             // folder's name has a hyphen itself, so cutting the id at its first hyphen would look
             // for vendor/x-web.desktop and miss the file.
             d.file("config/mimeapps.list", HttpDefault + "vendor-x-web.desktop\n");
             d.entry("share2/applications/vendor-x/web.desktop", "Exec=vendorweb %u");
         },
         {},
         "command:vendorweb %u"},
        {"gnome-mimeapps.list on GNOME",
         [](const Desktop& d) {
             d.program("webbrowser");
             d.program("gnomeweb");
             d.file("config/mimeapps.list", HttpDefault + "web.desktop\n");
             // Both lists name an installed browser, so the result shows which list was read
             // first: the one with the desktop's name in lower case goes before the plain one.
             d.file("config/gnome-mimeapps.list", HttpDefault + "gnomeweb.desktop\n");
             d.entry("data/applications/web.desktop", "Exec=webbrowser %u");
             d.entry("data/applications/gnomeweb.desktop", "Exec=gnomeweb %u");
         },
         {"XDG_CURRENT_DESKTOP=GNOME"},
         "command:gnomeweb %u"},
        {"gnome-mimeapps.list ignored elsewhere",
         [](const Desktop& d) {
             d.program("webbrowser");
             d.program("gnomeweb");
             d.file("config/mimeapps.list", HttpDefault + "web.desktop\n");
             // The same files as in the case before; only XDG_CURRENT_DESKTOP differs, so the
             // GNOME list must have no effect.
             d.file("config/gnome-mimeapps.list", HttpDefault + "gnomeweb.desktop\n");
             d.entry("data/applications/web.desktop", "Exec=webbrowser %u");
             d.entry("data/applications/gnomeweb.desktop", "Exec=gnomeweb %u");
         },
         {"XDG_CURRENT_DESKTOP=KDE"},
         "command:webbrowser %u"},
        {"no handler and no fallback", [](const Desktop&) {}, {}, "command:"},
        {"no handler: $BROWSER as it is written",
         [](const Desktop& d) { d.program("w3m"); },
         {"BROWSER=:lynx -nopause:w3m '%s'"},
         "command::lynx -nopause:w3m '%s'"},
        {"no handler: $BROWSER naming no program there, then x-www-browser",
         [](const Desktop& d) { d.program("x-www-browser"); },
         {"BROWSER=lynx:links %s"},
         "command:{root}/bin/x-www-browser"},
        {"no handler: x-www-browser",
         [](const Desktop& d) { d.program("x-www-browser"); },
         {},
         "command:{root}/bin/x-www-browser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each case, removed at the end of the round, so no file of one case
        // reaches the next.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const Desktop desktop(dir.path());
        c.setUp(desktop);
        // replace() changes the string in place, so it works on a copy of the constant case.
        // Comparing as std::string lets a failure print readable text.
        EXPECT_EQ(probe(desktop, c.environment).toStdString(),
                  QString(c.expected).replace("{root}", dir.path()).toStdString());
    }
}

// A default that cannot be given an address is not taken: the look-up goes on to the
// next application that handles http addresses and can.
TEST(BrowserLookup, DefaultsThatCannotTakeAnAddressArePassedOver)
{
    const struct Case {
        const char* name;
        QByteArray entry; // the default's entry, after its Type and Name
    } cases[] = {
        {"Hidden=true", "Exec=badweb %u\nHidden=true"},
        {"only files (%f)", "Exec=badweb %f"},
        {"only files (%F)", "Exec=badweb %F"},
        {"no field code", "Exec=badweb --new-window"},
        {"Terminal=true", "Exec=badweb %u\nTerminal=true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const Desktop desktop(dir.path());
        // badweb is really installed, so its entry can be turned down for what it says and not
        // because its program is missing.
        desktop.program("badweb");
        desktop.program("goodweb");
        desktop.file("config/mimeapps.list", HttpDefault + "bad.desktop\n");
        desktop.entry("data/applications/bad.desktop", c.entry + "\nMimeType=x-scheme-handler/http;");
        // good.desktop is no default; it is found just through the cache, after the default has
        // been refused.
        desktop.file("share1/applications/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/http=good.desktop;\n");
        desktop.entry("share1/applications/good.desktop", "Exec=goodweb %u\nMimeType=x-scheme-handler/http;");
        EXPECT_EQ(probe(desktop, {}).toStdString(), "command:goodweb %u");
        // With no other handler, the text/html fall-back, then nothing.
        QFile::remove(desktop.path("share1/applications/good.desktop"));
        // Overwrites the cache so that it no longer lists good.desktop. The default stays in place
        // and has to be refused again.
        desktop.file("share1/applications/mimeinfo.cache", "[MIME Cache]\n");
        // A new probe process reads the changed files afresh. The %s shows that the command comes
        // from $BROWSER, as the entries use other codes.
        EXPECT_EQ(probe(desktop, {"BROWSER=goodweb %s"}).toStdString(), "command:goodweb %s");
    }
}

// The default can be activated over D-Bus but has no Exec line. The look-up is expected to report
// that as an error instead of going on to $BROWSER, which is set here to make the difference
// visible.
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

// The browser started with the address, the started program writing the arguments
// it received: every argument as the desktop entry or $BROWSER wrote it, the address
// whole where it belongs, and no shell anywhere.
TEST(BrowserLaunch, TheProgramGetsTheArgumentsAsWritten)
{
    // Holds a space, a semicolon, an ampersand, a command substitution and both kinds of quote. A
    // shell or a careless split on the way would break it up or drop characters, and the recorded
    // line would no longer match.
    const QString address = "http://www.kalderyn.example/a?b=c&d=$(touch pwned);e f\"g'";
    const QString a = "[" + address + "]\n";
    struct Case {
        const char* name;
        std::function<void(const Desktop&)> setUp;
        // In $BROWSER a colon separates commands, and a command without %s gets the address as its
        // last argument: "gone-browser %s:record -n" skips the missing program and gives [-n],
        // then the address. There %% becomes one percent sign, while %u stays as it is.
        QStringList environment;
        // The cases expect code 42 when the program was started, 2 when its file is gone and 3
        // when the folder in the entry's Path is missing.
        QString launch;    // the probe's launch line; {root} stands for the temporary root
        QString arguments; // what the program received, one "[argument]" a line
    };
    // Makes a set-up from the entry's body alone. The body is captured by copy because the set-up
    // runs later, when the parameter no longer exists.
    const auto httpEntry = [](const QByteArray& body) {
        return [body](const Desktop& d) {
            d.recorder("record");
            d.file("config/mimeapps.list", HttpDefault + "web.desktop\n");
            d.entry("data/applications/web.desktop", body);
        };
    };
    // Exec text is unescaped twice, first as a desktop-file string, then as a quoted argument. In
    // the first case four backslashes become two and then one, giving a\b; two backslashes before
    // a quote or $HOME become one, which then makes that character literal. %c stands for Name as
    // one argument, and %i for two, --icon and the icon's name. The address is passed once even
    // for %u%u.
    const Case cases[] = {
        {"quotes inside arguments",
         httpEntry(R"(Exec=record "--title=\\"quoted\\" words" "a\\\\b" "\\$HOME" %u)"),
         {},
         "launch:42:record",
         "[--title=\"quoted\" words]\n[a\\b]\n[$HOME]\n" + a},
        {"quotes in Name and Icon stay in their argument",
         httpEntry("Name=Web\" --new-window \"file:///etc/shadow\nIcon=icon\" \"--private\n"
                   "Exec=record --class %c %i %u"),
         {},
         "launch:42:record",
         "[--class]\n[Web\" --new-window \"file:///etc/shadow]\n[--icon]\n[icon\" \"--private]\n" + a},
        {"arguments after %u",
         httpEntry("Exec=record --first %u --after \"last one\""),
         {},
         "launch:42:record",
         "[--first]\n" + a + "[--after]\n[last one]\n"},
        {"%u%u: the address once", httpEntry("Exec=record %u%u"), {}, "launch:42:record", a},
        {"%U and %%", httpEntry("Exec=record --zoom=100%% %U"), {}, "launch:42:record", "[--zoom=100%]\n" + a},
        {"$BROWSER: %s in a quoted word",
         [](const Desktop& d) { d.recorder("record"); },
         {"BROWSER=record --open='%s here' -x"},
         "launch:42:record",
         "[--open=" + address + " here]\n[-x]\n"},
        {"$BROWSER: the first command whose program is there, the address last",
         [](const Desktop& d) { d.recorder("record"); },
         {"BROWSER=gone-browser %s:record -n"},
         "launch:42:record",
         "[-n]\n" + a},
        {"$BROWSER: %% and desktop field codes",
         [](const Desktop& d) { d.recorder("record"); },
         {"BROWSER=record 100%% %u %s"},
         "launch:42:record",
         "[100%]\n[%u]\n" + a},
        {"$BROWSER: shell characters are words, never run",
         [](const Desktop& d) { d.recorder("record"); },
         {"BROWSER=record $(touch pwned) ;x|y %s"},
         "launch:42:record",
         "[$(touch]\n[pwned)]\n[;x|y]\n" + a},
        {"x-www-browser",
         [](const Desktop& d) { d.recorder("x-www-browser"); },
         {},
         "launch:42:{root}/bin/x-www-browser",
         a},
        {"the entry's program gone before the click",
         [](const Desktop& d) {
             d.recorder("record");
             d.file("config/mimeapps.list", HttpDefault + "web.desktop\n");
             // A full path, so the probe can delete exactly this file. It has to exist during the
             // look-up, or the entry would count as stale and no launch would follow.
             d.entry("data/applications/web.desktop", "Exec=" + d.path("bin/record").toUtf8() + " %u");
         },
         {"KALDERYN_PROBE_REMOVE={root}/bin/record"},
         "launch:2:{root}/bin/record",
         ""},
        {"a quoted program with a space (an AppImage launcher)",
         [](const Desktop& d) {
             d.recorder("record");
             QDir().mkpath(d.path("opt/My App"));
             // QFile::copy keeps the permissions, so the copy can be run. The script holds
             // absolute paths, so the copy writes the same record.txt.
             QFile::copy(d.path("bin/record"), d.path("opt/My App/browser"));
             d.file("config/mimeapps.list", HttpDefault + "web.desktop\n");
             // Without the quotes Exec would be split at the space, and the program would be
             // "opt/My" with "App/browser" as its argument.
             d.entry("data/applications/web.desktop",
                     "Exec=\"" + d.path("opt/My App/browser").toUtf8() + "\" --new-window %u");
         },
         {},
         "launch:42:{root}/opt/My App/browser",
         "[--new-window]\n" + a},
        {"a quoted program with a space, gone before the click",
         [](const Desktop& d) {
             d.recorder("record");
             QDir().mkpath(d.path("opt/My App"));
             QFile::copy(d.path("bin/record"), d.path("opt/My App/browser"));
             d.file("config/mimeapps.list", HttpDefault + "web.desktop\n");
             // The reported program is expected without the quotes: the file's path as it is on
             // disk.
             d.entry("data/applications/web.desktop", "Exec=\"" + d.path("opt/My App/browser").toUtf8() + "\" %u");
         },
         {"KALDERYN_PROBE_REMOVE={root}/opt/My App/browser"},
         "launch:2:{root}/opt/My App/browser",
         ""},
        {"the entry's folder is missing",
         httpEntry("Path=/nonexistent/kalderyn\nExec=record %u"),
         {},
         "launch:3:record",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const Desktop desktop(dir.path());
        c.setUp(desktop);
        // The root is known only once the temporary folder exists, so {root} is filled in here,
        // before the probe gets the variables.
        QStringList environment;
        for (const QString& assignment : c.environment)
            environment << QString(assignment).replace("{root}", dir.path());
        const QString output = probe(desktop, environment, {address});
        const QString launch = QString(c.launch).replace("{root}", dir.path());
        // The output starts with the "command:" line, so just its end is compared; the newline in
        // front makes sure the launch line matches from its beginning.
        EXPECT_TRUE(output.endsWith("\n" + launch)) << output.toStdString();
        // No expected arguments means the launch must have failed. recorded() is not used for
        // that, as it would wait its full 10 seconds for a file that should not come.
        if (c.arguments.isEmpty()) {
            QThread::msleep(100); // a recorder started all the same has written by then
            EXPECT_FALSE(QFile::exists(desktop.path("record.txt")));
        } else {
            EXPECT_EQ(desktop.recorded().toStdString(), c.arguments.toStdString());
        }
        EXPECT_FALSE(QFile::exists(desktop.path("pwned")));
        EXPECT_FALSE(QFile::exists(desktop.path("home/pwned")));
    }
}

} // namespace
