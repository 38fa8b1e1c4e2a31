// Hostile trees and paths given to the built kalderyn-cli: pseudo-files of /proc and
// /sys, a tree deeper than the longest path, a path past that limit, a folder and a
// file the user may not read, a sparse file whose size passes 4 GiB by a test
// file's size. Each ends at once with a clear
// text or an honest outcome; none hangs or takes the wrong file.
#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "cli_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Outcome = kalderyn::testing::CliOutcome;

// Runs kalderyn-cli in French whatever the user saved, as the unprivileged user
// "nobody" when asUser.
Outcome runCli(const QStringList& args, bool asUser = false)
{
    kalderyn::testing::CliRun how;
    how.program = QStringLiteral(KALDERYN_CLI_PATH);
    how.configHome = "/nonexistent";
    how.asNobody = asUser;
    return kalderyn::testing::runCliProcess(how, args);
}

QString q(const std::string& path)
{
    return QString::fromStdString(path);
}

void writeFile(int folderFd, const char* name, std::size_t bytes)
{
    const int fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string data(bytes, 'k');
    ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fd);
}

// A folder name near the longest the system takes: a chain of them passes the longest
// path in a few levels.
const std::string LongName(250, 'd');

// A chain of LongName folders depth levels deep below root, made one level at a time
// through descriptors, since its full path passes the system's limit; with a 300 KiB
// file at the depth given, and one at the bottom.
void makeDeepTree(const std::string& root, int depth, int fileDepth)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 1; level <= depth; ++level) {
        ASSERT_EQ(::mkdirat(fd, LongName.c_str(), 0755), 0);
        const int next = ::openat(fd, LongName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        if (level == fileDepth)
            writeFile(fd, "reachable.bin", 300 * 1024);
    }
    writeFile(fd, "bottom.bin", 600 * 1024);
    ::close(fd);
}

