// Faults a drive or a file system can show, served by faultfs: a read failing with
// EIO part-way, a file gone between the listing and the open, a folder whose
// listing fails, a file that never ends, one that shrank, a slow one. A folder run
// over the real platform adapters and the built kalderyn-cli must end with the
// run-time's French text and the path, or measure the bytes really read; and
// nothing may be written: the settings file, the working folder and standard
// output (no half JSON document) stay as they were.
//
// Skipped with the reason where FUSE cannot be used.
#include "cli_support.h"
#include "fuse_support.h"

#include "core/errors.h"
#include "core/measure.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"
#include "platform/tickclock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kalderyn {
namespace {

struct CountingListener : core::RunListener {
    void progress(int) override {}
    void fileTimed(const core::FileTiming& timing) override { files.push_back(timing); }
    std::vector<core::FileTiming> files;
};

// What a run over the real adapters gave: its result, or the error that ended it.
struct CoreOutcome {
    std::optional<core::RunResult> result;
    std::string errorText;
    std::string errorPath;
    std::vector<core::FileTiming> files;
};

CoreOutcome measureFolder(const std::string& folder)
{
    platform::PosixDirectoryLister lister;
    platform::PosixFileReader reader;
    platform::MonotonicTickClock clock;
    core::Measurement measurement(lister, reader, clock);
    CountingListener listener;
    CoreOutcome outcome;
    const std::string mask = core::folderMask(folder);
    try {
        measurement.FileTotal = measurement.CountFiles(mask);
        outcome.result = measurement.ReadFiles(mask, listener);
    } catch (const core::IoError& e) {
        outcome.errorText = e.text();
        outcome.errorPath = e.path();
    }
    outcome.files = listener.files;
    return outcome;
}

using kalderyn::testing::CliOutcome;

// A home for kalderyn-cli: its own configuration folder holding a settings file,
// and an empty working folder.
class CliHome {
public:
    CliHome()
    {
        QDir(m_dir.path()).mkpath("config/kalderyn");
        QDir(m_dir.path()).mkpath("work");
        QFile file(settingsPath());
        file.open(QIODevice::WriteOnly);
        file.write(settingsText);
        file.close();
        m_settingsModified = QFileInfo(settingsPath()).lastModified();
    }

    QString settingsPath() const { return m_dir.path() + "/config/kalderyn/qvo.ini"; }
    QString workPath() const { return m_dir.path() + "/work"; }

    CliOutcome run(const QStringList& args) const
    {
        kalderyn::testing::CliRun how;
        how.program = QStringLiteral(KALDERYN_CLI_PATH);
        how.configHome = m_dir.path() + "/config";
        how.home = m_dir.path();
        how.workingDirectory = workPath();
        return kalderyn::testing::runCliProcess(how, args);
    }

