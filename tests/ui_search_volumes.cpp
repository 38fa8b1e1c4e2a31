// Which mounted volumes the drive list offers, and how it shows them.
#include "fakes/fakevolumes.h"
#include "fuse_support.h"
#include "platform/dirlister.h"
#include "platform/volumes.h"
#include "ui/drivecombobox.h"
#include "ui/unit2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <dirent.h>
#include <fstream>
#include <map>
#include <set>

using kalderyn::platform::VolumeKind;

namespace {

bool privateMounts = false;

int threadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* d = ::readdir(tasks))
            count += d->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

// Runs a program and waits at most limitMs for it; its exit status, -1 when it had to be killed.
int runWithin(const std::vector<std::string>& command, int limitMs, std::string& output)
{
    int out[2];
    if (::pipe(out) != 0)
        return -2;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return -2;
    }
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    int status = 0;
    bool ended = false;
    for (int waited = 0; !ended && waited < limitMs; waited += 10) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            kalderyn::test::sleepMs(10);
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(out[0]);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MountFilter, KeepsRealFilesystemsOnly)
{
    struct Case {
        const char* mountPoint;
        const char* device;
        const char* fsType;
        bool kept;
    };
    const Case cases[] = {
        {"/", "/dev/vda", "ext4", true},
        {"/media/me/DISC", "/dev/sr0", "iso9660", true},
        {"/run/media/me/STICK", "/dev/sdb1", "vfat", true},
        {"/mnt/image", "/dev/loop3", "udf", true}, // a loop-mounted disc image
        {"/srv/share", "nas:/export", "nfs4", true},
        {"/mnt/win", "//nas/share", "cifs", true},
        {"/mnt/ntfs", "/dev/sdc1", "fuseblk", true},
        {"/snap/core/1234", "/dev/loop0", "squashfs", false},
        {"/mnt/squash", "/dev/loop1", "squashfs", false},
        {"/snap", "/dev/sda3", "ext4", false},
        {"/boot", "/dev/sda1", "ext4", false},
        {"/boot/efi", "/dev/sda2", "vfat", false},
        {"/bootleg", "/dev/sda4", "ext4", true}, // only /boot itself and below
        {"/", "overlay", "overlay", false},
        {"/tmp", "tmpfs", "tmpfs", false},
        {"/dev/shm", "tmpfs", "tmpfs", false},
        {"/proc", "proc", "proc", false},
        {"/sys/fs/cgroup/cpu", "cgroup", "cgroup", false},
        {"/dev", "devtmpfs", "devtmpfs", false},
        {"/run/user/1000/doc", "portal", "fuse.portal", false},
        {"/run/user/1000/gvfs", "gvfsd-fuse", "fuse.gvfsd-fuse", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mountPoint) + " " + c.device + " " + c.fsType);
        EXPECT_EQ(kalderyn::platform::isTestableMount(c.mountPoint, c.device, c.fsType), c.kept);
    }
}

TEST(MountFilter, IconKind)
{
    struct Case {
        const char* mountPoint;
        const char* device;
        const char* fsType;
        bool removable;
        VolumeKind kind;
    };
    const Case cases[] = {
        {"/media/me/DISC", "/dev/sr0", "iso9660", true, VolumeKind::Optical},
        {"/mnt/dvd", "/dev/sr1", "vfat", false, VolumeKind::Optical},
        {"/mnt/image", "/dev/loop3", "udf", false, VolumeKind::Optical},
        {"/srv/share", "nas:/export", "nfs", false, VolumeKind::Network},
        {"/data", "/dev/sdb1", "ext4", true, VolumeKind::Removable},
        {"/run/media/me/STICK", "/dev/sdc1", "exfat", false, VolumeKind::Removable},
        {"/", "/dev/nvme0n1p2", "ext4", false, VolumeKind::Fixed},
        {"/mediadata", "/dev/sda5", "xfs", false, VolumeKind::Fixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mountPoint);
        EXPECT_EQ(kalderyn::platform::volumeKind(c.mountPoint, c.device, c.fsType, c.removable), c.kind);
    }
}

TEST(MountFilter, LineShowsMountPointThenLabelOrDevice)
{
    kalderyn::platform::Volume labelled{"/media/me/DISC", QStringLiteral("VACANCES"), "/dev/sr0", "iso9660"};
    kalderyn::platform::Volume unlabelled{"/", {}, "/dev/vda", "ext4"};
    EXPECT_EQ(kalderyn::platform::volumeLine(labelled), QStringLiteral("/media/me/DISC [VACANCES]"));
    EXPECT_EQ(kalderyn::platform::volumeLine(unlabelled), QStringLiteral("/ [/dev/vda]"));
}

