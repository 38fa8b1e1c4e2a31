// The settings file on real files: reading as the profile functions do, writing
// that keeps every other byte, the file's mode and a link, and failures that leave
// the old file as it was. The SettingsAsUser cases run as an unprivileged user.
#include "platform/settings.h"
#include "platform/settingsfile.h"
#include "platform_support.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace kalderyn::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// What is at a path, compared before and after a write.
struct Snapshot {
    bool exists = false;
    bool link = false;
    std::string linkTo;
    mode_t mode = 0;
    off_t size = 0;
    std::string bytes; // a regular file's content, up to 1 MiB
    std::set<std::string> folderEntries;

    bool operator==(const Snapshot&) const = default;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(1 << 20, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

Snapshot snapshot(const std::string& path)
{
    Snapshot s;
    struct stat info {};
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
        s.size = info.st_size;
        if (S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0)
            s.bytes = slurp(path);
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path(), ec))
        s.folderEntries.insert(entry.path().filename().string());
    return s;
}

const std::string Message = "Ne peut \xC3\xA9"
                            "crire dans ";

// A place for one case: root/config/kalderyn/qvo.ini.
struct Place {
    std::string root;
    std::string folder;
    std::string path;

    void text(const std::string& bytes, mode_t mode = 0644) const
    {
        fs::create_directories(folder);
        test::writeFile(path, bytes);
        ::chmod(path.c_str(), mode);
    }
};

struct FileCase {
    const char* name;
    std::function<void(const Place&)> make;
    std::string read;                 // what LANG reads as
    std::optional<std::string> after; // the file's bytes after writing "UK"; none: the write fails
    mode_t mode = 0644;               // the file's mode after a write
};

// Reads the case's file, writes "UK" into it, and checks both.
void check(const FileCase& c)
{
    SCOPED_TRACE(c.name);
    const std::string root = test::makeTempFolder(fs::temp_directory_path().string());
    const Place place{root, root + "/config/kalderyn", root + "/config/kalderyn/qvo.ini"};
    c.make(place);
    SettingsFile file(place.path);

    EXPECT_EQ(file.ReadString("KALDERYN", "LANG", "ERROR"), c.read);
    EXPECT_EQ(readProfileString(place.path, "kalderyn", "lang", "ERROR"), c.read);

    const Snapshot before = snapshot(place.path);
    if (!c.after) {
        try {
            file.WriteString("KALDERYN", "LANG", "UK");
            ADD_FAILURE() << "the write should fail";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(std::string(e.what()), Message + place.path);
        }
        EXPECT_EQ(snapshot(place.path), before) << "the old file stays as it was";
    } else {
        file.WriteString("KALDERYN", "LANG", "UK");
        const Snapshot after = snapshot(place.path);
        EXPECT_EQ(after.bytes, *c.after);
        EXPECT_EQ(after.mode & 07777, c.mode);
        EXPECT_EQ(after.link, before.link);
        EXPECT_EQ(after.linkTo, before.linkTo);
        if (before.exists) {
            EXPECT_EQ(after.folderEntries, before.folderEntries) << "no temporary file left behind";
        }
        EXPECT_EQ(file.ReadString("KALDERYN", "LANG", "ERROR"), "UK");
    }
    test::removeTree(root);
}

class Umask : public testing::Test {
protected:
    void SetUp() override { m_old = ::umask(022); }
    void TearDown() override { ::umask(m_old); }

private:
    mode_t m_old = 0;
};

using SettingsFiles = Umask;

TEST_F(SettingsFiles, ReadAndWritten)
{
    const std::string others = "; Kalderyn\r\n[Autre]\r\nLANG=FR\r\n\r\n[kalderyn]\r\n  Lang = \"fr\"  \r\nX=1\r\n";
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
        {"symbolic link written through and kept",
         [](const Place& p) {
             fs::create_directories(p.folder);
             fs::create_directories(p.root + "/dotfiles");
             test::writeFile(p.root + "/dotfiles/qvo.ini", "[KALDERYN]\nLANG=FR\n; mine\n");
             ::chmod((p.root + "/dotfiles/qvo.ini").c_str(), 0640);
             fs::create_symlink("../../dotfiles/qvo.ini", p.path);
         },
         "FR", "[KALDERYN]\nLANG=UK\n; mine\n", 0640},
        {"link to a missing file",
         [](const Place& p) {
             fs::create_directories(p.folder);
             fs::create_directories(p.root + "/dotfiles");
             fs::create_symlink(p.root + "/dotfiles/qvo.ini", p.path);
         },
         "ERROR", "[KALDERYN]\nLANG=UK\n"},
        {"folder in the file's place", [](const Place& p) { fs::create_directories(p.path); }, "ERROR", {}},
        {"FIFO in the file's place",
         [](const Place& p) {
             fs::create_directories(p.folder);
             ::mkfifo(p.path.c_str(), 0644);
         },
         "ERROR",
         {}},
        {"100 MB file",
         [](const Place& p) {
             p.text("[KALDERYN]\nLANG=UK\n");
             ::truncate(p.path.c_str(), 100 * 1000 * 1000);
         },
         "ERROR",
         {}},
        {"file in the folder's place",
         [](const Place& p) {
             fs::create_directories(p.root + "/config");
             test::writeFile(p.folder, "not a folder");
         },
         "ERROR",
         {}},
    };
    for (const FileCase& c : cases)
        check(c);
}

// kalderyn-cli finds the file where the windows, through Qt, put it.
TEST(SettingsLocation, SameFileAsQt)
{
    struct Case {
        const char* name;
        const char* xdgConfigHome; // nullptr: unset
        const char* home;
    } const cases[] = {
        {"XDG_CONFIG_HOME", "/x/conf", "/home/u"},
        {"XDG_CONFIG_HOME with a slash", "/x/conf/", "/home/u"},
        {"empty XDG_CONFIG_HOME", "", "/home/u"},
        {"HOME only", nullptr, "/home/u"},
        {"HOME with slashes and dots", nullptr, "//home/./u/../v/"},
        {"HOME with a non-ASCII name", nullptr, "/home/\xC3\xA9t\xC3\xA9"},
        {"no HOME", nullptr, nullptr},
        {"empty HOME", nullptr, ""},
    };
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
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
        EXPECT_EQ(settingsFilePath(), SettingsFile::defaultPath());
        EXPECT_TRUE(settingsFilePath().ends_with("/kalderyn/qvo.ini"));
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    if (savedXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdgValue.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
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
    };
    for (const FileCase& c : cases)
        check(c);
}

} // namespace
} // namespace kalderyn::platform