    // Nothing written: the settings file as it was, byte for byte and not touched,
    // nothing new beside it or in the working folder.
    void expectNothingWritten() const
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), settingsText);
        EXPECT_EQ(QFileInfo(settingsPath()).lastModified(), m_settingsModified);
        EXPECT_EQ(
            QDir(m_dir.path() + "/config/kalderyn").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"qvo.ini"});
        EXPECT_TRUE(QDir(workPath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // English is saved: kalderyn-cli gives the run-time's texts in English.
    inline static const QByteArray settingsText = "; kept as it is\n[KALDERYN]\nLANG=UK\n[Other]\nkey=value\n";

private:
    QTemporaryDir m_dir;
    QDateTime m_settingsModified;
};

class FaultFsRun : public test::FaultFsTest {};

// A fault that ends the run: its French text with the path in the core, the same in
// English in kalderyn-cli with English saved (text and JSON), exit 1, nothing written.
TEST_F(FaultFsRun, FaultsEndTheRunWithTheRunTimeTextAndWriteNothing)
{
    struct Case {
        const char* what;
        std::string options;
        std::string entry; // the path that fails, in the mount
        std::string text;
        std::string english;
    };
    const Case cases[] = {
        {"EIO after 64 KiB of 1 MiB", "files=eio,eio_size=1048576,eio_offset=65536", "eio", "Erreur d'entrée/sortie",
         "Input/output error"},
        {"EIO on the first read", "files=eio,eio_size=262144,eio_offset=0", "eio", "Erreur d'entrée/sortie",
         "Input/output error"},
        {"EIO in the last block", "files=eio,eio_size=262144,eio_offset=262143", "eio", "Erreur d'entrée/sortie",
         "Input/output error"},
        {"gone between listing and opening", "files=vanishing", "vanishing", "Fichier introuvable", "File not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        faultFs.unmount();
        KALDERYN_MOUNT_FAULTFS_OR_SKIP(c.options);
        const std::string failing = faultFs.path(c.entry);

        const CoreOutcome core = measureFolder(faultFs.root());
        EXPECT_FALSE(core.result.has_value()) << "the run went on";
        EXPECT_EQ(core.errorText, c.text);
        EXPECT_EQ(core.errorPath, failing);
        EXPECT_TRUE(core.files.empty()) << "a failed file was reported as timed";

        const CliHome home;
        for (const QStringList& args : {QStringList{"--folder", QString::fromStdString(faultFs.root())},
                                        QStringList{"--json", "--folder", QString::fromStdString(faultFs.root())}}) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const CliOutcome cli = home.run(args);
            EXPECT_EQ(cli.status, 1);
            EXPECT_TRUE(cli.out.isEmpty()) << cli.out.toStdString();
            EXPECT_EQ(cli.err.toStdString(), c.english + ": " + failing + "\n");
            home.expectNothingWritten();
        }
    }
}

// A folder whose listing fails: measured directly, it is refused with the text;
// met by a search, it is passed over and the search goes on.
TEST_F(FaultFsRun, AFolderThatCannotBeListed)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=unlistable:plain,plain_size=262144");
    const std::string folder = faultFs.path("unlistable");

    const CliHome home;
    const CliOutcome direct = home.run({"--folder", QString::fromStdString(folder)});
    EXPECT_EQ(direct.status, 1);
    EXPECT_TRUE(direct.out.isEmpty());
    EXPECT_EQ(direct.err.toStdString(), "Input/output error: " + folder + "\n");
    home.expectNothingWritten();

    const CliOutcome search = home.run({"--json", "--tests", "0", "--search", QString::fromStdString(faultFs.root())});
    EXPECT_EQ(search.status, 0) << search.err.toStdString();
    const QByteArray quotedPlain = '"' + QByteArray::fromStdString(faultFs.path("plain")) + '"';
    EXPECT_TRUE(search.out.contains(quotedPlain)) << search.out.toStdString();
    home.expectNothingWritten();
}

// A drive test or a surface scan of a file on a volume whose daemon is stopped (as a
// stale network mount): looking the medium up waits for ever in the kernel, where no
// handled signal could end it. Ctrl-C or SIGTERM still ends kalderyn-cli at once: the
// look-up waits on a thread of its own and the signals are taken by a watcher thread.
TEST_F(FaultFsRun, ADriveTestBesideAStoppedVolumeAnswersCtrlCAndSigterm)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=plain:slow:endless");
    const CliHome home;
    struct Case {
        int signal;
        const char* file; // a file each, never looked up before: the kernel has nothing of it cached
        QStringList options;
    };
    for (const auto& [signal, file, options] :
         {Case{SIGINT, "plain", {"--scan", "quick"}}, Case{SIGTERM, "slow", {"--scan", "quick"}},
          Case{SIGINT, "endless", {"--surface"}}}) {
        SCOPED_TRACE(options.join(' ').toStdString() + (signal == SIGINT ? " SIGINT" : " SIGTERM"));
        ASSERT_EQ(::kill(faultFs.pid(), SIGSTOP), 0);
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("XDG_CONFIG_HOME", home.workPath() + "/../config");
        env.insert("XDG_DATA_HOME", home.workPath() + "/../data");
        cli.setProcessEnvironment(env);
        cli.setWorkingDirectory(home.workPath());
        cli.start(QStringLiteral(KALDERYN_CLI_PATH), options + QStringList{QString::fromStdString(faultFs.path(file))});
        ASSERT_TRUE(cli.waitForStarted(5000));
        test::sleepMs(500); // in the look-up by now
        EXPECT_EQ(cli.state(), QProcess::Running) << "the stopped volume did not hold the look-up";
        ::kill(static_cast<pid_t>(cli.processId()), signal);
        const bool ended = cli.waitForFinished(3000);
        EXPECT_TRUE(ended) << "still waiting 3 s after the signal";
        // The scan stopped before its first read: nothing to show, the status says why.
        if (ended && options.contains("--surface")) {
            EXPECT_TRUE(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 130) << cli.exitCode();
        }
        if (!ended) {
            cli.kill();
            cli.waitForFinished(5000);
        }
        ::kill(faultFs.pid(), SIGCONT);
    }
}