// Whatever this machine has mounted, what is offered obeys the rules and is a folder.
TEST(MountedVolumes, OffersOnlyTestableFolders)
{
    kalderyn::platform::MountedVolumes source;
    std::set<std::string> seen;
    for (const auto& volume : source.volumes()) {
        SCOPED_TRACE(volume.mountPoint);
        EXPECT_TRUE(kalderyn::platform::isTestableMount(volume.mountPoint, volume.device, volume.fsType));
        // Only a volume that answered was found a folder; asking one that did not (a stopped
        // network mount on this machine) would wait on it here.
        if (volume.answer == kalderyn::platform::VolumeAnswer::Answered) {
            EXPECT_TRUE(QFileInfo(QFile::decodeName(volume.mountPoint.c_str())).isDir());
        }
        EXPECT_TRUE(seen.insert(volume.mountPoint).second) << "listed twice";
    }
}

TEST(DriveComboBox, ValueIsTheMountPointAndSurvivesARefresh)
{
    kalderyn::fakes::FakeVolumes volumes;
    volumes.add("/", {}, VolumeKind::Fixed);
    volumes.add("/media/me/CD", QStringLiteral("CD"), VolumeKind::Optical);
    volumes.add("/mnt/caf\xe9", {}, VolumeKind::Removable); // not valid UTF-8
    kalderyn::ui::DriveComboBox combo(volumes);
    // Read when first wanted, not when made.
    EXPECT_EQ(volumes.calls, 0);
    EXPECT_EQ(combo.drive(), "");
    combo.refresh();

    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.drive(), "/");
    EXPECT_EQ(combo.itemText(1), QStringLiteral("/media/me/CD [CD]"));
    EXPECT_FALSE(combo.itemIcon(1).isNull());

    ASSERT_TRUE(combo.setDrive("/mnt/caf\xe9"));
    EXPECT_EQ(combo.drive(), "/mnt/caf\xe9");

    // A volume mounted in the meantime appears; the choice stays.
    volumes.list.insert(volumes.list.begin(), {"/media/me/STICK", {}, "/dev/sdb1", "vfat", VolumeKind::Removable});
    combo.refresh();
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.drive(), "/mnt/caf\xe9");

    // The chosen volume went away: the first one is chosen.
    volumes.list.pop_back();
    combo.refresh();
    EXPECT_EQ(combo.drive(), "/media/me/STICK");
    EXPECT_FALSE(combo.setDrive("/mnt/caf\xe9"));

    volumes.list.clear();
    combo.refresh();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.drive(), "");
}

