// The directory lister and the file reader on real files made at run time.
#include "platform_support.h"

#include "core/errors.h"
#include "platform/dirlister.h"
#include "platform/filereader.h"
#include "platform/outputfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#ifndef KALDERYN_OPENPROBE
#error "KALDERYN_OPENPROBE must name the probe executable"
#endif

namespace kalderyn::platform {
namespace {

using core::DirEntry;
namespace fs = std::filesystem;

// The f_type value that statfs reports for tmpfs; the test on /dev/shm is skipped unless it finds
// it there.
constexpr std::uint32_t tmpfsMagic = 0x01021994;

// The pointer leads into the caller's vector and holds only while that vector lives unchanged;
// null means the name is not listed. The scan goes on after a match so that a name listed twice
// fails the test.
const DirEntry* findEntry(const std::vector<DirEntry>& entries, const std::string& name)
{
    const DirEntry* found = nullptr;
    for (const auto& e : entries) {
        if (e.name == name) {
            EXPECT_EQ(found, nullptr) << "listed twice: " << name;
            found = &e;
        }
    }
    return found;
}

// Reads the whole file through the reader, returning the bytes and the size of every read.
std::string readAll(core::OpenFile& file, std::vector<std::size_t>* reads = nullptr)
{
    // The buffer size fixes the read sizes the tests expect: 20000 bytes come as 8192, 8192 and
    // 3616.
    std::array<std::byte, 8192> buffer{};
    std::string data;
    for (;;) {
        const std::size_t n = file.read(buffer);
        // The size is noted before the end is tested, so a recorded list closes with the 0 that
        // marked the end of the file.
        if (reads)
            reads->push_back(n);
        if (n == 0)
            return data;
        data.append(reinterpret_cast<const char*>(buffer.data()), n);
    }
}

// The count includes the descriptor the iterator itself holds on /proc/self/fd, so only the
// difference between two calls means anything.
int openDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Each test starts with an empty folder of its own, with a lister and a reader to try on it, and
// the folder goes away with all it holds afterwards. The helpers take names relative to that
// folder.
class RealFiles : public testing::Test {
protected:
    void SetUp() override { m_dir = test::makeTempFolder("/var/tmp"); }
    void TearDown() override { test::removeTree(m_dir); }

    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    // This mask asks for the whole folder, names without a dot such as "sub" included.
    std::string mask() const { return m_dir + "/*.*"; }
    // The content is test::pattern(size), so a reading test can compare what it got with the same
    // call. The full path comes back, ready to be opened.
    std::string write(const std::string& name, std::size_t size) const
    {
        test::writeFile(path(name), test::pattern(size));
        return path(name);
    }
    // The mode given to mkdir is cut down by the umask, so chmod sets the exact one afterwards. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void folder(const std::string& name, mode_t mode = 0755) const
    {
        ASSERT_EQ(::mkdir(path(name).c_str(), 0755), 0);
        ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
    }
    // The target is stored as written: a relative one is resolved from the link's own folder, and
    // it need not exist.
    void link(const std::string& name, const std::string& target) const
    {
        ASSERT_EQ(::symlink(target.c_str(), path(name).c_str()), 0);
    }
    void socketAt(const std::string& name) const
    {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A path in sun_path has to leave room for its final zero. The copy below writes none; the
        // zeroed address supplies it.
        ASSERT_LT(path(name).size(), sizeof address.sun_path);
        path(name).copy(address.sun_path, sizeof address.sun_path - 1);
        // It is bind that makes the socket's entry in the folder, and that entry stays once the
        // descriptor is closed.
        EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(s);
    }

