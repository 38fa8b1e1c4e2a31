// The built kalderyn-cli run on small trees made here: exit codes, the JSON
// document and the picks. Timing on a real disk is not asserted (small cached
// files may read in 0 ms), only what does not depend on it.
#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "cli_support.h"
#include "fuse_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

using Outcome = kalderyn::testing::CliOutcome;

// configHome: where the program looks for the window program's settings; by default
// an empty folder, so that the user's own choice never counts.
Outcome runCli(const QString& program, const QStringList& args, const QString& configHome = {})
{
    // Made on the first call and shared by the later ones, so it has to stay empty: a settings
    // file left in it would choose the language for every following run.
    static const QTemporaryDir emptyConfig;
    kalderyn::testing::CliRun how;
    how.program = program;
    // An empty configHome means "use the shared empty folder", so a caller cannot ask for an empty
    // path through this helper.
    how.configHome = configHome.isEmpty() ? emptyConfig.path() : configHome;
    return kalderyn::testing::runCliProcess(how, args);
}

// Shorthand for the program at KALDERYN_CLI_PATH. The overload above is called directly where a
// copy of the program is run from another folder.
Outcome runCli(const QStringList& args, const QString& configHome = {})
{
    return runCli(QStringLiteral(KALDERYN_CLI_PATH), args, configHome);
}

// Writes real data in blocks of 8192 bytes, the last one cut to what is left: 300000 bytes are 36
// full blocks and one of 5088. With 0 bytes the loop does not run, but opening the stream has
// already made the empty file.
void writeFile(const std::string& path, std::size_t bytes)
{
    std::ofstream file(path, std::ios::binary);
    const std::string block(8192, 'k');
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t n = std::min(left, block.size());
        file.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    // A failed ASSERT leaves this function only; the caller goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(file.good()) << path;
}

// Lower-case hexadecimal digits, two for each byte, the form that path_bytes is compared with.
QString hex(const std::string& bytes)
{
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex());
}

// Puts a document through three checks, UTF-8, JSON syntax and schema, then hands back its top
// object. The checks are EXPECTs, so a bad document still returns: an unparsable one gives an
// empty object, and the caller's own checks fail after it.
QJsonObject parseDocument(const QByteArray& out)
{
    // The decoder remembers that it met a bad sequence; a plain conversion to QString would put a
    // replacement character there and say nothing.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The text itself is not wanted. The call is made so that hasError() has something to report.
    [[maybe_unused]] const QString decoded = utf8(out);
    EXPECT_FALSE(utf8.hasError()) << "standard output is not UTF-8";
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << out.toStdString();
    EXPECT_EQ(kalderyn::testing::jsonSchemaProblems(out).toStdString(), "") << out.toStdString();
    return doc.object();
}

// A folder path, or a file's exact bytes when the name is not UTF-8.
std::string pathBytes(const QJsonObject& file)
{
    // When path_bytes is there, path holds a replacement character and no longer names the file,
    // so the hexadecimal form takes precedence.
    if (file.contains("path_bytes"))
        return QByteArray::fromHex(file["path_bytes"].toString().toLatin1()).toStdString();
    return file["path"].toString().toStdString();
}

// The trees, made once: a folder to measure (with a hidden file, an accented name
// and a name that is not UTF-8), a tree to search, a folder holding a sub-folder.
class CliRun : public ::testing::Test {
protected:
    // Runs once before the first CliRun test. The tests share these trees and must leave them as
    // they are, since a file added to one would change the sums and picks that other tests expect.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        ASSERT_TRUE(s_dir->isValid());
        const std::string root = s_dir->path().toStdString();

        s_folder = root + "/folder";
        fs::create_directories(s_folder);
        // Both the recipe and the expected answer: the files are made from this map, and the JSON
        // run is compared with it. The four sizes add up to 313234 bytes.
        s_folderFiles = {{s_folder + "/a.bin", 300000},
                         {s_folder + "/.hidden", 5000},
                         {s_folder + "/\xC3\xA9t\xC3\xA9.bin", 7000},
                         {s_folder + "/bad\xFF.bin", 1234}};
        for (const auto& [path, bytes] : s_folderFiles)
            writeFile(path, bytes);

        // Class 1 only deep down, class 2 only hidden, class 3 at the top, nothing of
        // class 4, and a file just under class 1.
        s_tree = root + "/tree";
        // The classes run from 200 Ko to 500 Ko, 500 Ko to 1 Mo, 1 Mo to 5 Mo and 5 Mo to 20 Mo.
        // So 250 KiB falls in the first, 600 KiB in the second and 2 MiB in the third, while
        // small.bin is one byte short of 200 KiB.
        fs::create_directories(s_tree + "/sub/deeper");
        writeFile(s_tree + "/sub/deeper/one.bin", 250 * 1024);
        writeFile(s_tree + "/.two.bin", 600 * 1024);
        writeFile(s_tree + "/three.bin", 2 * 1024 * 1024);
        writeFile(s_tree + "/small.bin", 200 * 1024 - 1);
        // A link to a class-4 file outside the tree: never taken.
        writeFile(root + "/elsewhere4.bin", 6 * 1024 * 1024);
        // The target is 6 MiB, a size that class 4 would take. If the search followed links, the
        // fourth pick would no longer be null.
        fs::create_symlink(root + "/elsewhere4.bin", s_tree + "/link4.bin");

        // A file named *.* and another beside it.
        s_star = root + "/star";
        fs::create_directories(s_star);
        // 600 KiB puts this file in class 2, while its neighbour of 10 KiB lies below the first
        // class, so the folder has one possible pick.
        writeFile(s_star + "/*.*", 600 * 1024);
        writeFile(s_star + "/other.bin", 10 * 1024);

        s_empties = root + "/empties";
        // Files without a byte: the run finds entries to read but gets nothing to time, which is
        // the case for exit status 3.
        fs::create_directories(s_empties);
        writeFile(s_empties + "/a", 0);
        writeFile(s_empties + "/b", 0);

        s_loops = root + "/loops";
        fs::create_directories(s_loops);
        // The target is relative and names the link itself, so resolving it goes round until the
        // system gives up with its "too many links" error.
        fs::create_symlink("loop", s_loops + "/loop");
        // Lies directly under the root, to be given to --folder where a folder is expected.
        writeFile(root + "/plain.bin", 100);

        s_nested = root + "/nested";
        // The sub-folder sits beside a readable file, so a run over s_nested meets both a file and
        // an entry that cannot be read as one.
        fs::create_directories(s_nested + "/inner");
        writeFile(s_nested + "/a.bin", 4096);
        writeFile(s_nested + "/inner/b.bin", 4096);
    }
    static void TearDownTestSuite()
    {
        // QTemporaryDir cannot remove a name that is not UTF-8; the bytes-based walk can.
        std::error_code ignored;
        // The overload taking an error_code does not throw, so a leftover that cannot be removed
        // does not end the test program.
        fs::remove_all(s_dir->path().toStdString(), ignored);
        delete s_dir;
        s_dir = nullptr;
    }

    // A pointer, so that the folder is made in SetUpTestSuite and removed in TearDownTestSuite,
    // both while main's QCoreApplication exists, rather than during static initialisation and
    // exit.
    static QTemporaryDir* s_dir;
    static std::string s_folder;
    // Full path, in the file system's own bytes, to the size written.
    static std::map<std::string, std::uint64_t> s_folderFiles;
    static std::string s_tree;
    static std::string s_nested;
    static std::string s_empties;
    static std::string s_star;
    static std::string s_loops;
};