// Takes down what makeDeepTree made, bottom-up through descriptors held on every
// level, since the bottom's path is too long to name.
void removeDeepTree(const std::string& root)
{
    std::vector<int> levels;
    for (int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0;
         fd = ::openat(fd, LongName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
        levels.push_back(fd);
    for (std::size_t i = levels.size(); i-- > 0;) {
        for (const char* file : {"reachable.bin", "bottom.bin"})
            ::unlinkat(levels[i], file, 0);
        if (i + 1 < levels.size())
            ::unlinkat(levels[i], LongName.c_str(), AT_REMOVEDIR);
        ::close(levels[i]);
    }
}

class CliHostile : public testing::Test {
protected:
    std::string path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    QTemporaryDir m_dir;
};

// Pseudo-files linked into a measured folder: /proc files list as empty, whatever
// they would give (pagemap gives bytes for ever); a /sys file listed at a page
// gives a few bytes. Each run ends with what was really read.
TEST_F(CliHostile, PseudoFilesEndWithWhatWasRead)
{
    const struct Case {
        const char* what;
        const char* target;
        int status;
        const char* errHas;
    } cases[] = {
        {"endless /proc file", "/proc/self/pagemap", 3, "Aucun octet n'a pu être lu"},
        {"/proc text", "/proc/self/status", 3, "Aucun octet n'a pu être lu"},
        {"/proc folder", "/proc/self", 1, "Accès au fichier refusé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (::access(c.target, R_OK) != 0)
            continue;
        const std::string folder = path(std::string("pseudo-") + std::to_string(&c - cases));
        fs::create_directory(folder);
        fs::create_symlink(c.target, folder + "/pseudo");
        const Outcome run = runCli({"--folder", q(folder)});
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(c.errHas)) << run.err.toStdString();
    }

    const char* const sysFile = "/sys/devices/system/cpu/online";
    struct stat st {};
    if (::stat(sysFile, &st) != 0 || st.st_size <= 0)
        GTEST_SKIP() << sysFile << " is not here to try";
    fs::create_directory(path("sys"));
    fs::create_symlink(sysFile, path("sys/online"));
    const Outcome run = runCli({"--json", "--folder", q(path("sys"))});
    EXPECT_EQ(kalderyn::testing::jsonSchemaProblems(run.out).toStdString(), "") << run.out.toStdString();
    const QJsonObject test = QJsonDocument::fromJson(run.out).object().value("tests").toArray().at(0).toObject();
    const QJsonObject file = test.value("files").toArray().at(0).toObject();
    EXPECT_GT(file.value("bytes").toInteger(), 0);
    EXPECT_LT(file.value("bytes").toInteger(), st.st_size) << run.out.toStdString();
    EXPECT_EQ(file.value("listed_bytes").toInteger(), st.st_size);
    EXPECT_EQ(test.value("bytes").toInteger(), file.value("bytes").toInteger());
}

// A tree deeper than the longest path the system takes: the search walks what it
// can name, takes the file within reach, passes the rest by and ends.
TEST_F(CliHostile, ATreeDeeperThanTheLongestPathEndsTheSearch)
{
    const std::string root = path("deep");
    fs::create_directory(root);
    // Each level adds 251 bytes: the bottom lies past PATH_MAX, the first file well within.
    const int depth = PATH_MAX / static_cast<int>(LongName.size() + 1) + 2;
    const int fileDepth = 4;
    ASSERT_NO_FATAL_FAILURE(makeDeepTree(root, depth, fileDepth));

    const Outcome run = runCli({"--json", "--tests", "0", "--search", q(root)});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(kalderyn::testing::jsonSchemaProblems(run.out).toStdString(), "") << run.out.left(400).toStdString();
    std::string reachable = root;
    for (int level = 0; level < fileDepth; ++level)
        reachable += "/" + LongName;
    reachable += "/reachable.bin";
    EXPECT_TRUE(run.out.contains(QByteArray::fromStdString('"' + reachable + '"'))) << run.out.left(400).toStdString();
    EXPECT_FALSE(run.out.contains("bottom.bin"));

    // Named from the top, a folder past the limit is refused with its own text.
    std::string tooLong = root;
    while (tooLong.size() <= PATH_MAX)
        tooLong += "/" + LongName;
    const Outcome folder = runCli({"--folder", q(tooLong)});
    EXPECT_EQ(folder.status, 1);
    EXPECT_TRUE(folder.out.isEmpty());
    EXPECT_TRUE(folder.err.startsWith("Nom de fichier incorrect : ")) << folder.err.left(200).toStdString();

    removeDeepTree(root);
}

// A folder and a file the user may not read: each refused with its own text, the
// folder passed over by a search.
TEST_F(CliHostile, UnreadableFolderAndFileAreRefusedWithTheirOwnText)
{
    if (::geteuid() == 0 && runCli({"--version"}, true).status != 0)
        GTEST_SKIP() << "kalderyn-cli cannot be run as an unprivileged user here";
    ASSERT_EQ(::chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
    fs::create_directories(path("tree/closed"));
    int fd = ::open(path("tree/closed").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_NO_FATAL_FAILURE(writeFile(fd, "inside.bin", 300 * 1024));
    ::close(fd);
    fs::create_directories(path("secret"));
    fd = ::open(path("secret").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_NO_FATAL_FAILURE(writeFile(fd, "secret.bin", 300 * 1024));
    ::close(fd);
    ASSERT_EQ(::chmod(path("tree/closed").c_str(), 0), 0);
    ASSERT_EQ(::chmod(path("secret/secret.bin").c_str(), 0), 0);

    const Outcome folder = runCli({"--folder", q(path("tree/closed"))}, true);
    EXPECT_EQ(folder.status, 1);
    EXPECT_TRUE(folder.out.isEmpty());
    EXPECT_EQ(folder.err.toStdString(), "Accès au dossier refusé : " + path("tree/closed") + "\n");

    const Outcome file = runCli({"--json", "--folder", q(path("secret"))}, true);
    EXPECT_EQ(file.status, 1);
    EXPECT_TRUE(file.out.isEmpty()) << "no half document";
    EXPECT_EQ(file.err.toStdString(), "Accès au fichier refusé : " + path("secret/secret.bin") + "\n");

    const Outcome search = runCli({"--tests", "0", "--search", q(path("tree"))}, true);
    EXPECT_EQ(search.status, 0) << search.err.toStdString();
    EXPECT_TRUE(search.out.startsWith("Fichier de 200 Ko à 500 Ko : pas trouvé\n")) << search.out.toStdString();

    ::chmod(path("tree/closed").c_str(), 0755);
}

// The system hides from a user who neither owns a file nor may write it whether its pages
// stayed cached (it says every page is there): nothing false is said then. The file's
// cache_dropped is null, and no "cache not dropped" caveat comes of it; the device counter
// says where the bytes came from. Its owner is still told what the system says.
TEST_F(CliHostile, AFileOfAnotherOwnerIsNotSaidCachedWhenTheSystemWillNotTell)
{
    if (::geteuid() != 0 || runCli({"--version"}, true).status != 0)
        GTEST_SKIP() << "needs root to run kalderyn-cli as another user than the files' owner";
    ASSERT_EQ(::chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
    fs::create_directories(path("others"));
    int fd = ::open(path("others").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_NO_FATAL_FAILURE(writeFile(fd, "theirs.bin", 2 * 1024 * 1024));
    ::close(fd);
    ::sync();
    struct Case {
        const char* who;
        bool asNobody;
    };
    for (const Case c : {Case{"another user", true}, Case{"the owner", false}}) {
        SCOPED_TRACE(c.who);
        const Outcome run = runCli({"--json", "--no-save", "--tests", "1", "--folder", q(path("others"))}, c.asNobody);
        ASSERT_TRUE(run.status == 0 || run.status == 3) << run.err.toStdString(); // 3: too quick to time
        const QJsonObject document = QJsonDocument::fromJson(run.out).object();
        const QJsonObject test = document["tests"].toArray().at(0).toObject();
        const QJsonValue dropped = test["files"].toArray().at(0).toObject()["cache_dropped"];
        EXPECT_EQ(dropped.isNull(), c.asNobody) << run.out.toStdString();
        if (!c.asNobody)
            continue;
        for (const QJsonValue caveat : test["caveats"].toArray())
            EXPECT_NE(caveat.toObject()["kind"].toString(), "cache_kept") << run.out.toStdString();
    }
}

// A sparse file of 4 GiB + 300 KiB is not a 300 KiB file: a search never takes it
// for the first size class, as a size kept in 32 bits would.
TEST_F(CliHostile, ASizePastFourGiBIsNotTakenForItsLowBits)
{
    const std::string folder = path("sparse");
    fs::create_directory(folder);
    const std::string file = folder + "/wraps.bin";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const int sized = ::ftruncate(fd, (off_t{1} << 32) + 300 * 1024);
    ::close(fd);
    if (sized != 0)
        GTEST_SKIP() << "this file system holds no file of that size";

    const Outcome run = runCli({"--tests", "0", "--search", q(folder)});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Fichier de 200 Ko à 500 Ko : pas trouvé\n")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("wraps.bin"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