    std::string m_dir;
    PosixDirectoryLister m_lister;
    PosixFileReader m_reader;
};

TEST_F(RealFiles, ListsEveryKindOfEntryWithItsAttributeWord)
{
    const std::string latin1Name = std::string("caf\xe9") + ".bin"; // not valid UTF-8
    write("plain.bin", 20000);
    write(".hidden", 5);
    write("readonly.txt", 7);
    ASSERT_EQ(::chmod(path("readonly.txt").c_str(), 0444), 0);
    write("empty", 0);
    write(latin1Name, 3);
    folder("sub");
    folder("disc", 0555);
    folder(".config");
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
    socketAt("sock");
    link("tofile", "plain.bin");
    link("todir", "sub");
    link("loop", ".");
    link("dangling", "nowhere");
    link(".hiddenlink", "plain.bin");

    struct Case {
        std::string name;
        std::uint32_t attr;
        std::uint64_t size;
    };
    // Regular files carry 32, folders 16, pipes and sockets 4, links 1024; a leading dot adds 2,
    // and the 0444 file gets 1 while the 0555 folder does not. A link has its target's size when
    // that is a file and 0 otherwise, so ".hiddenlink" is 1024 + 2 = 1026 with 20000 bytes. The
    // Latin-1 name must come back byte for byte.
    const Case cases[] = {
        {"plain.bin", 32, 20000}, {".hidden", 32 | 2, 5},  {"readonly.txt", 32 | 1, 7},
        {"empty", 32, 0},         {latin1Name, 32, 3},     {"sub", 16, 0},
        {"disc", 16, 0},          {".config", 16 | 2, 0},  {"pipe", 4, 0},
        {"sock", 4, 0},           {"tofile", 1024, 20000}, {"todir", 1024, 0},
        {"loop", 1024, 0},        {"dangling", 1024, 0},   {".hiddenlink", 1024 | 2, 20000},
    };

    const std::vector<DirEntry> all = m_lister.list(mask());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DirEntry* e = findEntry(all, c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->attr, c.attr);
        EXPECT_EQ(e->size, c.size);

        // The same entry looked up by its own path, as a chosen file is.
        const std::vector<DirEntry> one = m_lister.list(path(c.name));
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].name, c.name);
        EXPECT_EQ(one[0].attr, c.attr);
        EXPECT_EQ(one[0].size, c.size);
    }

    // Nothing else is listed but the folder's own "." and "..", never marked hidden.
    std::size_t others = 0;
    for (const DirEntry& e : all) {
        if (e.name == "." || e.name == "..") {
            EXPECT_EQ(e.attr & 2u, 0u) << e.name;
        } else {
            ++others;
        }
    }
    // Every case was found once above, so an equal count means that no further entry was listed.
    EXPECT_EQ(others, std::size(cases));
    // "." is checked only if the lister gives it; its word is then that of a plain folder, despite
    // the leading dot.
    if (const DirEntry* self = findEntry(all, ".")) {
        EXPECT_EQ(self->attr, 16u);
    }
}

// An empty list is the answer to all of these masks, and an exception would fail the test. An
// existing folder with nothing in it still lists two entries, which tells it from a missing one.
TEST_F(RealFiles, MasksThatNameNothingListNothing)
{
    write("plain.bin", 10);
    folder("sub");
    const std::string masks[] = {
        path("missing"),       // no such entry
        path("missing/*.*"),   // no such folder
        path("plain.bin/*.*"), // a file is no folder
        path("*.bin"),         // only "*.*" is a pattern; anything else is a name
        path("sub/"),          // no name at all
    };
    for (const std::string& m : masks) {
        SCOPED_TRACE(m);
        EXPECT_TRUE(m_lister.list(m).empty());
    }
    EXPECT_EQ(m_lister.list(path("sub/*.*")).size(), 2u); // "." and ".." only
}