// Static members that are not inline need these definitions outside the class; SetUpTestSuite
// gives them their values.
QTemporaryDir* CliRun::s_dir = nullptr;
std::string CliRun::s_folder;
std::map<std::string, std::uint64_t> CliRun::s_folderFiles;
std::string CliRun::s_tree;
std::string CliRun::s_nested;
std::string CliRun::s_empties;
std::string CliRun::s_star;
std::string CliRun::s_loops;

// Reads the bytes as UTF-8. A name that is not UTF-8 does not survive this, which is why such a
// file is compared through hex() or pathBytes() instead.
QString q(const std::string& path)
{
    return QString::fromStdString(path);
}

// Follows one folder run from the top of the document down to its files. Sizes, names and sums
// must be exact; times and speeds are checked only against each other, since they depend on the
// machine.
TEST_F(CliRun, JsonFolderRunListsEveryFileWithItsBytes)
{
    const Outcome run = runCli({"--json", "--tests", "2", "--folder", q(s_folder)});
    // Status 3 is accepted beside 0: files this small may be read too quickly to give a speed.
    ASSERT_TRUE(run.status == 0 || run.status == 3) << run.status << run.err.toStdString();

    const QJsonObject doc = parseDocument(run.out);
    EXPECT_EQ(doc["version"].toString(), KALDERYN_VERSION);
    EXPECT_EQ(doc["source"].toString(), "folder");
    EXPECT_EQ(doc["path"].toString(), q(s_folder));
    // The search object belongs to runs made with --search, so its absence is part of the folder
    // form.
    EXPECT_FALSE(doc.contains("search"));

    std::uint64_t total = 0;
    for (const auto& [path, bytes] : s_folderFiles)
        total += bytes;

    const QJsonArray tests = doc["tests"].toArray();
    // With status 0 both tests asked for must be there. Otherwise the size is compared with
    // itself, which accepts any count, and the next line still asks for one test at least.
    ASSERT_EQ(tests.size(), run.status == 0 ? 2 : tests.size());
    ASSERT_GE(tests.size(), 1);
    for (int i = 0; i < tests.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QJsonObject test = tests[i].toObject();
        EXPECT_EQ(test["number"].toInt(), i + 1);
        EXPECT_EQ(test["bytes"].toInteger(), static_cast<qint64>(total));

        // Keyed by the exact bytes of the path, so the comparison below ignores the order in which
        // the folder was listed and still catches a missing, extra or wrongly sized file.
        std::map<std::string, std::uint64_t> seen;
        qint64 msSum = 0;
        for (const QJsonValue& value : test["files"].toArray()) {
            const QJsonObject file = value.toObject();
            seen[pathBytes(file)] = static_cast<std::uint64_t>(file["bytes"].toInteger());
            msSum += file["ms"].toInteger();
            EXPECT_TRUE(file["cache_dropped"].isBool());
        }
        EXPECT_EQ(seen, s_folderFiles);
        // The time of a test is the sum of its files' times, not a separate measurement, so the
        // two must agree to the millisecond.
        EXPECT_EQ(test["ms"].toInteger(), msSum);

        // A test that could not be timed carries no speed, has to be the last one, and gives the
        // run its status 3. The remaining checks are about speeds, hence the continue.
        if (!test["timed"].toBool()) {
            EXPECT_EQ(i, tests.size() - 1) << "an untimed test ends the run";
            EXPECT_EQ(run.status, 3);
            EXPECT_TRUE(test["ko_s"].isNull());
            continue;
        }
        // The text shown is built from the same whole number as ko_s: a value of 1234 must read
        // "1234 Ko / s".
        EXPECT_EQ(test["speed_text"].toString(), QString::number(test["ko_s"].toInteger()) + " Ko / s");
        EXPECT_TRUE(test["x"].isDouble());
        // An average needs an earlier test to go with: it is null in the first test and set from
        // the second on.
        EXPECT_EQ(test["average_x"].isNull(), i == 0);
    }
    // Status 0 was shown above to mean two tests, so index 1 exists here. The document's own
    // average is the one reached at the last test.
    if (run.status == 0) {
        EXPECT_EQ(doc["average_x"], tests[1]["average_x"]);
    }

    // The name that is not UTF-8 is shown with U+FFFD and given exactly in hexadecimal.
    const QJsonArray files = tests[0]["files"].toArray();
    // The presence of path_bytes picks out the file, since its position in the listing is not
    // known.
    const auto bad = std::find_if(files.begin(), files.end(),
                                  [](const QJsonValue& v) { return v.toObject().contains("path_bytes"); });
    // Stops the test before the iterator is dereferenced when no such file was listed.
    ASSERT_NE(bad, files.end());
    EXPECT_EQ(bad->toObject()["path"].toString(), q(s_folder) + QString::fromUtf8("/bad\uFFFD.bin"));
    EXPECT_EQ(bad->toObject()["path_bytes"].toString(), hex(s_folder + "/bad\xFF.bin"));
}

// A file named *.* is looked up by its exact name, not as a mask over its folder.
TEST_F(CliRun, AFileNamedStarDotStarIsMeasuredByItsOwnSize)
{
    // Without --tests, a search run makes a single test, so tests[0] is the whole measurement.
    const Outcome run = runCli({"--json", "--search", q(s_star)});
    ASSERT_TRUE(run.status == 0 || run.status == 3) << run.status << run.err.toStdString();
    const QJsonObject doc = parseDocument(run.out);
    // Picks are indexed from 0 by class, so index 1 is class 2, the one that 600 KiB belongs to.
    EXPECT_EQ(doc["search"]["picks"][1]["path"].toString(), q(s_star + "/*.*"));
    const QJsonObject test = doc["tests"][0].toObject();
    EXPECT_EQ(test["bytes"].toInteger(), 600 * 1024);
    ASSERT_EQ(test["files"].toArray().size(), 1);
    EXPECT_EQ(test["files"][0]["bytes"].toInteger(), 600 * 1024);
    // listed_bytes appears when the bytes read differ from the listed size. Its absence shows that
    // the listing gave this file's own 614400 bytes.
    EXPECT_FALSE(test["files"][0].toObject().contains("listed_bytes"));
}

// Ties the four views of one search together: the mask, the message, the picks and the files then
// measured must all describe the same two files.
TEST_F(CliRun, JsonSearchTakesTheFirstVisibleFileOfEachClassAndReadsThemInClassOrder)
{
    const Outcome run = runCli({"--json", "--search", q(s_tree)});
    ASSERT_TRUE(run.status == 0 || run.status == 3) << run.status << run.err.toStdString();

    const QJsonObject doc = parseDocument(run.out);
    EXPECT_EQ(doc["source"].toString(), "search");
    const QJsonObject search = doc["search"].toObject();
    // One bit for each class, starting with 1 for class 1: classes 1 and 3 give 1 + 4 = 5. The bit
    // 2 would mean that the hidden file was taken, and the bit 8 that the link was.
    EXPECT_EQ(search["found_mask"].toInt(), 1 | 4);
    EXPECT_EQ(search["outcome"].toString(), "some_missing");
    EXPECT_EQ(search["message"].toString(),
              QString::fromUtf8("Certains fichiers n'ont pu être trouvés, les résultats en seront affectés"));
    const QJsonArray picks = search["picks"].toArray();
    ASSERT_EQ(picks.size(), 4);
    // Class 4 only through a link: not taken.
    const QString expected[] = {q(s_tree + "/sub/deeper/one.bin"), {}, q(s_tree + "/three.bin"), {}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(picks[i]["class"].toInt(), i + 1);
        // An empty string in expected stands for a class without a pick, which the document writes
        // as null rather than as an empty path.
        if (expected[i].isEmpty()) {
            EXPECT_TRUE(picks[i]["path"].isNull());
        } else {
            EXPECT_EQ(picks[i]["path"].toString(), expected[i]);
        }
    }

    const QJsonArray tests = doc["tests"].toArray();
    ASSERT_EQ(tests.size(), 1);
    // 256000 bytes of one.bin and 2097152 of three.bin make 2353152; a missing class adds nothing.
    EXPECT_EQ(tests[0]["bytes"].toInteger(), 250 * 1024 + 2 * 1024 * 1024);
    const QJsonArray files = tests[0]["files"].toArray();
    ASSERT_EQ(files.size(), 2);
    // one.bin lies two folders down and three.bin at the top, yet one.bin is read first: the class
    // decides the order, not the depth.
    EXPECT_EQ(files[0]["path"].toString(), expected[0]);
    EXPECT_EQ(files[1]["path"].toString(), expected[2]);
}

