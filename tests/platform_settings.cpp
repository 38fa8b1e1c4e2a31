// The settings file on real files: reading as the profile functions do, writing
// that keeps every other byte, the file's owner, group and mode and a link to the
// user's own file, and failures (a full or failing disk, the size limit, another
// owner, a read-only file, a foreign link) that leave the old file as it was with
// nothing beside it. The SettingsFiles cases run as root and as an unprivileged user,
// SettingsAsRoot as root only, SettingsAsUser as an unprivileged user only.
#include "fuse_support.h"
#include "platform/settings.h"
#include "platform/settingsfile.h"
#include "platform_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kalderyn::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// What is at a path, compared before and after a write.
struct Snapshot {
    // True for anything lstat finds under the name, including a link whose target is missing.
    bool exists = false;
    bool link = false;
    // The target text as stored in the link, not resolved, so a relative link compares equal only
    // if its text is unchanged.
    std::string linkTo;
    // Mode, owner, group and size come from stat, which follows links: for a link they describe
    // the target. They stay 0 if the path is missing or the link dangles.
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    off_t size = 0;
    std::string bytes; // a regular file's content, up to 1 MiB
    // Names in the folder that holds the path itself. For a link this is the link's folder, not
    // the target's.
    std::set<std::string> folderEntries;

    // Equality takes in all the fields, folderEntries too, so one comparison catches changed
    // bytes, a changed owner or mode, and a stray file beside the settings file.
    bool operator==(const Snapshot&) const = default;
};

std::string slurp(const std::string& path)
{
    // If the file cannot be opened, the read takes nothing, gcount is 0 and the result is an empty
    // string, the same as for an empty file.
    std::ifstream in(path, std::ios::binary);
    std::string bytes(1 << 20, '\0');
    // Asking for the whole megabyte normally ends at the end of the file and sets the stream's
    // fail state. That is expected here: gcount still tells how many bytes arrived, and the string
    // is cut to that.
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

Snapshot snapshot(const std::string& path)
{
    Snapshot s;
    struct stat info {};
    // lstat looks at the name itself and stat below at what it leads to. A dangling link therefore
    // ends up with exists and link set while mode, owner and size remain 0.
    if (::lstat(path.c_str(), &info) == 0) {
        s.exists = true;
        s.link = S_ISLNK(info.st_mode);
        if (s.link) {
            std::error_code ec;
            s.linkTo = fs::read_symlink(path, ec).string();
        }
    }
    if (::stat(path.c_str(), &info) == 0) {
        s.mode = info.st_mode;
        s.owner = info.st_uid;
        s.group = info.st_gid;
        s.size = info.st_size;
        // Only regular files are opened: opening a FIFO for reading would block until a writer
        // came. A file without read permission keeps empty bytes, so for it the comparison rests
        // on size, mode and owner.
        if (S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0)
            s.bytes = slurp(path);
    }
    // With an error code the iterator becomes an end iterator if the folder is missing or is not a
    // folder, so folderEntries is then empty and nothing is thrown.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path(), ec))
        s.folderEntries.insert(entry.path().filename().string());
    return s;
}

// The literal is split after \xA9 because a hex escape takes in as many hex digits as follow. The
// c of "crire" is one, and unsplit it would be read as part of the escape. Tests append the path
// to this text to get the whole expected message.
const std::string Message = "Ne peut \xC3\xA9"
                            "crire dans ";

// A place for one case: root/config/kalderyn/qvo.ini.
struct Place {
    // The case's own temporary folder. Cases put link targets and other helpers here, outside
    // folder, so that they do not show up in the folderEntries of path.
    std::string root;
    std::string folder;
    std::string path;

    void text(const std::string& bytes, mode_t mode = 0644) const
    {
        // Writing comes first and chmod last: a mode such as 0444 would otherwise stop an ordinary
        // user's own write, and chmod sets the exact bits whatever the umask is.
        fs::create_directories(folder);
        test::writeFile(path, bytes);
        ::chmod(path.c_str(), mode);
    }
};

struct FileCase {
    const char* name;
    // Prepares the files under a fresh root. It may leave everything missing, as check() makes
    // none of the folders itself.
    std::function<void(const Place&)> make;
    std::string read;                 // what LANG reads as
    std::optional<std::string> after; // the file's bytes after writing "UK"; none: the write fails
    // Compared only after a write that succeeds, and through a link it is the target's mode. The
    // default is also what a newly made file must get under the fixture's umask of 022.
    mode_t mode = 0644;               // the file's mode after a write
    // More to look at after the write: a link's target, folders not made, owners.
    std::function<void(const Place&)> verify = {};
};

// Only the file itself beside it: no temporary, nothing else.
std::set<std::string> entriesWith(std::set<std::string> entries, const std::string& name)
{
    // The set is a copy, and inserting a name it already has changes nothing. So the same
    // expectation serves a new file, where {} becomes {"qvo.ini"}, and an existing one, where the
    // entries must be the same as before.
    entries.insert(name);
    return entries;
}

// Reads the case's file, writes "UK" into it, and checks both.
void check(const FileCase& c)
{
    SCOPED_TRACE(c.name);
    const std::string root = test::makeTempFolder(fs::temp_directory_path().string());
    const Place place{root, root + "/config/kalderyn", root + "/config/kalderyn/qvo.ini"};
    c.make(place);
    SettingsFile file(place.path);

    // The same value is read in two ways, through SettingsFile and through readProfileString. The
    // second call spells section and key in lower case, so it also checks that case does not
    // matter in names.
    EXPECT_EQ(file.ReadString("KALDERYN", "LANG", "ERROR"), c.read);
    EXPECT_EQ(readProfileString(place.path, "kalderyn", "lang", "ERROR"), c.read);

    // Taken after the reads, so it is the state that the write alone can change.
    const Snapshot before = snapshot(place.path);
    if (!c.after) {
        try {
            file.WriteString("KALDERYN", "LANG", "UK");
            // ADD_FAILURE records the failure and carries on, so the comparison with the old state
            // below still runs when the write wrongly succeeds.
            ADD_FAILURE() << "the write should fail";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), Message + place.path);
        }
        // The comparison includes the folder's entries, so a temporary left by the failed write
        // fails here as well as a changed file.
        EXPECT_EQ(snapshot(place.path), before) << "the old file stays as it was";
    } else {
        EXPECT_NO_THROW(file.WriteString("KALDERYN", "LANG", "UK"));
        const Snapshot after = snapshot(place.path);
        EXPECT_EQ(after.bytes, *c.after);
        // The mask drops the file type bits from st_mode and keeps the permission, set-id and
        // sticky bits.
        EXPECT_EQ(after.mode & 07777, c.mode);
        // A write through a link must leave the link in place with the same target text. Replacing
        // the link by a regular file would show here.
        EXPECT_EQ(after.link, before.link);
        EXPECT_EQ(after.linkTo, before.linkTo);
        EXPECT_EQ(after.folderEntries, entriesWith(before.folderEntries, "qvo.ini")) << "no temporary left behind";
        // For a file that was not there, before holds owner and group 0, which says nothing about
        // the new file. Cases that care about a new file's owner look at it in verify.
        if (before.exists) {
            EXPECT_EQ(after.owner, before.owner);
            EXPECT_EQ(after.group, before.group);
        }
        EXPECT_EQ(file.ReadString("KALDERYN", "LANG", "ERROR"), "UK");
    }
    // Runs whether the write succeeded or was refused, so refused cases can also check places
    // outside the settings folder.
    if (c.verify)
        c.verify(place);
    test::removeTree(root);
}