TEST_F(RealFiles, SparseFileOverFourGiBListsItsTrueSize)
{
    // This is 4294967296 + 307200 = 4295274496 bytes; a size cut to 32 bits would come back as
    // 307200. ftruncate extends the file without writing data, so a file system with sparse files
    // needs hardly any space for it.
    const std::uint64_t size = (std::uint64_t{4} << 30) + 300 * 1024;
    const int fd = ::open(path("big.iso").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // The result is kept so that the descriptor is closed before the skip leaves the test.
    const int truncated = ::ftruncate(fd, static_cast<off_t>(size));
    ::close(fd);
    if (truncated != 0)
        GTEST_SKIP() << "this file system holds no file of that size";

    const DirEntry* e = nullptr;
    const std::vector<DirEntry> all = m_lister.list(mask());
    e = findEntry(all, "big.iso");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->size, size);
    const std::vector<DirEntry> one = m_lister.list(path("big.iso"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size, size);
}

// Folders of the root are plain (16) on the root's volume and mount points (16|1024) otherwise,
// so the walk never leaves the volume it starts on nor enters /proc.
TEST(RealSystemFolders, MountPointsAreNotPlainFolders)
{
    struct stat root {};
    ASSERT_EQ(::stat("/", &root), 0);
    PosixDirectoryLister lister;
    const std::vector<DirEntry> all = lister.list("/*.*");
    ASSERT_FALSE(all.empty());
    int mountPoints = 0;
    for (const DirEntry& e : all) {
        if (e.name == "." || e.name == "..")
            continue;
        SCOPED_TRACE(e.name);
        struct stat st {};
        // lstat does not follow links, so a link to a folder, as /bin often is, is passed over by
        // the S_ISDIR test instead of being taken for a folder of the root.
        ASSERT_EQ(::lstat(("/" + e.name).c_str(), &st), 0);
        if (!S_ISDIR(st.st_mode))
            continue;
        // Two folders are on the same volume when their st_dev is equal; a folder of the root with
        // another st_dev has something mounted on it.
        const bool elsewhere = st.st_dev != root.st_dev;
        mountPoints += elsewhere;
        // The hidden bit is masked out because a folder of the root may have a dotted name. What
        // remains is 16, or 16 + 1024 = 1040 for a mount point.
        EXPECT_EQ(e.attr & ~2u, elsewhere ? 16u | 1024u : 16u);
    }
    struct stat proc {};
    // When /proc is a volume of its own, at least one mount point must have been met, or the loop
    // above never tried that case.
    if (::stat("/proc", &proc) == 0 && proc.st_dev != root.st_dev) {
        EXPECT_GT(mountPoints, 0);
    }

    // A device looked up by its own path gets the same 4 as a pipe or a socket.
    const std::vector<DirEntry> devNull = lister.list("/dev/null");
    ASSERT_EQ(devNull.size(), 1u);
    EXPECT_EQ(devNull[0].attr, 4u);
}

TEST_F(RealFiles, ReadsRegularFilesToTheEndInBlocks)
{
    const std::string latin1Name = std::string("r\xe9sum\xe9") + ".dat";
    struct Case {
        std::string name;
        std::size_t size;
        std::string opened; // what is handed to the reader; the file itself when empty
        std::vector<std::size_t> reads;
    };
    // A file of exactly one block still takes a second read, as only a read of 0 tells the end.
    // The linked file gives 8192 + 808 = 9000 bytes, the size of its target and not that of the
    // link.
    const Case cases[] = {
        {"empty", 0, "", {0}},
        {"oneblock", 8192, "", {8192, 0}},
        {"three", 20000, "", {8192, 8192, 3616, 0}},
        {latin1Name, 100, "", {100, 0}},
        {"target", 9000, "link", {8192, 808, 0}}, // a link to a file is read through
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.size);
        if (!c.opened.empty())
            link(c.opened, c.name);
        const std::string opened = path(c.opened.empty() ? c.name : c.opened);

        auto file = m_reader.open(opened);
        std::vector<std::size_t> reads;
        EXPECT_EQ(readAll(*file, &reads), test::pattern(c.size));
        EXPECT_EQ(reads, c.reads);
        EXPECT_NO_THROW(file->close());
        if (c.size == 0) {
            EXPECT_TRUE(file->cacheDropped()); // nothing to keep
        }
    }
}