// A file that never ends is read to its listed size, one that shrank counts the
// bytes that came, a slow one is read whole: the run ends with a figure made of
// the bytes really read, and nothing is written.
TEST_F(FaultFsRun, FilesThatNeverEndShrinkOrCrawlAreMeasuredByWhatCame)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=endless:shrinking:slow,endless_size=262144,shrink_listed=2097152,"
                                   "shrink_served=102400,slow_size=262144,slow_ms=5");
    const struct Case {
        const char* name;
        qint64 bytes;
        qint64 listed; // 0: the same as bytes, and not in the document
    } cases[] = {
        {"endless", 262144, 0},
        {"shrinking", 102400, 2097152},
        {"slow", 262144, 0},
    };

    const CliHome home;
    const CliOutcome json = home.run({"--json", "--folder", QString::fromStdString(faultFs.root())});
    EXPECT_EQ(json.status, 0) << json.err.toStdString();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    EXPECT_EQ(kalderyn::testing::jsonSchemaProblems(json.out).toStdString(), "") << json.out.toStdString();
    const QJsonArray tests = document.object().value("tests").toArray();
    ASSERT_EQ(tests.size(), 1);
    const QJsonObject test = tests[0].toObject();
    const QJsonArray files = test.value("files").toArray();
    ASSERT_EQ(files.size(), static_cast<qsizetype>(std::size(cases)));
    qint64 total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = std::find_if(files.begin(), files.end(), [&](const QJsonValue& v) {
            return v.toObject().value("path").toString().toStdString() == faultFs.path(c.name);
        });
        ASSERT_NE(file, files.end());
        const QJsonObject entry = file->toObject();
        EXPECT_EQ(entry.value("bytes").toInteger(), c.bytes);
        if (c.listed != 0)
            EXPECT_EQ(entry.value("listed_bytes").toInteger(), c.listed);
        else
            EXPECT_FALSE(entry.contains("listed_bytes"));
        total += c.bytes;
    }
    EXPECT_EQ(test.value("bytes").toInteger(), total);
    EXPECT_TRUE(test.value("timed").toBool()); // the slow file's waits alone take 160 ms
    home.expectNothingWritten();

    // The saved language was read, and only read.
    const CliOutcome text = home.run({"--folder", QString::fromStdString(faultFs.root())});
    EXPECT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("\nResult : ")) << text.out.toStdString();
    home.expectNothingWritten();
}