class Umask : public testing::Test {
protected:
    // New files get predictable modes whatever umask the tests were started with. The umask
    // belongs to the whole process, so TearDown puts the old one back for the tests that follow.
    void SetUp() override { m_old = ::umask(022); }
    void TearDown() override { ::umask(m_old); }

private:
    mode_t m_old = 0;
};

// A settings text of about size bytes: the language, then comment lines.
std::string settingsOfSize(std::size_t size, const std::string& lang = "FR")
{
    // The header is 19 bytes with a two-letter language: 11 for the section line and 8 for the
    // LANG line. A size below that would cut into it, and size must be above 0 for back() to be
    // valid.
    std::string text = "[KALDERYN]\nLANG=" + lang + "\n";
    while (text.size() < size)
        text += "; " + std::string(70, '.') + "\n";
    // The loop adds whole lines of 73 bytes and usually overshoots. The text is then cut to
    // exactly size bytes, and the last one is made a newline so that the file does not end in an
    // open line.
    text.resize(size);
    text.back() = '\n';
    return text;
}

bool exists(const std::string& path)
{
    // lstat rather than stat: a dangling link counts as existing, so a check that nothing was made
    // also notices a leftover link.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Run as root (CTest) and as an unprivileged user (CTest wraps a second run in setpriv).
using SettingsFiles = Umask;

TEST_F(SettingsFiles, ReadAndWritten)
{
    // The section and the key are in another case than the one asked for, and the value is quoted.
    // The expected result replaces the value with its quotes and keeps the spaces around it, the
    // CRLF ends and the LANG of the other section.
    const std::string others = "; Kalderyn\r\n[Autre]\r\nLANG=FR\r\n\r\n[kalderyn]\r\n  Lang = \"fr\"  \r\nX=1\r\n";
    // A file just under the limit that writing "UK" over "FR" keeps at its size, and
    // one that the added line would take past it.
    const std::string fullButSameSize = settingsOfSize(SettingsFileMaxBytes - 2);
    // This text is 11 + 1 + (limit - 16) + 1 = limit - 3 bytes long. The added line "LANG=UK\n"
    // has 8 bytes, so the result would be 5 bytes over the limit and the write must be refused.
    const std::string fullWithoutKey = "[KALDERYN]\n;" + std::string(SettingsFileMaxBytes - 16, '.') + "\n";
    const std::string dotfile = "[KALDERYN]\nLANG=FR\n; mine\n";
    // The target text goes into the link as given and need not exist. A relative one is resolved
    // from p.folder, where the link lies, not from the working directory.
    const auto linkTo = [](const Place& p, const std::string& target) {
        fs::create_directories(p.folder);
        fs::create_symlink(target, p.path);
    };
    // Each entry gives name, make, the value read before the write and the bytes after it, then
    // optionally mode and verify. Empty braces in the fourth place mean no bytes, and so a write
    // that must fail.
    const FileCase cases[] = {
        {"missing file and folder", [](const Place&) {}, "ERROR", "[KALDERYN]\nLANG=UK\n"},
        {"missing file, folder there", [](const Place& p) { fs::create_directories(p.folder); }, "ERROR",
         "[KALDERYN]\nLANG=UK\n"},
        {"CRLF", [](const Place& p) { p.text("[KALDERYN]\r\nLANG=FR\r\n"); }, "FR", "[KALDERYN]\r\nLANG=UK\r\n"},
        {"spaces and quotes", [](const Place& p) { p.text(" [KALDERYN] \n LANG = 'UK' \n"); }, "UK",
         " [KALDERYN] \n LANG = UK \n"},
        {"lower case, other sections and comments kept", [&](const Place& p) { p.text(others); }, "fr",
         "; Kalderyn\r\n[Autre]\r\nLANG=FR\r\n\r\n[kalderyn]\r\n  Lang = UK  \r\nX=1\r\n"},
        {"upper-case value only", [](const Place& p) { p.text("[KALDERYN]\nLANG=uk\n"); }, "uk",
         "[KALDERYN]\nLANG=UK\n"},
        {"duplicate keys", [](const Place& p) { p.text("[KALDERYN]\nLANG=FR\nLANG=UK\n"); }, "FR",
         "[KALDERYN]\nLANG=UK\nLANG=UK\n"},
        {"key added to its section", [](const Place& p) { p.text("[KALDERYN]\nX=1\n\n[B]\n"); }, "ERROR",
         "[KALDERYN]\nX=1\nLANG=UK\n\n[B]\n"},
        {"mode kept", [](const Place& p) { p.text("[KALDERYN]\nLANG=FR\n", 0600); }, "FR", "[KALDERYN]\nLANG=UK\n",
         0600},
        {"garbage", [](const Place& p) { p.text("\x00\xFF\x01[\x80\n"s); }, "ERROR",
         "\x00\xFF\x01[\x80\n\n[KALDERYN]\nLANG=UK\n"s},
        {"65,530 bytes grow past 64 KiB and read back",
         [](const Place& p) { p.text("[KALDERYN]\n" + settingsOfSize(65530).substr(19)); }, "ERROR",
         "[KALDERYN]\n" + settingsOfSize(65530).substr(19) + "LANG=UK\n"},
        {"just under the limit, same size", [&](const Place& p) { p.text(fullButSameSize); }, "FR",
         settingsOfSize(SettingsFileMaxBytes - 2, "UK")},
        {"a write that would pass the limit", [&](const Place& p) { p.text(fullWithoutKey); }, "ERROR", {}},
        {"100 MB file",
         [](const Place& p) {
             // The file starts with a valid LANG=UK, yet the read must give the default: a file
             // over the size limit is not read in part.
             p.text("[KALDERYN]\nLANG=UK\n");
             // truncate extends the file with zeros, which most Linux file systems keep as a hole,
             // so the case needs little real disk space. A failed ASSERT returns only from this
             // lambda, not from the test.
             ASSERT_EQ(::truncate(p.path.c_str(), 100 * 1000 * 1000), 0);
         },
         "ERROR",
         {}},
        {"0444: nobody may write it", [](const Place& p) { p.text("[KALDERYN]\nLANG=FR\n", 0444); }, "FR", {}},
        {"0400", [](const Place& p) { p.text("[KALDERYN]\nLANG=FR\n", 0400); }, "FR", {}},
        {"link to the user's own file, written through and kept",
         [&](const Place& p) {
             fs::create_directories(p.root + "/dotfiles");
             test::writeFile(p.root + "/dotfiles/qvo.ini", dotfile);
             ::chmod((p.root + "/dotfiles/qvo.ini").c_str(), 0640);
             // Two levels up from root/config/kalderyn is root, so the link leads to
             // root/dotfiles/qvo.ini.
             linkTo(p, "../../dotfiles/qvo.ini");
         },
         "FR", "[KALDERYN]\nLANG=UK\n; mine\n", 0640,
         [](const Place& p) {
             // check() looks only at the folder of the link, so the target's folder is inspected
             // here for a temporary.
             EXPECT_EQ(snapshot(p.root + "/dotfiles/qvo.ini").folderEntries, std::set<std::string>{"qvo.ini"});
         }},
        {"dangling link: refused, nothing made",
         [&](const Place& p) {
             // The target's folder is there and could take a file. The refusal must therefore come
             // from the missing target, and verify confirms that the folder is still empty.
             fs::create_directories(p.root + "/dotfiles");
             linkTo(p, p.root + "/dotfiles/qvo.ini");
         },
         "ERROR",
         {},
         0644,
         [](const Place& p) { EXPECT_TRUE(fs::is_empty(p.root + "/dotfiles")); }},
        {"link into a missing folder: no folder made",
         [&](const Place& p) { linkTo(p, p.root + "/gone/deeper/qvo.ini"); },
         "ERROR",
         {},
         0644,
         [](const Place& p) { EXPECT_FALSE(exists(p.root + "/gone")); }},
        {"link to a folder", [&](const Place& p) { linkTo(p, p.root); }, "ERROR", {}},
        {"link to a link to nothing",
         [&](const Place& p) {
             // The name resolves over two links, qvo.ini to second to nothing, and the last name
             // is missing. Both links must still be in the folder after the refusal.
             linkTo(p, "second");
             fs::create_symlink("nothing", p.folder + "/second");
         },
         "ERROR",
         {}},
        {"folder in the file's place", [](const Place& p) { fs::create_directories(p.path); }, "ERROR", {}},
        {"FIFO in the file's place",
         [](const Place& p) {
             // A plain blocking open for reading would wait here for a writer that never comes, so
             // this case also shows that neither reading nor writing hangs on a FIFO.
             fs::create_directories(p.folder);
             ::mkfifo(p.path.c_str(), 0644);
         },
         "ERROR",
         {}},
        {"file in the folder's place",
         [](const Place& p) {
             // A regular file stands where the folder kalderyn should be, so the path below it
             // cannot exist and the folder cannot be made.
             fs::create_directories(p.root + "/config");
             test::writeFile(p.folder, "not a folder");
         },
         "ERROR",
         {}},
    };
    for (const FileCase& c : cases)
        check(c);
}

// Temporaries of our own name that a killed write left are removed by the next
// write; other files beside the settings file are not touched.
TEST_F(SettingsFiles, StaleTemporariesRemovedOthersKept)
{
    const std::string root = test::makeTempFolder(fs::temp_directory_path().string());
    const std::string path = root + "/qvo.ini";
    test::writeFile(path, "[KALDERYN]\nLANG=FR\n");
    // A stale name is a dot, the settings file's name, ".kalderyn-" and six characters. This one
    // holds a cut-off text and the next is empty: both must go whatever their content.
    test::writeFile(root + "/.qvo.ini.kalderyn-a1B2c3", "[KALDERYN]\nLA");
    test::writeFile(root + "/.qvo.ini.kalderyn-zzzzzz", "");
    // Close to the pattern but without the leading dot and the program's name, so it must be kept.
    // The file after it has the right pattern for another settings file and is kept too.
    test::writeFile(root + "/qvo.ini.XXXXXX", "someone else's");
    test::writeFile(root + "/.other.ini.kalderyn-a1B2c3", "another file's");
    SettingsFile(path).WriteString("KALDERYN", "LANG", "UK");
    EXPECT_EQ(snapshot(path).folderEntries,
              (std::set<std::string>{"qvo.ini", "qvo.ini.XXXXXX", ".other.ini.kalderyn-a1B2c3"}));
    EXPECT_EQ(test::readWhole(path), "[KALDERYN]\nLANG=UK\n");
    test::removeTree(root);
}

// kalderyn-cli and the window find the file through settingsFilePath(), from the
// environment's exact bytes.
TEST(SettingsLocation, ExactBytesOfTheEnvironment)
{
    struct Case {
        const char* name;
        // nullptr and "" are separate cases: the first unsets the variable, the second sets it to
        // an empty value. Both must fall back to HOME.
        const char* xdgConfigHome; // nullptr: unset
        const char* home;
        // Compared byte for byte. For example, "//home/./u/../v/" must come out as /home/v before
        // .config is appended, while bytes that are not UTF-8 pass through unchanged.
        std::string expected;
    } const cases[] = {
        {"XDG_CONFIG_HOME", "/x/conf", "/home/u", "/x/conf/kalderyn/qvo.ini"},
        {"empty XDG_CONFIG_HOME", "", "/home/u", "/home/u/.config/kalderyn/qvo.ini"},
        {"relative XDG_CONFIG_HOME ignored", "conf", "/home/u", "/home/u/.config/kalderyn/qvo.ini"},
        {"XDG_CONFIG_HOME starting with ./ ignored", "./conf", "/home/u", "/home/u/.config/kalderyn/qvo.ini"},
        {"HOME only", nullptr, "/home/u", "/home/u/.config/kalderyn/qvo.ini"},
        {"HOME with slashes and dots", nullptr, "//home/./u/../v/", "/home/v/.config/kalderyn/qvo.ini"},
        {"HOME not UTF-8", nullptr, "/home/\xE9t\xE9", "/home/\xE9t\xE9/.config/kalderyn/qvo.ini"},
        {"XDG_CONFIG_HOME not UTF-8", "/x/\xFF\xFE", "/home/u", "/x/\xFF\xFE/kalderyn/qvo.ini"},
        {"no HOME", nullptr, nullptr, "/.config/kalderyn/qvo.ini"},
        {"empty HOME", nullptr, "", "/.config/kalderyn/qvo.ini"},
    };
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because the pointer from getenv may no longer be valid once setenv or
    // unsetenv has run. Afterwards savedXdg itself serves only to tell whether the variable was
    // set.
    const std::string savedXdgValue = savedXdg ? savedXdg : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.xdgConfigHome)
            ::setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        if (c.home)
            ::setenv("HOME", c.home, 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(settingsFilePath(), c.expected);
    }

    // The window's writer under a home whose name is not UTF-8: the file is made at
    // those bytes, and read back through the same path, as kalderyn-cli reads it.
    const std::string root = test::makeTempFolder(fs::temp_directory_path().string());
    // Two bytes of this name, 0xE9 each, are not valid UTF-8 where they stand. Any conversion on
    // the way would make a differently named folder.
    const std::string home = root + "/\xE9t\xE9";
    ::mkdir(home.c_str(), 0755);
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", home.c_str(), 1);
    // Only the home exists at this point, so this write also has to make .config and kalderyn.
    SettingsFile(settingsFilePath()).WriteString("KALDERYN", "LANG", "UK");
    EXPECT_EQ(test::readWhole(home + "/.config/kalderyn/qvo.ini"), "[KALDERYN]\nLANG=UK\n");
    EXPECT_EQ(readProfileString(settingsFilePath(), SettingsSection, LanguageKey, NoSetting), "UK");
    // There is no file x: snapshot() lists the folder that holds the given path, so this lists the
    // home itself. The next line lists root in the same way, through home.
    EXPECT_EQ(snapshot(home + "/x").folderEntries, std::set<std::string>{".config"}) << "no second tree";
    EXPECT_EQ(snapshot(home).folderEntries, std::set<std::string>{"\xE9t\xE9"}) << "no second home";

    // A relative XDG_CONFIG_HOME names no folder of the working directory's: the
    // window's writer goes to the home's .config, where kalderyn-cli reads.
    const std::string saved = fs::current_path().string();
    // With root as the working directory, a relative "conf" taken literally would become
    // root/conf, which is checked below. The working directory belongs to the whole process, so it
    // is saved first.
    fs::current_path(root);
    ::setenv("XDG_CONFIG_HOME", "conf", 1);
    // The folder and the file name are passed separately here, unlike the single path above. FR
    // replaces the UK written before, which shows that this way leads to the same file.
    SettingsFile(settingsFolder(), SettingsFileName).WriteString("KALDERYN", "LANG", "FR");
    EXPECT_EQ(test::readWhole(home + "/.config/kalderyn/qvo.ini"), "[KALDERYN]\nLANG=FR\n");
    EXPECT_EQ(readProfileString(settingsFilePath(), SettingsSection, LanguageKey, NoSetting), "FR");
    EXPECT_FALSE(exists(root + "/conf"));
    // Must come before root is removed, or the process would be left in a deleted working
    // directory and later relative paths would fail.
    fs::current_path(saved);

    ::setenv("HOME", savedHome.c_str(), 1);
    if (savedXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdgValue.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    test::removeTree(root);
}

// Plain numeric ids are enough: lchown takes them whether or not an account with that number
// exists.
constexpr uid_t User = 65534;
constexpr gid_t UserGroup = 65534;

// Root writing a user's files: run with sudo -E, the program must leave them the user's.
using SettingsAsRoot = Umask;

TEST_F(SettingsAsRoot, TheUsersFilesStayTheUsers)
{
    // Without root, lchown to another user fails with EPERM and none of the cases could be set up.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the cases give files to another user";
    const std::string text = "[KALDERYN]\nLANG=FR\n";
    // lchown changes a link itself and not its target, which lets the cases give the two different
    // owners. The ASSERT returns from this lambda only, and the failure is still recorded.
    const auto owned = [](const std::string& path, uid_t uid, gid_t gid) {
        ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
    };
    // lstat as well, so that for a link the answer is the link's own owner.
    const auto ownerOf = [](const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return std::pair<uid_t, gid_t>{info.st_uid, info.st_gid};
    };
    const std::pair<uid_t, gid_t> user{User, UserGroup};
    const FileCase cases[] = {
        {"owner, group and mode kept",
         [&](const Place& p) {
             p.text(text, 0640);
             owned(p.path, User, UserGroup);
         },
         "FR", "[KALDERYN]\nLANG=UK\n", 0640},
        {"0444 of the user's, even for root",
         [&](const Place& p) {
             // Permission bits do not stop root, so the kernel would let this write through. The
             // refusal has to come from SettingsFile looking at the mode itself.
             p.text(text, 0444);
             owned(p.path, User, UserGroup);
         },
         "FR",
         {}},
        {"new file in the user's folder is the user's",
         [&](const Place& p) {
             // Only the innermost folder is given to the user, and config above it remains root's.
             // The new file must take its owner from the folder it is made in.
             fs::create_directories(p.folder);
             owned(p.folder, User, UserGroup);
         },
         "ERROR", "[KALDERYN]\nLANG=UK\n", 0644, [&](const Place& p) { EXPECT_EQ(ownerOf(p.path), user); }},
        {"folders made in the user's folder are the user's",
         [&](const Place& p) {
             // Here kalderyn is missing and its parent is the user's. Ownership must pass down two
             // steps, from config to the new folder and from there to the file.
             fs::create_directories(p.root + "/config");
             owned(p.root + "/config", User, UserGroup);
         },
         "ERROR", "[KALDERYN]\nLANG=UK\n", 0644,
         [&](const Place& p) {
             EXPECT_EQ(ownerOf(p.folder), user);
             EXPECT_EQ(ownerOf(p.path), user);
         }},
        {"the user's link to the user's file",
         [&](const Place& p) {
             fs::create_directories(p.folder);
             test::writeFile(p.root + "/mine.ini", text);
             owned(p.root + "/mine.ini", User, UserGroup);
             fs::create_symlink(p.root + "/mine.ini", p.path);
             // Link and target now have the same owner, which is the condition for following the
             // link. The next two cases break it, once in each direction.
             owned(p.path, User, UserGroup);
         },
         "FR", "[KALDERYN]\nLANG=UK\n", 0644, [&](const Place& p) { EXPECT_EQ(ownerOf(p.root + "/mine.ini"), user); }},
        {"the user's link to root's file (a copy of /etc/passwd)",
         [&](const Place& p) {
             // The link is the user's and the target root's. Root could write it, so following the
             // link would let a user choose which of root's files gets changed. The read gives the
             // default only because the text has no such section.
             fs::create_directories(p.folder);
             test::writeFile(p.root + "/passwd", "root:x:0:0:root:/root:/bin/bash\n");
             fs::create_symlink(p.root + "/passwd", p.path);
             owned(p.path, User, UserGroup);
         },
         "ERROR",
         {},
         0644,
         [](const Place& p) { EXPECT_EQ(test::readWhole(p.root + "/passwd"), "root:x:0:0:root:/root:/bin/bash\n"); }},
        {"root's link to the user's file",
         [&](const Place& p) {
             // The reverse: root's link, the user's target. The write is refused, but reading
             // still follows the link and gives FR.
             fs::create_directories(p.folder);
             test::writeFile(p.root + "/theirs.ini", text);
             owned(p.root + "/theirs.ini", User, UserGroup);
             fs::create_symlink(p.root + "/theirs.ini", p.path);
         },
         "FR",
         {},
         0644,
         [&](const Place& p) { EXPECT_EQ(test::readWhole(p.root + "/theirs.ini"), text); }},
        {"the user's dangling link into a missing folder chain",
         [&](const Place& p) {
             // None of the folders in the target path exist. The write must not make the first of
             // them, which is why verify looks for etc and not for the file.
             fs::create_directories(p.folder);
             fs::create_symlink(p.root + "/etc/cron.d/job", p.path);
             owned(p.path, User, UserGroup);
         },
         "ERROR",
         {},
         0644,
         [](const Place& p) { EXPECT_FALSE(exists(p.root + "/etc")); }},
    };
    for (const FileCase& c : cases)
        check(c);
}

// Root writing under a user's home, where the user may have planted links: every
// folder below the home is held to the link rule, not only the file's own name.
TEST_F(SettingsAsRoot, LinksInTheFolderChainLeadOnlyToTheLinksOwnersFolders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the cases give files to another user";
    const std::string rootsText = "[KALDERYN]\nLANG=FR\n; root's own\n";
    // These are links and folders in the user's tree, so lchown is needed again: chown on a
    // planted link would give away root's folder behind it.
    const auto owned = [](const std::string& path) { ASSERT_EQ(::lchown(path.c_str(), User, UserGroup), 0) << path; };
    const auto ownerOf = [](const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return std::pair<uid_t, gid_t>{info.st_uid, info.st_gid};
    };
    const std::pair<uid_t, gid_t> user{User, UserGroup};
    struct Case {
        const char* name;
        // home: the user's home, root: root's folder beside it (holding qvo.ini when
        // rootsFile), both made before.
        std::function<void(const std::string& home, const std::string& root)> make;
        // With a file there, the case shows that its content is kept; without one, that no new
        // file or folder appears.
        bool rootsFile;
        // The real place with links resolved. The test puts home before it and reads the file
        // there.
        const char* written; // where the new file is, below home; nullptr: refused
    } const cases[] = {
        {"~/.config/kalderyn the user's link to root's folder",
         [&](const std::string& home, const std::string& root) {
             // create_directories runs as root, so each folder made here is root's until it is
             // handed over.
             fs::create_directories(home + "/.config");
             owned(home + "/.config");
             fs::create_symlink(root, home + "/.config/kalderyn");
             owned(home + "/.config/kalderyn");
         },
         true, nullptr},
        {"the same, no file in root's folder: none made",
         [&](const std::string& home, const std::string& root) {
             fs::create_directories(home + "/.config");
             owned(home + "/.config");
             fs::create_symlink(root, home + "/.config/kalderyn");
             owned(home + "/.config/kalderyn");
         },
         false, nullptr},
        {"~/.config the user's link to root's folder: no folder made in it",
         [&](const std::string& home, const std::string& root) {
             // The link stands one level higher than in the cases before. Following it would
             // create kalderyn inside root's folder, which the folderEntries check in the loop
             // would show.
             fs::create_symlink(root, home + "/.config");
             owned(home + "/.config");
         },
         false, nullptr},
        {"root's link to the user's folder",
         [&](const std::string& home, const std::string&) {
             // The link is root's and the folder the user's. The owners differ, so this is refused
             // too, although the target is a folder the user may write.
             fs::create_directories(home + "/dotfiles");
             owned(home + "/dotfiles");
             fs::create_symlink(home + "/dotfiles", home + "/.config");
         },
         false, nullptr},
        {"a file in .config's place",
         [&](const std::string& home, const std::string&) {
             test::writeFile(home + "/.config", "");
             owned(home + "/.config");
         },
         false, nullptr},
        {"the user's link to the user's own folder is followed",
         [&](const std::string& home, const std::string&) {
             // Both levels are made by root, so both are given to the user. The link is given away
             // as well, so that its owner is that of the folder it leads to.
             fs::create_directories(home + "/dotfiles/config");
             owned(home + "/dotfiles");
             owned(home + "/dotfiles/config");
             fs::create_symlink("dotfiles/config", home + "/.config");
             owned(home + "/.config");
         },
         false, "dotfiles/config/kalderyn/qvo.ini"},
        {"missing folders are made as the user's", [](const std::string&, const std::string&) {}, false,
         ".config/kalderyn/qvo.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string top = test::makeTempFolder(fs::temp_directory_path().string());
        ::chmod(top.c_str(), 0755);
        const std::string home = top + "/home";
        const std::string root = top + "/root";
        fs::create_directories(home);
        owned(home);
        fs::create_directories(root);
        if (c.rootsFile)
            test::writeFile(root + "/qvo.ini", rootsText);
        c.make(home, root);
        // Taken through the name qvo.ini even if there is no such file, as the folder's entries
        // are recorded in either case.
        const Snapshot rootsBefore = snapshot(root + "/qvo.ini");

        // The home, which exists, and the folders below it are passed as separate parts. The parts
        // below are the ones that may be missing or be links.
        SettingsFile file(FolderChain{home, ".config/kalderyn"}, "qvo.ini");
        if (c.written) {
            EXPECT_NO_THROW(file.WriteString("KALDERYN", "LANG", "UK"));
            const std::string path = home + "/" + c.written;
            EXPECT_EQ(test::readWhole(path), "[KALDERYN]\nLANG=UK\n");
            EXPECT_EQ(ownerOf(path), user);
            // The folder is checked too: where the write had to make it, root would be its owner
            // unless it was handed over.
            EXPECT_EQ(ownerOf(fs::path(path).parent_path().string()), user);
        } else {
            try {
                file.WriteString("KALDERYN", "LANG", "UK");
                ADD_FAILURE() << "the write should fail";
            } catch (const IniWriteError& e) {
                // The message names the path as it was asked for, with the links in it unresolved.
                EXPECT_EQ(std::string(e.what()), Message + home + "/.config/kalderyn/qvo.ini");
            }
        }
        EXPECT_EQ(snapshot(root + "/qvo.ini"), rootsBefore) << "root's folder untouched";
        EXPECT_EQ(snapshot(root + "/qvo.ini").folderEntries,
                  c.rootsFile ? std::set<std::string>{"qvo.ini"} : std::set<std::string>{});
        test::removeTree(top);
    }
}

// Permission bits stop only an ordinary user: run as one (CTest wraps these in setpriv).
using SettingsAsUser = Umask;

TEST_F(SettingsAsUser, UnreadableOrProtectedFilesAreLeftAlone)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    const std::string text = "[KALDERYN]\nLANG=FR\n";
    const FileCase cases[] = {
        {"unreadable file", [&](const Place& p) { p.text(text, 0200); }, "ERROR", {}},
        {"read-only file", [&](const Place& p) { p.text(text, 0444); }, "FR", {}},
        {"read-only folder",
         [&](const Place& p) {
             // The file itself could be written by its owner, but no entry can be added to the
             // folder. The expected refusal shows that the write does not fall back to overwriting
             // the old file in place.
             p.text(text, 0644);
             ::chmod(p.folder.c_str(), 0555);
         },
         "FR",
         {}},
        {"folder cannot be made",
         [&](const Place& p) {
             fs::create_directories(p.root + "/config");
             ::chmod((p.root + "/config").c_str(), 0555);
         },
         "ERROR",
         {}},
        {"link to root's file",
         [&](const Place& p) {
             // Anyone may read the target, but it has no such section, so the read gives the
             // default. The link belongs to the user who runs the test and the target to root, so
             // the write must be refused.
             fs::create_directories(p.folder);
             fs::create_symlink("/etc/passwd", p.path);
         },
         "ERROR",
         {}},
    };
    for (const FileCase& c : cases)
        check(c);
}

// A full or failing disk, served by faultfs: every failure leaves the old file byte
// for byte, nothing beside it, and the message.
class SettingsOnFaultFs : public test::FaultFsTest {};

TEST_F(SettingsOnFaultFs, WriteAndFlushFailuresKeepTheOldFile)
{
    // The write_error_offset values place the failure in a 12,000-byte write: 0 before any byte,
    // 4096 and 8192 part of the way through. The fsync case fails only after the data has been
    // accepted.
    struct Case {
        const char* name;
        std::string options;
        bool succeeds = false;
    } const cases[] = {
        {"ENOSPC with 8 KiB free, 12 KB file", "files=rw,rw_seed=12000,write_error=enospc,write_error_offset=8192"},
        {"ENOSPC at once", "files=rw,rw_seed=12000,write_error=enospc,write_error_offset=0"},
        {"EIO in the middle", "files=rw,rw_seed=12000,write_error=eio,write_error_offset=4096"},
        {"EIO at fsync", "files=rw,rw_seed=12000,fsync_error=eio"},
        {"a disk that works: a named temporary, renamed", "files=rw,rw_seed=12000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KALDERYN_MOUNT_FAULTFS_OR_SKIP(c.options);
        const std::string path = faultFs.path("rw/qvo.ini");
        const Snapshot before = snapshot(path);
        // Stops at once if the seeded file is not what the options asked for. Otherwise a failed
        // write to a missing file could pass for a kept one.
        ASSERT_EQ(before.size, 12000);
        SettingsFile file(path);
        if (c.succeeds) {
            EXPECT_NO_THROW(file.WriteString("KALDERYN", "LANG", "UK"));
            EXPECT_EQ(file.ReadString("KALDERYN", "LANG", "ERROR"), "UK");
            // The size must be 12,000 bytes as before: the rest of the file is carried over whole,
            // not cut off after the changed line.
            EXPECT_EQ(snapshot(path).size, 12000);
        } else {
            try {
                file.WriteString("KALDERYN", "LANG", "UK");
                ADD_FAILURE() << "the write should fail";
            } catch (const IniWriteError& e) {
                EXPECT_EQ(std::string(e.what()), Message + path);
            }
            EXPECT_EQ(snapshot(path), before);
        }
        EXPECT_EQ(snapshot(path).folderEntries, std::set<std::string>{"qvo.ini"});
        // Each case needs its own mount, as the faults are given in the mount options.
        faultFs.unmount();
    }
}

// The same on a real file system that is full: a tiny tmpfs, where mounting works.
TEST_F(SettingsFiles, FullTmpfsKeepsTheOldFile)
{
    const std::string root = test::makeTempFolder(fs::temp_directory_path().string());
    const auto mountTmpfs = [&] {
        // 64 KiB holds the old file and a new copy side by side, which the last write of this test
        // relies on, yet is filled in a moment.
        return ::mount("kalderyn-test", root.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
    };
    // Where mounting in the system's own namespace is not allowed, a namespace of this
    // test program's own may be.
    bool mounted = mountTmpfs();
    // The new mount namespace holds for the rest of this process. Making "/" private, with all the
    // mounts below it, keeps the tmpfs from spreading back to the system's namespace.
    if (!mounted && ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        mounted = mountTmpfs();
    if (!mounted) {
        // The text is taken before removeTree, whose own system calls could overwrite errno.
        const std::string why = std::strerror(errno);
        test::removeTree(root);
        GTEST_SKIP() << "cannot mount a tmpfs here: " << why;
    }
    const std::string path = root + "/qvo.ini";
    const std::string text = settingsOfSize(12000);
    test::writeFile(path, text);
    // Fill what is left, so that the 12 KB of the new file cannot be had.
    const int filler = ::open((root + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    // Goes on after short writes and ends when write returns -1 for lack of space. With 4 KiB
    // pages the settings file takes 3 of the 16, so about 13 blocks fit.
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);

    // Taken once the disk is full, so the filler is among the entries and must still be there
    // after the failed write.
    const Snapshot before = snapshot(path);
    try {
        SettingsFile(path).WriteString("KALDERYN", "LANG", "UK");
        ADD_FAILURE() << "the write should fail";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), Message + path);
    }
    EXPECT_EQ(snapshot(path), before);
    EXPECT_EQ(test::readWhole(path), text);
    EXPECT_EQ(before.folderEntries, (std::set<std::string>{"qvo.ini", "filler"}));

    ::unlink((root + "/filler").c_str());
    // The same write works as soon as the filler is gone, which shows that lack of space was the
    // only thing that stopped it.
    EXPECT_NO_THROW(SettingsFile(path).WriteString("KALDERYN", "LANG", "UK"));
    EXPECT_EQ(test::readWhole(path), settingsOfSize(12000, "UK"));
    ::umount2(root.c_str(), MNT_DETACH);
    // Comes after the unmount, since a folder that is still a mount point cannot be removed.
    test::removeTree(root);
}

// Writes killed with SIGKILL at random moments: the file is always the old or the
// new one, and what a killed write left is gone after the next write.
void killLoop(const std::string& folder, int kills)
{
    const std::string path = folder + "/qvo.ini";
    // Both texts are 12,000 bytes long and differ only in the two letters of the language, so a
    // file that was cut short equals neither of them.
    const std::string french = settingsOfSize(12000, "FR");
    const std::string english = settingsOfSize(12000, "UK");
    test::writeFile(path, french);
    // A fixed seed gives the same series of delays in each run. The moment a kill hits still
    // varies with scheduling.
    std::mt19937 random(12345);
    int leftBehind = 0;
    for (int i = 0; i < kills; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child writes without end and leaves only by the kill or by _exit(3) on an exception.
        // _exit skips the exit handlers and buffers copied from the parent, so the child cannot
        // report test results of its own.
        if (child == 0) {
            SettingsFile file(path);
            for (int n = 0;; ++n) {
                try {
                    file.WriteString("KALDERYN", "LANG", n % 2 ? "FR" : "UK");
                } catch (...) {
                    ::_exit(3);
                }
            }
        }
        // Waits 0 to 3 ms. With 0 the child may die before its first write, later kills can fall
        // anywhere in a write or between two.
        test::sleepMs(static_cast<long>(random() % 4));
        ::kill(child, SIGKILL);
        // waitpid returns only once the child is gone, so nothing writes any more when the file is
        // read below.
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that ended through _exit(3) was not killed by a signal, so a write that threw is
        // reported here and not mistaken for a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own, status " << status;
        const std::string now = test::readWhole(path);
        ASSERT_TRUE(now == french || now == english) << "kill " << i << ": " << now.size() << " bytes";
        // The 1 taken off is qvo.ini itself. This is a sum over the rounds: a temporary that
        // outlives several kills is counted in each of them.
        leftBehind += static_cast<int>(snapshot(path).folderEntries.size()) - 1;
    }
    // Recorded in the test report for information only; no check depends on it, as the number
    // changes with timing.
    testing::Test::RecordProperty("temporaries_left_by_kills", leftBehind);
    // One undisturbed write must clear whatever the last kill left and bring the file to a known
    // text.
    SettingsFile(path).WriteString("KALDERYN", "LANG", "FR");
    EXPECT_EQ(snapshot(path).folderEntries, std::set<std::string>{"qvo.ini"});
    EXPECT_EQ(test::readWhole(path), french);
}

TEST_F(SettingsFiles, KilledWritesLeaveNothing)
{
    const std::string root = test::makeTempFolder(fs::temp_directory_path().string());
    // An ASSERT that fails in killLoop returns only from killLoop, so the folder is still removed
    // afterwards.
    killLoop(root, 200);
    test::removeTree(root);
}

// faultfs makes no file without a name: the named temporaries are the ones killed.
TEST_F(SettingsOnFaultFs, KilledWritesLeaveNothingWithNamedTemporaries)
{
    KALDERYN_MOUNT_FAULTFS_OR_SKIP("files=rw");
    // The writes go to the writable folder of the mount. Unlike in the fault cases the file is not
    // seeded: killLoop makes it itself.
    killLoop(faultFs.root() + "/rw", 100);
}

} // namespace
} // namespace kalderyn::platform