TEST_F(RealFiles, RefusesWhatCannotBeReadWithTheRunTimeText)
{
    folder("sub");
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
    socketAt("sock");
    ::unlink(write("gone.bin", 10).c_str());
    write("plain.bin", 10);
    // A link to itself never resolves, so opening it ends in the system's error for too many
    // links.
    link("self", "self");

    struct Case {
        const char* what;
        std::string path;
        std::string text;
    };
    const std::string accessDenied = "Accès au fichier refusé";
    // The first four exist but are not regular files, and share one text whatever the system says
    // of each. The name of 300 characters is over the 255 bytes that usual Linux file systems
    // allow for one name.
    const Case cases[] = {
        {"folder", path("sub"), accessDenied},
        {"fifo", path("pipe"), accessDenied},
        {"socket", path("sock"), accessDenied},
        {"device", "/dev/null", accessDenied},
        {"vanished file", path("gone.bin"), "Fichier introuvable"},
        {"path through a file", path("plain.bin/x"), "Chemin d'accès introuvable"},
        {"name too long", path(std::string(300, 'n')), "Nom de fichier incorrect"},
        {"link loop", path("self"), "Trop de niveaux de liens symboliques"},
    };

    // If an open did block, SIGALRM would end the whole test program after 20 seconds; alarm(0)
    // after the loop cancels it so that later tests are not hit.
    alarm(20); // a FIFO opened for blocking would wait for a writer forever
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& p = c.path;
        // Counted for each case, so that a descriptor left behind by a refusal shows up with the
        // case that caused it.
        const int before = openDescriptorCount();
        try {
            m_reader.open(p);
            ADD_FAILURE() << "opened";
        } catch (const core::IoError& e) {
            EXPECT_EQ(e.text(), c.text);
            EXPECT_EQ(e.path(), p);
            // The full message is the text, " : " and the path, as in "Fichier introuvable : "
            // followed by the path of gone.bin.
            EXPECT_EQ(std::string(e.what()), c.text + " : " + p);
        }
        EXPECT_EQ(openDescriptorCount(), before) << "descriptor left open";
    }
    alarm(0);
}

TEST_F(RealFiles, TooManyOpenFilesIsReported)
{
    const std::string p = write("plain.bin", 10);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // open returns the lowest free number, and closing it makes that number the next to be given
    // out.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);

    rlimit tight = old;
    // The limit is one more than the highest number allowed. With 0, 1 and 2 in use, the lowest
    // free number is 3, and a limit of 3 refuses the next open while those already open go on
    // working.
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::exception_ptr error;
    try {
        m_reader.open(p);
    } catch (...) {
        error = std::current_exception(); // looked at once descriptors are back: checks may need one
    }
    // The limit is put back before anything is checked, and the saved error is then thrown again
    // to be examined. An empty pointer would mean that the open succeeded.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const core::IoError& e) {
        EXPECT_EQ(e.text(), "Trop de fichiers ouverts");
    }
}

TEST_F(RealFiles, FileLeftWithoutCloseIsClosedAndClosedFileIsNotRead)
{
    const std::string p = write("plain.bin", 10);
    const int before = openDescriptorCount();
    {
        // The inner block destroys the file without a close, and the count must then fall back to
        // what it was before the open.
        auto file = m_reader.open(p);
        EXPECT_EQ(openDescriptorCount(), before + 1);
    }
    EXPECT_EQ(openDescriptorCount(), before);

    auto file = m_reader.open(p);
    file->close();
    std::array<std::byte, 16> buffer{};
    // After a close, the descriptor's number may be given to another file, so both a read and a
    // second close have to be refused with an error.
    EXPECT_THROW(file->read(buffer), core::IoError);
    EXPECT_THROW(file->close(), core::IoError);
}