// Mounts a tmpfs of 64 KiB at folder, in this process's own mount namespace when the
// system's does not allow it (kalderyn-cli, its child, sees it there too); false
// when neither can be had.
bool mountTinyTmpfs(const std::string& folder)
{
    const auto mountIt = [&] {
        return ::mount("kalderyn-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
    };
    return mountIt() || (::unshare(CLONE_NEWNS) == 0 &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 && mountIt());
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// kalderyn-cli writing the read curves, and a folder whose listing fails: a good file
// is never replaced by a run that measured nothing nor left cut by a full disk, "-" is
// standard output, a folder says it is one, and exit status 1 never comes with a JSON
// document.
TEST_F(FaultFsRun, CurveFileAndListingCases)
{
    // The slow file is read in measurable time whatever the machine: 4 reads of 2 ms.
    const std::string measured = "files=slow,slow_size=32768,slow_ms=2";
    const QByteArray good = "<svg>a good plot of an earlier run</svg>\n";
    struct Case {
        const char* name;
        std::string mount;
        // args: {out} stands for the output folder, {mount} for faultfs's root.
        QStringList args;
        int status;
        std::function<void(const QString& out, const CliOutcome& run)> check;
        std::function<bool(const QString& out)> prepare = {}; // false: skip the case
    };
    const auto goodFileKept = [good](const QString& path) {
        EXPECT_EQ(fileBytes(path), good) << path.toStdString();
        const QStringList beside =
            QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        EXPECT_TRUE(std::none_of(beside.begin(), beside.end(), [](const QString& n) { return n.startsWith('.'); }))
            << beside.join(' ').toStdString();
    };
    const Case cases[] = {
        {"--curve over a good file, nothing measured (an empty folder)",
         measured,
         {"--folder", "{out}/empty", "--curve", "{out}/good.svg"},
         3,
         [&](const QString& out, const CliOutcome& run) {
             goodFileKept(out + "/good.svg");
             EXPECT_TRUE(run.err.contains("Nothing was measured: no curve written to " + out.toUtf8() + "/good.svg\n"))
                 << run.err.toStdString();
         }},
        {"--json --curve over a good file, nothing measured: the document, exit 3",
         measured,
         {"--json", "--folder", "{out}/empty", "--curve", "{out}/good.svg"},
         3,
         [&](const QString& out, const CliOutcome& run) {
             goodFileKept(out + "/good.svg");
             EXPECT_TRUE(QJsonDocument::fromJson(run.out).isObject()) << run.out.toStdString();
         }},
        {"--curve over a good file on a full tmpfs: exit 1, the file whole, no document",
         measured,
         {"--json", "--folder", "{mount}", "--curve", "{out}/full/good.svg"},
         1,
         [&](const QString& out, const CliOutcome& run) {
             goodFileKept(out + "/full/good.svg");
             EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
             EXPECT_EQ(run.err, "Disk full: " + out.toUtf8() + "/full/good.svg\n");
         },
         [&](const QString& out) {
             const std::string full = out.toStdString() + "/full";
             if (!mountTinyTmpfs(full))
                 return false;
             QFile file(out + "/full/good.svg");
             file.open(QIODevice::WriteOnly);
             file.write(good);
             file.close();
             QFile filler(out + "/full/filler");
             filler.open(QIODevice::WriteOnly);
             while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
             }
             return true;
         }},
        {"--curve over a good file, measured: replaced whole",
         measured,
         {"--folder", "{mount}", "--curve", "{out}/good.svg"},
         0,
         [&](const QString& out, const CliOutcome&) { EXPECT_TRUE(fileBytes(out + "/good.svg").startsWith("<?xml")); }},
        {"--curve -: the plot alone on standard output, the text on standard error",
         measured,
         {"--folder", "{mount}", "--curve", "-"},
         0,
         [&](const QString&, const CliOutcome& run) {
             EXPECT_TRUE(run.out.startsWith("<?xml")) << run.out.left(200).toStdString();
             EXPECT_TRUE(run.out.trimmed().endsWith("</svg>"));
             EXPECT_TRUE(run.err.contains("Result : ")) << run.err.toStdString();
         }},
        {"--curve - --curve-format csv",
         measured,
         {"--folder", "{mount}", "--curve=-", "--curve-format", "csv"},
         0,
         [&](const QString&, const CliOutcome& run) {
             EXPECT_TRUE(run.out.startsWith("test,file,offset (bytes),")) << run.out.left(200).toStdString();
             EXPECT_TRUE(run.out.contains("\r\n1,")) << run.out.toStdString();
         }},
        {"--curve-format csv over a name ending in .svg",
         measured,
         {"--folder", "{mount}", "--curve", "{out}/plot.svg", "--curve-format", "CSV"},
         0,
         [&](const QString& out, const CliOutcome&) {
             EXPECT_TRUE(fileBytes(out + "/plot.svg").startsWith("test,file,offset (bytes),"));
         }},
        {"--curve - with --json: bad arguments",
         measured,
         {"--json", "--folder", "{mount}", "--curve", "-"},
         2,
         [&](const QString&, const CliOutcome& run) { EXPECT_TRUE(run.out.isEmpty()); }},
        {"--curve a folder: it says so, no document",
         measured,
         {"--json", "--folder", "{mount}", "--curve", "{out}"},
         1,
         [&](const QString& out, const CliOutcome& run) {
             EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
             EXPECT_EQ(run.err, "It is a folder: it is not written: " + out.toUtf8() + "\n");
         }},
        {"--json with a failing --curve (a missing folder): no document",
         measured,
         {"--json", "--folder", "{mount}", "--curve", "{out}/missing/plot.svg"},
         1,
         [&](const QString& out, const CliOutcome& run) {
             EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
             EXPECT_EQ(run.err, "File not found: " + out.toUtf8() + "/missing/plot.svg\n");
             EXPECT_FALSE(QFileInfo::exists(out + "/missing"));
         }},
        {"a folder that opens but whose listing fails (getdents EIO)",
         "files=badlisting",
         {"--json", "--folder", "{mount}/badlisting"},
         1,
         [&](const QString&, const CliOutcome& run) {
             EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
             EXPECT_EQ(run.err.toStdString(), "Input/output error: " + faultFs.path("badlisting") + "\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faultFs.unmount();
        KALDERYN_MOUNT_FAULTFS_OR_SKIP(c.mount);
        QTemporaryDir outDir;
        ASSERT_TRUE(outDir.isValid());
        const QString out = outDir.path();
        QDir(out).mkpath("empty");
        QDir(out).mkpath("full");
        {
            QFile file(out + "/good.svg");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(good);
        }
        if (c.prepare && !c.prepare(out)) {
            std::cerr << "case skipped, no tmpfs can be mounted here: " << c.name << '\n';
            continue;
        }
        QStringList args;
        for (const QString& arg : c.args)
            args << QString(arg).replace("{out}", out).replace("{mount}", QString::fromStdString(faultFs.root()));
        const CliHome home;
        const CliOutcome run = home.run(args);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        c.check(out, run);
        home.expectNothingWritten();
        ::umount2((out + "/full").toLocal8Bit().constData(), MNT_DETACH);
    }
}

} // namespace
} // namespace kalderyn

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