// Without --folder or --search, the folder media beside the program is measured.
TEST_F(CliRun, MeasuresTheMediaFolderBesideTheProgram)
{
    // A place of its own for the program, since the folder beside the built one is not this test's
    // to fill.
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const std::string bin = place.path().toStdString() + "/bin";
    fs::create_directories(bin + "/media");
    writeFile(bin + "/media/disc.bin", 65536);
    // A real copy rather than a link, so that the program's own location is this bin folder and
    // not the build folder.
    fs::copy_file(KALDERYN_CLI_PATH, bin + "/kalderyn-cli");

    const Outcome run = runCli(q(bin + "/kalderyn-cli"), {"--json"});
    ASSERT_TRUE(run.status == 0 || run.status == 3) << run.status << run.err.toStdString();
    // No folder was named on the command line, so the program says on standard error which one it
    // chose, leaving standard output to the JSON.
    EXPECT_TRUE(run.err.contains(QByteArray::fromStdString(bin + "/media"))) << run.err.toStdString();
    const QJsonObject doc = parseDocument(run.out);
    EXPECT_EQ(doc["source"].toString(), "folder");
    EXPECT_EQ(doc["path"].toString(), q(bin + "/media"));
    EXPECT_EQ(doc["tests"][0]["bytes"].toInteger(), 65536);
}

// Walks the value depth first and gathers the names of members at each level. The set keeps a name
// once however many files repeat it; plain values and nulls end the descent.
void collectKeys(const QJsonValue& value, std::set<QString>& keys)
{
    if (value.isObject()) {
        // Held in a local so that begin() and end() belong to the same object for the whole loop.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            keys.insert(it.key());
            collectKeys(it.value(), keys);
        }
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            collectKeys(item, keys);
    }
}

// Every key a document can hold is explained in --help.
TEST_F(CliRun, HelpDocumentsEveryJsonKey)
{
    std::set<QString> keys;
    // The two runs complement each other: the folder run brings the second test's average and the
    // name given in bytes, the search run brings the picks.
    for (const QStringList& args : {QStringList{"--json", "--tests", "2", "--folder", q(s_folder)},
                                    QStringList{"--json", "--search", q(s_tree)}}) {
        const Outcome run = runCli(args);
        ASSERT_TRUE(run.status == 0 || run.status == 3) << run.err.toStdString();
        collectKeys(parseDocument(run.out), keys);
    }
    // Guards the test itself: without this rare key in the documents, the loop below could pass
    // without having looked for it in the help.
    ASSERT_TRUE(keys.count("path_bytes")) << "the fixture should hold a name that is not UTF-8";
    const QString help = QString::fromUtf8(runCli({"--help"}).out);
    // The key is looked for with its quotation marks, so that "ms" is not taken as explained
    // because some longer word contains it.
    for (const QString& key : keys)
        EXPECT_TRUE(help.contains('"' + key + '"')) << "not in --help: " << key.toStdString();
}

// Whether the folder's volume has a block device with a sector counter of its own.
bool hasBlockDevice(const std::string& folder)
{
    // Linux gives major number 0 to volumes without a device of their own, tmpfs among them. For
    // the others, a device 8:1 is looked up as /sys/dev/block/8:1/stat. A folder that cannot be
    // examined counts as having none.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || major(st.st_dev) == 0)
        return false;
    return fs::exists("/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)) +
                      "/stat");
}

bool onTmpfs(const std::string& path)
{
    struct statfs info {};
    // The type of f_type varies between platforms; the cast makes the comparison one of 32
    // unsigned bits whatever its width or sign.
    return ::statfs(path.c_str(), &info) == 0 && static_cast<std::uint32_t>(info.f_type) == 0x01021994u;
}

// Where the bytes came from: the device's counter around each test, each file's allocation,
// and the line that says a figure is not the drive's.
TEST(CliRunDevice, ShowsWhereTheBytesCameFrom)
{
    // The kind settles three things for a case: how its file is made, what the volume must offer
    // for the case to mean something, and which figures are then checked.
    enum class Kind { Disk, Holes, Memory };
    const struct Case {
        const char* name;
        const char* base;
        Kind kind;
    } cases[] = {
        {"on the disk, cache dropped", "/var/tmp", Kind::Disk},
        {"a file of holes", "/var/tmp", Kind::Holes},
        {"on a memory volume", "/dev/shm", Kind::Memory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // mkdtemp replaces the six X in place, so after the call this same string is the real
        // folder name.
        std::string folder = std::string(c.base) + "/kalderyn-cli-XXXXXX";
        if (!::mkdtemp(folder.data())) {
            // A case that cannot be tried here is announced and passed over by hand, because
            // GTEST_SKIP would leave the whole test and drop the cases after it.
            std::cout << "[  SKIPPED ] " << c.name << ": cannot make a folder in " << c.base << "\n";
            continue;
        }
        const std::string path = folder + "/data.bin";
        // The base folder's name proves nothing: /var/tmp may be on a volume without a device and
        // /dev/shm may not be tmpfs, so the volume is asked.
        const bool usable = c.kind == Kind::Memory ? onTmpfs(folder) : hasBlockDevice(folder);
        if (!usable) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << folder
                      << (c.kind == Kind::Memory ? " is not on tmpfs\n" : " has no block device\n");
            fs::remove_all(folder);
            continue;
        }
        if (c.kind == Kind::Holes) {
            // resize_file works on an existing file, so an empty one is made first. Extending it
            // to 64 MiB writes no data, which leaves nearly all of it as holes.
            std::ofstream(path, std::ios::binary).close();
            fs::resize_file(path, 64u << 20);
        } else {
            writeFile(path, 4u << 20);
            // The file is reopened only to have a descriptor for fsync; reading access is enough
            // for that.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ::fsync(fd); // written pages are dropped only once on the disk
            ::close(fd);
        }

        const Outcome run = runCli({"--json", "--folder", q(folder)});
        // A status of 3, read too fast to be timed, still comes with a complete document, and the
        // figures below do not depend on the speed.
        ASSERT_TRUE(run.status == 0 || run.status == 3) << run.err.toStdString();
        const QJsonObject doc = parseDocument(run.out);
        EXPECT_EQ(doc["schema"].toInt(), 4);
        const QJsonObject test = doc["tests"][0].toObject();
        const QJsonObject file = test["files"][0].toObject();
        switch (c.kind) {
        case Kind::Disk:
            EXPECT_GE(file["allocated_bytes"].toInteger(), 4 << 20);
            // The device counter is tied to the bytes read only when the cache was really dropped.
            // Otherwise the pages may have come from memory, and a low count would be right. The
            // counter may exceed the file's bytes, since other reads of the device count too.
            if (file["cache_dropped"].toBool()) {
                ASSERT_TRUE(test["device_bytes"].isDouble()) << run.out.toStdString();
                EXPECT_GE(test["device_bytes"].toInteger(), test["bytes"].toInteger());
            }
            break;
        case Kind::Holes: {
            // Under 1 MiB allocated for a 64 MiB file: the volume may keep a little for the file,
            // but far less than its length.
            EXPECT_LT(file["allocated_bytes"].toInteger(), 1 << 20);
            // The warning is a sentence of the text output, so this case runs the program a second
            // time without --json.
            const Outcome text = runCli({"--folder", q(folder)});
            EXPECT_EQ(text.status, 0) << text.err.toStdString();
            EXPECT_TRUE(text.out.contains(QByteArray::fromStdString("Ce n'est pas la vitesse du lecteur : le fichier " +
                                                                    path + " est surtout fait de trous")))
                << text.out.toStdString();
            break;
        }
        case Kind::Memory:
            // A memory volume has no device to count sectors on: the figure is null, not 0, which
            // would claim that a device was watched and read nothing. The time in ns is still
            // given.
            EXPECT_TRUE(test["device_bytes"].isNull()) << run.out.toStdString();
            EXPECT_TRUE(test["ns"].isDouble());
            break;
        }
        fs::remove_all(folder);
    }
}