TEST_F(RealFiles, OpeningDropsTheFileFromTheCache)
{
    struct statfs fsInfo {};
    ASSERT_EQ(::statfs(m_dir.c_str(), &fsInfo), 0);
    // f_type is a signed type whose width depends on the platform. Cut to 32 unsigned bits, a
    // value with its top bit set, such as that of btrfs, compares equal on all of them.
    const auto type = static_cast<std::uint32_t>(fsInfo.f_type);
    constexpr std::uint32_t dropsCache[] = {0xEF53 /* ext2-4 */, 0x58465342 /* xfs */, 0x9123683E /* btrfs */,
                                            0x794C7630 /* overlay */};
    if (std::find(std::begin(dropsCache), std::end(dropsCache), type) == std::end(dropsCache))
        GTEST_SKIP() << "file system type " << std::hex << type << " is not known to drop its cache";

    // A clean file read before, and one just written whose pages are still dirty: those
    // cannot be dropped before they are written back.
    for (const bool dirty : {false, true}) {
        SCOPED_TRACE(dirty ? "dirty pages" : "clean pages");
        const std::string p = write(dirty ? "dirty.bin" : "cached.bin", 1 << 20);
        // fsync writes the pages back, which makes them clean, and reading the file brings in any
        // that are not in the cache. The dirty case leaves both steps out.
        if (!dirty) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ::fsync(fd);
            ::close(fd);
            EXPECT_EQ(test::readWhole(p), test::pattern(1 << 20));
        }
        // With no page in the cache beforehand, finding none after the open would prove nothing.
        ASSERT_GT(test::residentPages(p), 0u) << "the file should be in the cache";

        // Opening alone must empty the cache, so the pages are counted before readAll brings them
        // back. The content read last shows that dirty pages were written out and not lost.
        auto file = m_reader.open(p);
        EXPECT_TRUE(file->cacheDropped());
        EXPECT_EQ(test::residentPages(p), 0u);
        EXPECT_EQ(readAll(*file), test::pattern(1 << 20));
    }
}

TEST(RealFilesInMemory, CacheOfTmpfsCannotBeDropped)
{
    struct statfs fsInfo {};
    // All three conditions are needed: a /dev/shm that exists, is a tmpfs and can be written to.
    if (::statfs("/dev/shm", &fsInfo) != 0 || static_cast<std::uint32_t>(fsInfo.f_type) != tmpfsMagic ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable tmpfs at /dev/shm";
    const std::string dir = test::makeTempFolder("/dev/shm");
    const std::string p = dir + "/kept.bin";
    test::writeFile(p, test::pattern(50000));

    PosixFileReader reader;
    auto file = reader.open(p);
    // The pages of a tmpfs file are its only storage, so there is no copy elsewhere that would let
    // them go. The reader must say so and still read the file.
    EXPECT_FALSE(file->cacheDropped());
    EXPECT_EQ(readAll(*file), test::pattern(50000));
    file->close();
    test::removeTree(dir);
}

// As root, permission bits stop no read; the probe then runs as an unprivileged user.
std::vector<std::string> probeCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> command;
    // setpriv changes the user and group and clears the supplementary groups, since a group kept
    // from root could still open a file. It then runs the command that follows its options.
    if (::geteuid() == 0)
        command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    command.push_back(KALDERYN_OPENPROBE);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

TEST_F(RealFiles, PermissionsAreHonouredForAnOrdinaryUser)
{
    // Without arguments the probe only answers 2; anything else means it could not be run so.
    if (test::run(probeCommand({})).status != 2)
        GTEST_SKIP() << "cannot run the probe as an unprivileged user";
    // The other user has to be able to pass through the test folder, or each case would fail there
    // and not at the entry it is about.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    write("secret.bin", 10);
    ASSERT_EQ(::chmod(path("secret.bin").c_str(), 0), 0);
    folder("closed");
    // The file is put in while the folder is still open: without root's rights, nothing could be
    // added after the chmod to 0.
    write("closed/inside.bin", 10);
    ASSERT_EQ(::chmod(path("closed").c_str(), 0), 0);
    folder("searchonly");
    write("searchonly/inside.bin", 10);
    // With search permission alone, an entry can be reached by its name but the names cannot be
    // listed.
    ASSERT_EQ(::chmod(path("searchonly").c_str(), 0111), 0);
    link("loop", "loop");

    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    // "closed/deeper" does not exist, yet the answer is a refusal: the lookup stops at "closed"
    // before the missing name can matter. "searchonly" lists as empty although its file can be
    // looked up and read by name.
    const Case cases[] = {
        {{"open", path("secret.bin")}, "Accès au fichier refusé : " + path("secret.bin") + "\n"},
        {{"list", path("closed/*.*")}, "0\n"},     // cannot be listed: lists as empty
        {{"list", path("searchonly/*.*")}, "0\n"}, // cannot be read, only searched
        {{"list", path("searchonly/inside.bin")}, "1\n"},
        {{"open", path("searchonly/inside.bin")}, "10 bytes\n"},
        // Each reason a folder cannot be measured has its own text.
        {{"folder", path("closed")}, "Accès au dossier refusé\n"},
        {{"folder", path("closed/deeper")}, "Accès au dossier refusé\n"},
        {{"folder", path("searchonly")}, "Accès au dossier refusé\n"},
        {{"folder", path("secret.bin")}, "Ce n'est pas un dossier\n"},
        {{"folder", path("missing")}, "Chemin d'accès introuvable\n"},
        {{"folder", path("loop")}, "Trop de niveaux de liens symboliques\n"},
        {{"folder", m_dir}, "folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const test::RunResult r = test::run(probeCommand(c.args));
        // The probe exits with 0 even when an open is refused, as it prints the error, so the
        // output is what tells the cases apart.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, c.output);
    }
    ::chmod(path("closed").c_str(), 0755);
    ::chmod(path("searchonly").c_str(), 0755);
}

} // namespace
} // namespace kalderyn::platform