// A walk sees another volume mounted in the folder it lists without examining it; a
// folder of the same file system bound there is an ordinary folder, walked as before.
TEST(MountedInside, AnotherVolumeIsPassedOverABindOfTheSameIsNot)
{
    if (!privateMounts)
        GTEST_SKIP() << "no mount namespace of the test's own here";
    char base[] = "/var/tmp/kalderyn-mounted-XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    const std::string folder = base;
    for (const char* sub : {"/data", "/bound", "/other"})
        ASSERT_EQ(::mkdir((folder + sub).c_str(), 0755), 0);
    ASSERT_EQ(::mount((folder + "/data").c_str(), (folder + "/bound").c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(::mount("kalderyn-test", (folder + "/other").c_str(), "tmpfs", 0, "size=64k"), 0);

    kalderyn::platform::PosixDirectoryLister lister;
    std::map<std::string, unsigned> attributes;
    for (const auto& entry : lister.list(folder + "/*.*"))
        attributes[entry.name] = entry.attr;
    EXPECT_EQ(attributes["data"], unsigned(kalderyn::core::faDirectory));
    EXPECT_EQ(attributes["bound"], unsigned(kalderyn::core::faDirectory));
    EXPECT_EQ(attributes["other"], unsigned(kalderyn::core::faDirectory | kalderyn::core::faReparsePoint));

    ::umount2((folder + "/other").c_str(), MNT_DETACH);
    ::umount2((folder + "/bound").c_str(), MNT_DETACH);
    for (const char* sub : {"/data", "/bound", "/other", ""})
        ::rmdir((folder + sub).c_str());
}

// FUSE volumes whose daemons are stopped (kill -STOP), as stale network mounts: the
// search window opens at once, answers events throughout, lists each volume as not
// answering, never asks it twice, and closes; kalderyn-cli searching the folder that
// holds one never touches it. One volume of each kind the drive list would ask, both
// stopped at once.
TEST(StoppedVolume, NeitherTheWindowNorTheCliWaitsOnIt)
{
    if (!privateMounts)
        GTEST_SKIP() << "no mount namespace of the test's own here: a stopped mount would be seen by the whole machine";
    struct Case {
        const char* name;
        const char* options;
        kalderyn::test::FaultFs fs{};
    } cases[] = {
        {"a volume named by a device", "files=plain,fsname=/dev/kalderyn-stopped"},
        {"an sshfs volume", "files=plain,subtype=sshfs"},
    };
    // Not answering after 600 ms rather than the window's second: the test waits less.
    kalderyn::platform::MountedVolumes source(std::chrono::milliseconds(100), std::chrono::milliseconds(600));
    for (Case& c : cases) {
        if (const std::string why = c.fs.mount(c.options); !why.empty())
            GTEST_SKIP() << "FUSE not usable here: " << why;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool listed = false;
        for (const auto& volume : source.volumes())
            listed = listed ||
                     (volume.mountPoint == c.fs.root() && volume.answer == kalderyn::platform::VolumeAnswer::Answered);
        ASSERT_TRUE(listed) << "the running volume is offered";
    }
    // A file beside each mount point, for kalderyn-cli's walk of the folder above it.
    const auto above = [](const Case& c) { return c.fs.root().substr(0, c.fs.root().rfind('/')); };
    struct Resume {
        std::vector<std::pair<pid_t, std::string>> stopped;
        ~Resume()
        {
            for (const auto& [pid, file] : stopped) {
                ::kill(pid, SIGCONT);
                ::unlink(file.c_str());
            }
        }
    } resume;
    for (const Case& c : cases) {
        std::ofstream file(above(c) + "/a.bin", std::ios::binary);
        file << std::string(300 * 1024, 'k');
        ::kill(c.fs.pid(), SIGSTOP);
        resume.stopped.emplace_back(c.fs.pid(), above(c) + "/a.bin");
    }

    kalderyn::core::Commun commun;
    commun.CurrentLanguage = 1;
    kalderyn::platform::PosixDirectoryLister lister;
    kalderyn::ui::TForm2 form(commun, lister, source);
    const auto lineOf = [&](const Case& c) {
        const int index = form.DriveComboBox1->findData(QByteArray::fromStdString(c.fs.root()));
        return index < 0 ? QString() : form.DriveComboBox1->itemText(index);
    };
    QElapsedTimer elapsed;
    elapsed.start();
    form.show();
    EXPECT_LT(elapsed.elapsed(), 500) << "opening waited on the volumes";
    for (const Case& c : cases)
        EXPECT_TRUE(lineOf(c).endsWith(QString::fromUtf8(" …"))) << c.name << ": " << lineOf(c).toStdString();

    // Events answered throughout: a 10 ms timer never waits half a second.
    QElapsedTimer gap;
    gap.start();
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    ticker.start(10);
    const auto notAnswering = [&] {
        bool all = true;
        for (const Case& c : cases)
            all = all && lineOf(c).endsWith(QString::fromUtf8(" (ne répond pas)"));
        return all;
    };
    EXPECT_TRUE(QTest::qWaitFor(notAnswering, 3000));
    QTest::qWait(100);
    ticker.stop();
    EXPECT_LT(longest, 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = lineOf(c);
        EXPECT_TRUE(line.startsWith(QString::fromStdString(c.fs.root()) + " [") &&
                    line.endsWith(QString::fromUtf8("] (ne répond pas)")))
            << line.toStdString();
    }
    commun.CurrentLanguage = 2;
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(form.DriveComboBox1, &change);
    for (const Case& c : cases)
        EXPECT_TRUE(lineOf(c).endsWith(QStringLiteral(" (not answering)"))) << c.name;

    // Looking again never asks them again: no more threads wait on them.
    const int threads = threadCount();
    for (int i = 0; i < 5; ++i)
        form.DriveComboBox1->refresh();
    QTest::qWait(100);
    EXPECT_LE(threadCount(), threads);

    elapsed.restart();
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_LT(elapsed.elapsed(), 500);

    // kalderyn-cli walks the folder that holds a mount point without entering it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        EXPECT_EQ(runWithin({KALDERYN_CLI_PATH, "--search", above(c), "--tests", "0", "--lang", "en"}, 10000, output),
                  0)
            << output;
        EXPECT_NE(output.find("a.bin"), std::string::npos) << output;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A stopped FUSE daemon is mounted only in a mount namespace of this program's own,
    // made before any thread: nothing else on the machine sees it.
    privateMounts = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