// One table for the exit statuses: 2 for a wrong command line, 1 for a place or an entry that
// cannot be read, 3 when nothing could be timed, 0 otherwise. Errors belong on standard error, and
// the rows with status 2 leave standard output empty.
TEST_F(CliRun, ArgumentsAndFailuresGiveTheirExitStatus)
{
    // Named but not created, so that it is known to be absent.
    const std::string missing = s_dir->path().toStdString() + "/missing";
    const struct Case {
        const char* name;
        QStringList args;
        int status;
        const char* outHas; // nullptr: standard output stays empty
        const char* errHas;
        // Defaults to nullptr so that a row names it only when some text must be absent from
        // standard output.
        const char* outLacks = nullptr;
    } cases[] = {
        {"unknown option", {"--bogus"}, 2, nullptr, "Usage : kalderyn-cli"},
        {"stray argument", {"stray"}, 2, nullptr, "Usage : kalderyn-cli"},
        {"--tests without a value", {"--tests"}, 2, nullptr, "Usage : kalderyn-cli"},
        {"negative test count", {"--tests", "-1"}, 2, nullptr, "Usage : kalderyn-cli"},
        {"test count with letters", {"--tests", "2x"}, 2, nullptr, "Usage : kalderyn-cli"},
        {"test count past int", {"--tests", "99999999999"}, 2, nullptr, "Usage : kalderyn-cli"},
        {"unknown language", {"--lang", "de"}, 2, nullptr, "Usage : kalderyn-cli"},
        {"folder and search", {"--folder", q(s_folder), "--search", q(s_tree)}, 2, nullptr, "Usage : kalderyn-cli"},
        {"empty folder path", {"--folder="}, 2, nullptr, "Usage : kalderyn-cli"},
        {"a folder run of no test",
         {"--folder", q(s_folder), "--tests", "0"},
         2,
         nullptr,
         "--tests 0 ne va qu'avec --search"},
        {"no test without a search", {"--tests=0"}, 2, nullptr, "--tests 0 ne va qu'avec --search"},
        {"version", {"--version"}, 0, "kalderyn-cli " KALDERYN_VERSION "\n", ""},
        {"help", {"--help"}, 0, "path_bytes", ""},
        {"missing folder", {"--folder", q(missing)}, 1, nullptr, "Chemin d'accès introuvable"},
        {"missing folder, json", {"--json", "--folder", q(missing)}, 1, nullptr, "Chemin d'accès introuvable"},
        {"missing search place", {"--search", q(missing), "--tests", "0"}, 1, nullptr, "introuvable"},
        {"folder given a file",
         {"--folder", q(s_dir->path().toStdString() + "/plain.bin")},
         1,
         nullptr,
         "Ce n'est pas un dossier : "},
        {"folder given a link loop",
         {"--folder", q(s_loops + "/loop")},
         1,
         nullptr,
         "Trop de niveaux de liens symboliques : "},
        {"a link loop in the folder", {"--folder", q(s_loops)}, 1, nullptr, "Trop de niveaux de liens symboliques : "},
        // Empty files read in some milliseconds are nothing to read, not 0 Ko / s.
        {"folder of empty files", {"--folder", q(s_empties)}, 3, "", "Aucun octet n'a pu être lu", "Ko / s"},
        {"folder of empty files, json", {"--json", "--folder", q(s_empties)}, 3, "\"timed\": false", "Aucun octet"},
        // ReadFiles meets the sub-folder as an entry it cannot read: no half document,
        // and what --help says.
        {"sub-folder in the folder, json", {"--json", "--folder", q(s_nested)}, 1, nullptr, "/inner"},
        {"sub-folder in the folder", {"--folder", q(s_nested)}, 1, "", "Acc\xC3\xA8s au fichier refus\xC3\xA9"},
        {"help on a sub-folder",
         {"--help", "--lang", "en"},
         0,
         "a sub-folder cannot be read as a file and ends the run with\n"
         "                  \"File access denied\" and exit status 1",
         ""},
        {"help on a sub-folder, French",
         {"--help"},
         0,
         "un sous-dossier ne peut \xC3\xAAtre lu\n"
         "                  comme un fichier et termine la mesure par \xC2\xAB Acc\xC3\xA8s au fichier\n"
         "                  refus\xC3\xA9 \xC2\xBB et le code de sortie 1",
         ""},
        {"search only",
         {"--search", q(s_tree), "--tests", "0"},
         0,
         "Fichier de 500 Ko à 1 Mo : pas trouvé\nFichier de 1 Mo à 5 Mo : ",
         "",
         "Test n°"},
        {"search only, English labels",
         {"--search=" + q(s_tree), "--tests=0", "--lang", "EN"},
         0,
         "File from 5 Mo to 20 Mo : not found\nSome files could not be found",
         "",
         "Test n°"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        // nullptr and "" are different requests: nullptr demands an empty output, while "" is
        // contained in any output and so leaves it unchecked. For errHas, "" likewise checks
        // nothing.
        if (c.outHas) {
            EXPECT_TRUE(run.out.contains(c.outHas)) << run.out.toStdString();
        } else {
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
        if (c.outLacks) {
            EXPECT_FALSE(run.out.contains(c.outLacks)) << run.out.toStdString();
        }
        EXPECT_TRUE(run.err.contains(c.errHas)) << run.err.toStdString();
    }
}

// The usual habits of a command line: -h and -V, "--" ending the options, and one
// rule for an option given twice: a usage error, whatever the option.
TEST_F(CliRun, FollowsTheUsualHabitsOfACommandLine)
{
    // The order of the words matters in several rows. "-V --version" is not an option given twice,
    // because the first one ends the reading, whereas "--lang en --lang=en" is refused although
    // both values agree, and in English, since the first --lang was already taken.
    const struct Case {
        const char* name;
        QStringList args;
        int status;
        const char* outHas; // nullptr: standard output stays empty
        const char* errHas;
    } cases[] = {
        {"-h is --help", {"-h", "--lang", "en"}, 0, "Exit status:", ""},
        {"-V is --version", {"-V"}, 0, "kalderyn-cli " KALDERYN_VERSION "\n", ""},
        {"--help lists -h and -V", {"--help", "--lang", "en"}, 0, "  -h, --help      this text\n  -V, --version", ""},
        {"-- at the end", {"--lang", "en", "--search", q(s_tree), "--tests", "0", "--"}, 0, "File from 5 Mo", ""},
        {"an option after -- is an argument",
         {"--folder", q(s_folder), "--", "--json"},
         2,
         nullptr,
         "argument inattendu '--json'"},
        {"--help after -- is an argument", {"--", "--help"}, 2, nullptr, "argument inattendu '--help'"},
        {"a second -- is an argument", {"--", "--"}, 2, nullptr, "argument inattendu '--'"},
        {"a value may start with -", {"--folder", "-nowhere"}, 1, nullptr, "introuvable : -nowhere"},
        {"--json twice", {"--json", "--json", "--folder", q(s_folder)}, 2, nullptr, "--json donné deux fois"},
        {"--tests twice",
         {"--tests", "1", "--tests=2", "--folder", q(s_folder)},
         2,
         nullptr,
         "--tests donné deux fois"},
        {"--lang twice, same value", {"--lang", "en", "--lang=en"}, 2, nullptr, "--lang given twice"},
        {"--folder twice", {"--folder", q(s_folder), "--folder", q(s_folder)}, 2, nullptr, "--folder donné deux fois"},
        {"--curve twice", {"--curve", "a.svg", "--curve", "b.svg"}, 2, nullptr, "--curve donné deux fois"},
        {"--search after --folder",
         {"--folder", q(s_folder), "--search", q(s_tree)},
         2,
         nullptr,
         "--search ne va pas avec --folder"},
        {"-V then --version: the first ends the reading", {"-V", "--version"}, 0, "kalderyn-cli ", ""},
        {"a flag given a value", {"--json=yes"}, 2, nullptr, "--json ne prend pas de valeur"},
        {"an unknown short option", {"-x"}, 2, nullptr, "option inconnue '-x'"},
        // A word that starts with -- is an option, never a value.
        {"a value never starts with --", {"--folder", "--json"}, 2, nullptr, "--folder : il manque REP"},
        {"--scan's PATH given by --access",
         {"--scan", "quick", "--access", q(s_dir->path().toStdString() + "/none")},
         1,
         nullptr,
         "introuvable"},
        {"--scan with a mode and no PATH", {"--scan", "quick", "--lang", "en"}, 2, nullptr, "--scan: PATH is missing"},
        {"--scan with a mode that is not one",
         {"--scan", "bogus", "/tmp"},
         2,
         nullptr,
         "'bogus' n'est pas un mode de --scan : quick ou full"},
        {"--scan=PATH", {"--scan=" + q(s_dir->path().toStdString() + "/none")}, 1, nullptr, "introuvable"},
        {"--scan=MODE PATH", {"--scan=full", q(s_dir->path().toStdString() + "/none")}, 1, nullptr, "introuvable"},
        {"--curve=FILE", {"--curve=-", "--tests=0", "--search=" + q(s_tree)}, 0, "", ""},
        {"--export - is standard output, as --curve - is", {"--export", "-"}, 0, "id,taken_utc,program,", ""},
        {"--list --json: the drives and volumes", {"--list", "--json"}, 0, "\"source\": \"list\",", ""},
        {"--list goes with no measurement", {"--list", "--folder", "/tmp"}, 2, nullptr, "ne va pas avec --list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = runCli(c.args);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        if (c.outHas) {
            EXPECT_TRUE(run.out.contains(c.outHas)) << run.out.toStdString();
        } else {
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
        EXPECT_TRUE(run.err.contains(c.errHas)) << run.err.toStdString();
        // A wrong command line also recalls the usage. The word "Usage" is common to both
        // languages, so the rows in English pass the same check.
        if (c.status == 2) {
            EXPECT_TRUE(run.err.contains("Usage")) << run.err.toStdString();
        }
    }
}

// What reaches a terminal: escape sequences only where the terminal takes them (not
// with TERM=dumb or unset, nor with NO_COLOR set, nor when the output is not a
// terminal); and, in a locale whose character set is not UTF-8, only that set's
// characters, the letters it lacks without their accents. A JSON document stays UTF-8.
TEST_F(CliRun, WritesForTheTerminalAndTheLocaleInForce)
{
    const QByteArray escape = "\x1b";
    // A locale built for the tests, whose characters are single bytes: é is E9 there and C3 A9 in
    // UTF-8, so the bytes of the output show which set was used.
    const QString latin1 = "LANG=fr_FR.ISO-8859-1";
    // LOCPATH makes the C library look for locales in this folder, so the Latin-1 one need not be
    // installed on the system.
    const QString locales = QString("LOCPATH=") + KALDERYN_TEST_LOCALES;
    // Records a failure without stopping, so the cases that do not use this locale still run.
    if (!fs::exists(std::string(KALDERYN_TEST_LOCALES) + "/fr_FR.ISO-8859-1"))
        ADD_FAILURE() << "localedef could not build fr_FR.ISO-8859-1";
    // Measured or read too fast to be timed, "Test n° 1" is said, on standard output or
    // standard error.
    const QStringList measure = {"--tests", "2", "--folder", q(s_star)};
    // With --tests 0 nothing is measured, so this output depends neither on time nor on a status
    // line.
    const QStringList search = {"--tests", "0", "--search", q(s_tree)};
    const struct Case {
        const char* name;
        // Entries for the child: NAME=value sets a variable, and a bare NAME asks for it to be
        // absent. "NO_COLOR" and "NO_COLOR=" are thus different requests, though the program has
        // to treat both as no objection to escape sequences.
        QStringList environment;
        bool terminal;
        QStringList args;
        std::vector<QByteArray> has; // in standard output (and standard error on a terminal)
        // C3 and C2 are the bytes that begin the accented letters and the degree sign in UTF-8;
        // finding one means that the text was not converted to the locale's set.
        std::vector<QByteArray> lacks;
    } cases[] = {
        {"a terminal: the status line is cleared with ESC [ K",
         {"TERM=xterm", "NO_COLOR"},
         true,
         measure,
         {"\r\x1b[K", "Test n\xC2\xB0 1"},
         {}},
        {"NO_COLOR empty counts as unset", {"TERM=xterm", "NO_COLOR="}, true, measure, {"\r\x1b[K"}, {}},
        {"TERM=dumb: blanks instead",
         {"TERM=dumb", "NO_COLOR"},
         true,
         measure,
         {"Veuillez patienter", "\r "},
         {escape}},
        {"TERM unset", {"TERM", "NO_COLOR"}, true, measure, {"Veuillez patienter"}, {escape}},
        {"NO_COLOR", {"TERM=xterm", "NO_COLOR=1"}, true, search, {"Fichier de 200 Ko"}, {escape}},
        {"not a terminal: no status line",
         {"TERM=xterm", "NO_COLOR"},
         false,
         measure,
         {"Test n\xC2\xB0 1"},
         {escape, "\r", "Veuillez"}},
        {"LANG=C: ASCII",
         {"LC_ALL", "LANG=C"},
         false,
         search,
         {"Fichier de 500 Ko a 1 Mo : pas trouve\n", "Certains fichiers n'ont pu etre trouves"},
         {"\xC3", "\xC2"}},
        {"LANG=C: the degree sign", {"LC_ALL", "LANG=C"}, false, measure, {"Test no 1"}, {"\xC3", "\xC2"}},
        {"LANG=C: an error",
         {"LC_ALL", "LANG=C"},
         false,
         {"--folder", "/nowhere"},
         {"Chemin d'acces introuvable"},
         {"\xC3", "\xC2"}},
        {"LANG=C: --help",
         {"LC_ALL", "LANG=C"},
         false,
         {"--help"},
         {"Mesure la vitesse", "jusqu'a leur fin"},
         {"\xC3", "\xC2"}},
        {"Latin-1",
         {"LC_ALL", latin1, locales},
         false,
         search,
         {"Fichier de 500 Ko \xE0 1 Mo : pas trouv\xE9\n", "n'ont pu \xEAtre trouv\xE9s"},
         {"\xC3"}},
        {"Latin-1: the degree sign it has",
         {"LC_ALL", latin1, locales},
         false,
         measure,
         {"Test n\xB0 1"},
         {"\xC3", "\xC2"}},
        {"Latin-1: an error",
         {"LC_ALL", latin1, locales},
         false,
         {"--folder", "/nowhere"},
         {"Chemin d'acc\xE8s introuvable"},
         {"\xC3", "\xC2"}},
        {"Latin-1: --json stays UTF-8",
         {"LC_ALL", latin1, locales},
         false,
         search + QStringList{"--json"},
         {"n'ont pu \xC3\xAAtre trouv\xC3\xA9s"},
         {"\xEA"}},
        {"Latin-1 on a terminal",
         {"LC_ALL", latin1, locales, "TERM=xterm", "NO_COLOR"},
         true,
         measure,
         {"Test n\xB0 1", "Veuillez patienter", "\r\x1b[K"},
         {"\xC3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kalderyn::testing::CliRun how;
        how.program = QStringLiteral(KALDERYN_CLI_PATH);
        static const QTemporaryDir emptyConfig;
        how.configHome = emptyConfig.path();
        how.environment = c.environment;
        how.terminal = c.terminal;
        how.lang = "C.UTF-8"; // LC_ALL, LC_MESSAGES unset; the case's entries come after
        const Outcome run = kalderyn::testing::runCliProcess(how, c.args);
        // Status 1 is accepted just for the rows about /nowhere, the ones whose first word is
        // --folder; the measuring rows begin with --tests and must end with 0 or 3.
        EXPECT_TRUE(run.status == 0 || run.status == 3 || (run.status == 1 && c.args[0] == "--folder"))
            << run.status << run.err.toStdString();
        // A terminal ends its lines with CR LF.
        QByteArray out = run.out + run.err;
        // Only the pair is replaced. A carriage return alone is how the status line goes back to
        // the margin, and some rows look for it.
        out.replace("\r\n", "\n");
        for (const QByteArray& has : c.has) {
            EXPECT_TRUE(out.contains(has)) << has.toStdString() << " not in:\n" << out.toStdString();
        }
        for (const QByteArray& lacks : c.lacks) {
            EXPECT_FALSE(out.contains(lacks)) << lacks.toStdString() << " in:\n" << out.toStdString();
        }
    }
}

// Without --lang the labels are in the language the window program saved; the
// settings file is only read.
TEST_F(CliRun, SpeaksTheSavedLanguage)
{
    // The label of class 4, which the shared tree cannot fill, so the line is printed in each run
    // and differs only by its language.
    const QByteArray english = "File from 5 Mo to 20 Mo : not found";
    const QByteArray french = "Fichier de 5 Mo \xC3\xA0 20 Mo : pas trouv\xC3\xA9";
    // The choice must be written exactly UK to count: "uk" falls back to French as if nothing had
    // been saved. A --lang on the command line outranks the file.
    const struct Case {
        const char* name;
        const char* saved; // nullptr: no file
        QStringList lang;
        QByteArray expected;
    } cases[] = {
        {"nothing saved", nullptr, {}, french},
        {"English saved", "[KALDERYN]\r\nLANG=UK\r\n", {}, english},
        {"French saved", "[kalderyn]\nlang = FR\n", {}, french},
        {"lower-case uk is no choice", "[KALDERYN]\nLANG=uk\n", {}, french},
        {"--lang wins", "[KALDERYN]\nLANG=UK\n", {"--lang", "fr"}, french},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that a file saved for one does not speak in the next.
        QTemporaryDir config;
        ASSERT_TRUE(config.isValid());
        const std::string file = config.path().toStdString() + "/kalderyn/qvo.ini";
        if (c.saved) {
            fs::create_directories(config.path().toStdString() + "/kalderyn");
            // Binary, so that the CR LF of the first saved text reaches the program, and the
            // comparison at the end, byte for byte.
            std::ofstream(file, std::ios::binary) << c.saved;
            // Write permission is taken away too: a file that can only be read has to be enough
            // for the program.
            fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        }
        const Outcome run = runCli(QStringList{"--search", q(s_tree), "--tests", "0"} + c.lang, config.path());
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.expected)) << run.out.toStdString();
        if (c.saved) {
            std::ifstream in(file, std::ios::binary);
            // The whole content is compared, so a rewrite that kept the language but changed line
            // ends or spacing would be noticed.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.saved) << "never written";
        } else {
            // With nothing saved, the run must not leave a settings folder behind either.
            EXPECT_FALSE(fs::exists(config.path().toStdString() + "/kalderyn")) << "nothing made";
        }
    }
}

// Everything is said in one language, errors included: --lang, else the saved
// choice, else the locale's (French for fr, C or none; English for any other).
TEST_F(CliRun, SpeaksOneLanguageFromTheSavedChoiceOrTheLocale)
{
    // One sample from each kind of output: a search result, a failure on a path, a usage error and
    // the help. A program that chose its language in several places could get some right and
    // others wrong.
    struct Said {
        QByteArray label, missingFolder, unknownOption, help;
    };
    // The label runs across a line break, so that the result line and the message after it are
    // both held to the same language.
    const Said english{"File from 5 Mo to 20 Mo : not found\nSome files could not be found",
                       "Path not found: ", "kalderyn-cli: unknown option '--bogus'\nUsage: kalderyn-cli",
                       "Exit status:"};
    const Said french{"Fichier de 5 Mo \xC3\xA0 20 Mo : pas trouv\xC3\xA9\nCertains fichiers",
                      "Chemin d'acc\xC3\xA8s introuvable : ",
                      "kalderyn-cli: option inconnue '--bogus'\nUsage : kalderyn-cli", "Code de sortie :"};
    // The C locale's character set is ASCII: the letters lose their accents.
    const Said frenchAscii{"Fichier de 5 Mo a 20 Mo : pas trouve\nCertains fichiers", "Chemin d'acces introuvable : ",
                           "kalderyn-cli: option inconnue '--bogus'\nUsage : kalderyn-cli", "Code de sortie :"};
    // The rows combine the three sources in order. For example, de_DE with "uk" saved has no valid
    // choice in the file, so the locale decides and gives English; C with UK saved and "--lang fr"
    // gives French, in ASCII.
    const struct Case {
        const char* lang;
        const char* saved; // nullptr: no file
        const char* langArgument;
        // A reference to one of the three texts above, which live until the end of the test.
        const Said& said;
    } cases[] = {
        {"de_DE.UTF-8", nullptr, nullptr, english},
        {"fr_FR.UTF-8", nullptr, nullptr, french},
        {"C", nullptr, nullptr, frenchAscii},
        {"de_DE.UTF-8", "[KALDERYN]\nLANG=FR\n", nullptr, french},
        {"fr_FR.UTF-8", "[KALDERYN]\nLANG=UK\n", nullptr, english},
        {"C", "[KALDERYN]\nLANG=UK\n", nullptr, english},
        {"de_DE.UTF-8", "[KALDERYN]\nLANG=uk\n", nullptr, english},
        {"C", "[KALDERYN]\nLANG=UK\n", "fr", frenchAscii},
        {"fr_FR.UTF-8", nullptr, "en", english},
    };
    const std::string missing = s_dir->path().toStdString() + "/missing";
    for (const Case& c : cases) {
        // saved and langArgument may be null, and a std::string must not be built from null, hence
        // the conditions.
        SCOPED_TRACE(std::string("LANG=") + c.lang + (c.saved ? " saved " + std::string(c.saved) : " nothing saved") +
                     (c.langArgument ? std::string(" --lang ") + c.langArgument : ""));
        QTemporaryDir config;
        ASSERT_TRUE(config.isValid());
        if (c.saved) {
            fs::create_directories(config.path().toStdString() + "/kalderyn");
            std::ofstream(config.path().toStdString() + "/kalderyn/qvo.ini", std::ios::binary) << c.saved;
        }
        // Runs the program with this case's settings, locale and language. args is taken by value,
        // so adding --lang changes the lambda's copy and not the caller's list.
        const auto run = [&](QStringList args) {
            if (c.langArgument)
                args << "--lang" << c.langArgument;
            kalderyn::testing::CliRun how;
            how.program = QStringLiteral(KALDERYN_CLI_PATH);
            how.configHome = config.path();
            how.lang = c.lang;
            return kalderyn::testing::runCliProcess(how, args);
        };
        const Outcome search = run({"--search", q(s_tree), "--tests", "0"});
        EXPECT_EQ(search.status, 0) << search.err.toStdString();
        EXPECT_TRUE(search.out.contains(c.said.label)) << search.out.toStdString();

        const Outcome folder = run({"--folder", q(missing)});
        EXPECT_EQ(folder.status, 1);
        // Compared as a whole: the message, the path and one newline, so a second line in another
        // language would fail.
        EXPECT_EQ(folder.err, c.said.missingFolder + QByteArray::fromStdString(missing) + "\n");

        const Outcome bogus = run({"--bogus"});
        EXPECT_EQ(bogus.status, 2);
        // Only the beginning is fixed; the usage text goes on after it.
        EXPECT_TRUE(bogus.err.startsWith(c.said.unknownOption)) << bogus.err.toStdString();

        const Outcome help = run({"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.contains(c.said.help)) << help.out.toStdString();
    }
}

// A relative XDG_CONFIG_HOME names no folder: the saved choice is read from the home's
// .config, as the window writes it, never from a folder of the working directory.
TEST_F(CliRun, RelativeXdgConfigHomeIsIgnored)
{
    // The two settings files disagree on purpose: the home's .config says UK, and conf under the
    // working directory says FR.
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const std::string root = top.path().toStdString();
    fs::create_directories(root + "/home/.config/kalderyn");
    std::ofstream(root + "/home/.config/kalderyn/qvo.ini", std::ios::binary) << "[KALDERYN]\nLANG=UK\n";
    fs::create_directories(root + "/conf/kalderyn");
    std::ofstream(root + "/conf/kalderyn/qvo.ini", std::ios::binary) << "[KALDERYN]\nLANG=FR\n";
    kalderyn::testing::CliRun how;
    how.program = QStringLiteral(KALDERYN_CLI_PATH);
    // Relative on purpose. Taken from the working directory it would lead to the file that says
    // FR.
    how.configHome = "conf";
    how.home = top.path() + "/home";
    how.workingDirectory = top.path();
    // The locale would give French as well, so English can come from one place here: the file
    // under the home folder. Neither a wrong file nor an ignored one can pass by chance.
    how.lang = "fr_FR.UTF-8";
    const Outcome run = kalderyn::testing::runCliProcess(how, {"--search", q(s_tree), "--tests", "0"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("File from 5 Mo to 20 Mo : not found")) << run.out.toStdString();
}

// A drive test stopped by Ctrl-C: what was read is written, marked cut, never kept, and
// the exit status is 130, as a shell gives a command ended by Ctrl-C. The drive: a loop
// device over faultfs's slow file, each read 20 ms late. Root only (loop devices).
class CliStopped : public kalderyn::test::FaultFsTest {};

TEST_F(CliStopped, ADriveTestStoppedByCtrlCExits130)
{
    if (::geteuid() != 0 || ::access("/dev/loop-control", R_OK | W_OK) != 0)
        GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=slow,slow_size=67108864,slow_ms=20");
    QProcess losetup;
    // --find --show takes a free loop device and prints its name. --direct-io=on has it read the
    // backing file without going through that file's page cache, so the delay of the slow file is
    // really met.
    losetup.start("losetup", {"--direct-io=on", "--read-only", "--find", "--show", q(faultFs.path("slow"))});
    if (!losetup.waitForFinished(10000) || losetup.exitCode() != 0)
        GTEST_SKIP() << "losetup over the FUSE file failed";
    // losetup ends the name with a newline, which would otherwise become part of the path given to
    // the program.
    const QString loop = QString::fromUtf8(losetup.readAllStandardOutput()).trimmed();
    // Settings and results both go to a new folder, so a results file found at the end could only
    // come from this run.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_DATA_HOME", home.path() + "/data");
    cli.setProcessEnvironment(environment);
    cli.start(KALDERYN_CLI_PATH, {"--json", "--lang", "en", "--scan", "full", loop});
    ASSERT_TRUE(cli.waitForStarted(10000));
    // Leaves the program time to start and to be inside its scan, so that there is something read
    // to write when the signal comes.
    kalderyn::test::sleepMs(1500);
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    const bool ended = cli.waitForFinished(60000);
    // Detached before the result is asserted: a failed ASSERT leaves the test at once and would
    // leave the loop device attached.
    QProcess::execute("losetup", {"-d", loop});
    ASSERT_TRUE(ended);
    // The signal must be handled and turned into an exit code. A process killed by the signal
    // itself would be reported as CrashExit; 130 is 128 plus 2, the number of SIGINT.
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130) << cli.readAllStandardError().toStdString();
    // Standard output must hold a document even though the test was stopped; an unparsable one
    // would give an empty object, and the check of "cut" would fail.
    const QJsonObject doc = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    EXPECT_TRUE(doc["scan"]["cut"].toBool());
    EXPECT_FALSE(QFile::exists(home.path() + "/data/kalderyn/results.sqlite3"));
}

// Over faultfs: a file that never ends is read to its listed size, and one that
// shrank after the listing is counted by what came, its listed size given beside.
class CliOverFaultFs : public kalderyn::test::FaultFsTest {};

TEST_F(CliOverFaultFs, EndlessAndShrinkingFilesCountWhatWasReadUpToTheListedSize)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=endless:shrinking,endless_size=1048576,shrink_listed=2097152,"
                                   "shrink_served=102400");
    // The files are given by the folder, so both are listed first and read afterwards, with the
    // listed size as the upper bound for each.
    const Outcome run = runCli({"--json", "--folder", q(faultFs.root())});
    ASSERT_TRUE(run.status == 0 || run.status == 3) << run.status << run.err.toStdString();
    const QJsonObject test = parseDocument(run.out)["tests"][0].toObject();
    // 1048576 bytes of the endless file and 102400 of the shrinking one make 1150976: what was
    // served counts, not the 2097152 bytes announced.
    EXPECT_EQ(test["bytes"].toInteger(), 1048576 + 102400);
    // Indexed by path, since the order in which the folder lists its two files is not part of the
    // test.
    std::map<QString, QJsonObject> files;
    for (const QJsonValue& file : test["files"].toArray())
        files[file["path"].toString()] = file.toObject();
    ASSERT_EQ(files.size(), 2u);
    const QJsonObject endless = files[q(faultFs.path("endless"))];
    EXPECT_EQ(endless["bytes"].toInteger(), 1048576);
    // This file gave as much as was listed, so there is no difference to report.
    EXPECT_FALSE(endless.contains("listed_bytes"));
    const QJsonObject shrinking = files[q(faultFs.path("shrinking"))];
    EXPECT_EQ(shrinking["bytes"].toInteger(), 102400);
    // Kept beside the bytes read, so that a reader of the document can see that the file came up
    // short.
    EXPECT_EQ(shrinking["listed_bytes"].toInteger(), 2097152);
}

// A drive whose medium fails to read from 4 MiB on: a loop device over faultfs's eio
// file. The scan keeps the four zones read before the error and says where and why,
// with exit status 5, nothing kept; a device whose first read fails gives the error
// alone, with exit status 1, as before. Root only (loop devices).
TEST_F(CliOverFaultFs, ADriveTestCutByAReadErrorGivesWhatWasReadBefore)
{
    if (::geteuid() != 0 || ::access("/dev/loop-control", R_OK | W_OK) != 0)
        GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=eio,eio_size=8388608,eio_offset=4194304");
    // The same file from its start, and from the first byte that fails.
    std::vector<std::string> loops;
    // Two devices over one file of 8388608 bytes: the first starts at 0 and can be read for its
    // first half; the second starts at 4194304, so its very first byte fails.
    for (const char* from : {"0", "4194304"}) {
        QProcess losetup;
        losetup.start("losetup",
                      {"--direct-io=on", "--read-only", "--offset", from, "--find", "--show", q(faultFs.path("eio"))});
        // Leaves the loop on the first failure; the number of names gathered then tells whether
        // both devices are there.
        if (!losetup.waitForFinished(10000) || losetup.exitCode() != 0)
            break;
        loops.push_back(QString::fromUtf8(losetup.readAllStandardOutput()).trimmed().toStdString());
    }
    // Detaches as many devices as were attached, be it none, one or two, so it also serves when
    // the second losetup failed.
    const auto detach = [&] {
        for (const std::string& loop : loops)
            QProcess::execute("losetup", {"-d", q(loop)});
    };
    if (loops.size() != 2) {
        detach();
        GTEST_SKIP() << "losetup over the FUSE file failed";
    }
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString drive = q(loops[0]);
    // The scan and the access test are asked for together, to see what becomes of the second when
    // the first meets the error.
    const Outcome partial = runCli({"--json", "--lang", "en", "--scan", drive, "--access", drive}, config.path());
    const Outcome none = runCli({"--json", "--lang", "en", "--scan", q(loops[1])}, config.path());
    // The runs are over, so the devices go before the checks, whatever these find.
    detach();

    EXPECT_EQ(partial.status, 5) << partial.err.toStdString();
    // Checked against the schema where the fakes make the same document (cli_session.cpp).
    const QJsonObject doc = QJsonDocument::fromJson(partial.out).object();
    const QJsonObject scan = doc["scan"].toObject();
    EXPECT_TRUE(scan["cut"].toBool());
    // The points cover what lies before byte 4194304; the zone that failed adds no point, and the
    // average is still given from these four.
    EXPECT_EQ(scan["points"].toArray().size(), 4);
    EXPECT_FALSE(scan["average"].isNull());
    const QJsonObject failure = scan["read_error"].toObject();
    // The position is that of the first byte the file refuses, counted from the start of the
    // device.
    EXPECT_EQ(failure["position_bytes"].toInteger(), 4194304);
    EXPECT_EQ(failure["path"].toString(), drive);
    EXPECT_EQ(failure["message"].toString(), "Input/output error");
    // The access test is present in the document and marked cut, with no read made, rather than
    // left out.
    EXPECT_TRUE(doc["access"]["cut"].toBool());
    EXPECT_EQ(doc["access"]["random"]["reads"].toInt(), 0);
    const QString said = QString::fromUtf8(partial.err);
    // The position is said twice, in bytes and in Mo of a million bytes: 4194304 gives 4.2, where
    // units of 1048576 would give 4.0.
    EXPECT_TRUE(said.contains("Read error at byte 4194304 (4.2 Mo): Input/output error: " + drive))
        << said.toStdString();

    // A cut result is not kept: no results file was even made.
    EXPECT_FALSE(QFile::exists(config.path() + "/data/kalderyn/results.sqlite3"));

    // Nothing was read before this error, so there is no partial result to write: standard output
    // stays empty, and the status is 1 instead of 5.
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.out.isEmpty()) << none.out.toStdString();
    const QString error = QString::fromUtf8(none.err);
    EXPECT_TRUE(error.contains("Input/output error: " + q(loops[1]))) << error.toStdString();
}

} // namespace

// A signal that lands while a large JSON document is written: the document is
// finished, then the program ends with the signal's status; a second signal ends it
// at once. The reader holds back so that the program is caught inside its write.
TEST(CliSignals, ADocumentIsWrittenWholeThenTheSignalEndsTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/many";
    fs::create_directories(folder);
    // About 230 KB of JSON, far more than a pipe holds; empty files, so the run is
    // short (the document is written all the same, with "timed": false).
    for (int i = 0; i < 600; ++i)
        writeFile(folder + "/" + std::string(200, 'n') + std::to_string(i), 0);

    // Each case sends its signals in order. Whole says whether the reader will then empty the pipe
    // and expect the full document, or leave it full to see the program end regardless.
    struct Case {
        const char* name;
        std::vector<int> sent;
        int endsWith;
        bool whole;
    } const cases[] = {
        {"one SIGTERM: the whole document, then SIGTERM", {SIGTERM}, SIGTERM, true},
        {"one SIGINT", {SIGINT}, SIGINT, true},
        {"SIGTERM then SIGINT: at once", {SIGTERM, SIGINT}, SIGINT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int out[2];
        // Both ends close on exec, so the child does not inherit them as such; it gets the writing
        // end through dup2 below, whose copy on standard output stays open.
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Standard error goes to /dev/null, so no message can mix with the document or block the
        // child.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string program = KALDERYN_CLI_PATH;
        std::vector<std::string> words{program, "--json", "--lang", "fr", "--folder", folder};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        // Once the child holds its copy, the parent's writing end must be closed too: while it is
        // open, the reading loop below would never see the end of the pipe.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);

        // The first bytes: the program is writing the document, and the pipe is full.
        QByteArray document;
        char buffer[65536];
        // Waits until the document has begun, and takes a single byte so that the pipe can fill up
        // behind it.
        const ssize_t first = ::read(out[0], buffer, 1);
        ASSERT_EQ(first, 1);
        // Kept, because the document would not parse without its first character.
        document.append(buffer, 1);
        // Time for the program to fill the pipe and be held inside its write before the first
        // signal arrives.
        kalderyn::test::sleepMs(50);
        for (const int signal : c.sent) {
            ::kill(pid, signal);
            // A pause after each signal, so that the second comes as a separate event once the
            // first has been dealt with.
            kalderyn::test::sleepMs(50);
        }
        int status = 0;
        if (c.whole) {
            // With WNOHANG, 0 means that the child has not ended. It took the signal but is still
            // waiting for room in the pipe.
            EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "still writing";
            // The pipe is emptied before the blocking waitpid: the other way round, the child
            // would wait for a reader and the test for the child. read gives 0 once the child has
            // ended and its end is closed.
            for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
                document.append(buffer, static_cast<int>(got));
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            const QJsonObject parsed = parseDocument(document);
            // The 600 entries show that nothing was cut, neither before the signal nor after it.
            EXPECT_EQ(parsed["tests"].toArray().at(0)["files"].toArray().size(), 600);
        } else {
            // Nothing is read here: the program must end although its pipe is still full and the
            // document unfinished.
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        }
        ::close(out[0]);
        // Ended by the signal itself, not by an exit code, so that a parent process sees the real
        // cause. With two signals, the second is the one reported.
        EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.endsWith);
    }
}

int main(int argc, char** argv)
{
    // Made before the tests run and alive until they have finished, as the Qt classes used by the
    // tests, QProcess among them, expect an application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Gives 0 when the tests pass and 1 otherwise, which becomes the program's exit status.
    return RUN_ALL_TESTS();
}