namespace kalderyn::platform {
namespace {

// A file the user names for output: replaced whole, keeping an existing file's owner,
// group and mode, through a link only to the link's owner's regular file, never over
// a folder or anything that is not a regular file, with nothing left beside it.
TEST_F(RealFiles, OwnFileIsReplacedWholeWithTheSettingsFileRules)
{
    // A file that cannot be opened reads as an empty string.
    const auto slurp = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // lstat describes the link and not its target, which lets a case check that a link is still
    // one. A missing entry gives 0, which matches no file type.
    const auto modeOf = [](const std::string& name) {
        struct stat st {};
        return ::lstat(name.c_str(), &st) == 0 ? st.st_mode : 0u;
    };
    const bool root = ::geteuid() == 0;
    // "make" prepares an empty folder, "failure" is the exact message expected back, and "verify",
    // where given, looks at what else must hold after the call.
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* target;  // what is written to
        std::string failure; // empty: written
        std::function<void()> verify = {};
    } const cases[] = {
        {"an existing file keeps its mode",
         [&] {
             // The old file is longer than the 7 bytes written over it, so an old tail left in
             // place would show. The usual umasks do not give a new file the mode 0604, so it has
             // to come from the old one.
             write("old.svg", 5000);
             ::chmod(path("old.svg").c_str(), 0604);
         },
         "old.svg", "", [&] { EXPECT_EQ(modeOf(path("old.svg")) & 07777, 0604u); }},
        {"a new file", [] {}, "fresh.csv", ""},
        {"a link to the user's own file: written through, the link kept",
         [&] {
             write("mine.svg", 10);
             link("link.svg", path("mine.svg"));
         },
         "link.svg", "",
         [&] {
             // The text must arrive in the target while the link stays a link; a new file put in
             // the link's place would fail both checks.
             EXPECT_EQ(slurp(path("mine.svg")), "content");
             EXPECT_TRUE(S_ISLNK(modeOf(path("link.svg"))));
         }},
        {"a dangling link", [&] { link("link.svg", path("none/x.svg")); }, "link.svg",
         "Le fichier est un lien qui ne mène à rien : il n'est pas écrit",
         [&] { EXPECT_FALSE(fs::exists(path("none"))); }},
        {"a link to a folder",
         [&] {
             folder("sub");
             link("link.svg", path("sub"));
         },
         "link.svg", "C'est un dossier : il n'est pas écrit"},
        {"a link to a FIFO",
         [&] {
             ::mkfifo(path("pipe2").c_str(), 0644);
             link("link.svg", path("pipe2"));
         },
         "link.svg", "Ce n'est pas un fichier ordinaire : il n'est pas écrit"},
        {"a link to standard output (as /dev/stdout is): not replaced", [&] { link("out.svg", "/proc/self/fd/1"); },
         "out.svg",
         "Le fichier est un fichier ouvert de ce programme (/proc) : il n'est pas écrit ; - écrit sur la sortie "
         "standard"},
        {"a folder", [&] { folder("dir"); }, "dir", "C'est un dossier : il n'est pas écrit"},
        {"a folder named with its slash", [&] { folder("dir"); }, "dir/", "C'est un dossier : il n'est pas écrit"},
        {"a FIFO", [&] { ::mkfifo(path("pipe").c_str(), 0644); }, "pipe",
         "Ce n'est pas un fichier ordinaire : il n'est pas écrit"},
        {"a missing folder is not made", [] {}, "missing/x.svg", "Fichier introuvable",
         [&] { EXPECT_FALSE(fs::exists(path("missing"))); }},
        {"0444: nobody may write it, root neither",
         [&] {
             // Root is not stopped by permission bits, so when the test runs as root this refusal
             // has to come from writeOwnFile itself.
             write("locked.svg", 10);
             ::chmod(path("locked.svg").c_str(), 0444);
         },
         "locked.svg", "Accès au fichier refusé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is made anew for each case, because names such as "link.svg" and "dir" are
        // used again.
        test::removeTree(m_dir);
        ASSERT_EQ(::mkdir(m_dir.c_str(), 0755), 0);
        c.make();
        const std::string target = path(c.target);
        // is_regular_file follows links, so a linked file is read through its link. Folders and
        // FIFOs are left unread; opening a FIFO here would wait for a writer.
        const std::string before = fs::is_regular_file(target) ? slurp(target) : std::string();
        EXPECT_EQ(writeOwnFile(target, "content"), c.failure);
        if (c.failure.empty()) {
            EXPECT_EQ(slurp(target), "content");
        } else if (fs::is_regular_file(target)) {
            EXPECT_EQ(slurp(target), before) << "the old file as it was";
        }
        // No case makes a dotted name of its own, so one found here is a leftover of the writing.
        // This is checked after failures as well as successes.
        for (const auto& entry : fs::directory_iterator(m_dir))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left beside: " << entry.path();
        if (c.verify)
            c.verify();
    }

    // Root writing over a user's file leaves it the user's.
    if (root) {
        // Only root can give a file to another user, hence the condition. A file newly made by
        // root would belong to root, so the old owner and group have to be carried over.
        write("users.svg", 10);
        ASSERT_EQ(::chown(path("users.svg").c_str(), 65534, 65534), 0);
        EXPECT_EQ(writeOwnFile(path("users.svg"), "content"), "");
        struct stat st {};
        ASSERT_EQ(::stat(path("users.svg").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
}

// Extents: a file on a volume that gives them lies in extents covering all its bytes.
TEST_F(RealFiles, ExtentsCoverTheFileWhereTheVolumeGivesThem)
{
    const std::string file = write("placed", 300 * 1024);
    // A file system may choose the blocks only when the data is written out, so the file is synced
    // before its extents are asked for.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::fsync(fd);
    const std::vector<core::FileExtent> extents = fileExtents(fd);
    ::close(fd);
    if (extents.empty())
        GTEST_SKIP() << "this volume gives no extents";
    std::uint64_t covered = 0;
    for (const core::FileExtent& extent : extents)
        covered += extent.length;
    // The first extent must begin at the start of the file. The sum may exceed the 307200 bytes
    // because extents are made of whole blocks: with blocks of 64 KiB, five of them cover 327680.
    EXPECT_EQ(extents.front().logical, 0u);
    EXPECT_GE(covered, 300u * 1024);
}

} // namespace
} // namespace kalderyn::platform
