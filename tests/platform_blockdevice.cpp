// The block device behind a volume, its sector counter, and the bytes a file takes.
#include "platform_support.h"

#include "platform/blockdevice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace kalderyn::platform {
namespace {

namespace fs = std::filesystem;

// Compared with f_type from statfs, because /dev/shm may be an ordinary folder on a disk; on any
// other type the memory-volume test skips itself.
constexpr long tmpfsMagic = 0x01021994;

// Some block-device node of this machine, for mount tables that name it.
std::optional<std::string> anyBlockDeviceNode()
{
    // With ec a /dev that cannot be opened gives an empty range instead of an exception, so the
    // caller gets nullopt and skips.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev", ec)) {
        struct stat st {};
        // stat follows links, so a link in /dev that leads to a block device counts too; an entry
        // that cannot be examined is passed over.
        if (::stat(entry.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            return entry.path().string();
    }
    return std::nullopt;
}

// Gives each test a folder of its own under /var/tmp rather than /tmp, which is tmpfs on many
// systems and would leave no drive to test.
class BlockDevice : public testing::Test {
protected:
    void SetUp() override { m_dir = test::makeTempFolder("/var/tmp"); }
    void TearDown() override { test::removeTree(m_dir); }
    std::string m_dir;
};

// The mount table is handed over as text, so no volume has to be mounted and root is not needed;
// only the device node must really exist.
TEST_F(BlockDevice, TheMountTableNamesTheDeviceOfAnAnonymousVolume)
{
    const std::optional<std::string> node = anyBlockDeviceNode();
    if (!node)
        GTEST_SKIP() << "no block-device node in /dev";
    struct stat st {};
    ASSERT_EQ(::stat(node->c_str(), &st), 0);
    // st_rdev is the device the node stands for; st_dev would be the file system that holds the
    // node.
    const BlockDeviceId expected{major(st.st_rdev), minor(st.st_rdev)};

    // The same node under a name the mount table has to escape.
    const std::string spaced = m_dir + "/disk one\\here";
    // The link's name has a space and a backslash, which a mount table writes as \040 and \134.
    // The look-up has to undo both and follow the link to reach the same device numbers.
    ASSERT_EQ(::symlink(node->c_str(), spaced.c_str()), 0);
    const std::string escaped = m_dir + "/disk\\040one\\134here";

    // The third field is the volume's major:minor, and type and source follow the lone hyphen. The
    // number of optional fields before it varies (shared:3, then shared:5 master:2, then none), so
    // the source has no fixed position. The line without these fields must not upset the others.
    const std::string table = "22 1 0:21 / /dev/shm rw,relatime shared:3 - tmpfs tmpfs rw\n"
                              "30 1 0:41 / /home rw,relatime shared:5 master:2 - btrfs " +
                              *node +
                              " rw,space_cache\n"
                              "31 1 0:42 /sub /srv rw - btrfs " +
                              escaped +
                              " rw\n"
                              "32 1 0:43 / /mnt/net rw - nfs4 server:/export rw\n"
                              "33 1 0:44 / /mnt/fuse rw - fuse.sshfs user@host: rw\n"
                              "broken line\n";
    // Volume 0:41 leads to the node's own numbers. The tmpfs, network and FUSE sources name no
    // device node, and 0:99 is on no line, so these give nullopt.
    struct Case {
        const char* what;
        BlockDeviceId volume;
        std::optional<BlockDeviceId> source;
    } const cases[] = {
        {"btrfs on a device", {0, 41}, expected}, {"escaped source name", {0, 42}, expected},
        {"tmpfs", {0, 21}, std::nullopt},         {"network volume", {0, 43}, std::nullopt},
        {"FUSE volume", {0, 44}, std::nullopt},   {"not mounted", {0, 99}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sourceDeviceOf(table, c.volume), c.source);
    }
}

TEST_F(BlockDevice, NoneBacksAMemoryVolume)
{
    struct statfs fs {};
    if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != tmpfsMagic)
        GTEST_SKIP() << "/dev/shm is not tmpfs here";
    const std::string dir = test::makeTempFolder("/dev/shm");
    test::writeFile(dir + "/file", test::pattern(4096));
    // A missing path gives nullopt like a volume without a device, not an exception.
    EXPECT_EQ(blockDeviceOf(dir + "/file"), std::nullopt);
    EXPECT_EQ(blockDeviceOf("/proc/self/status"), std::nullopt);
    EXPECT_EQ(blockDeviceOf(m_dir + "/missing"), std::nullopt);
    // TearDown removes m_dir alone, so this second folder is removed here; the EXPECTs above do
    // not return early, so a failed one still gets here.
    test::removeTree(dir);
}

// Reading a file whose pages were dropped makes its device deliver at least its bytes.
TEST_F(BlockDevice, CounterCoversAFileReadFromTheDrive)
{
    const std::optional<BlockDeviceId> device = blockDeviceOf(m_dir);
    if (!device)
        GTEST_SKIP() << "no block device backs " << m_dir;
    const std::string path = m_dir + "/file";
    constexpr std::size_t size = 4u << 20;
    test::writeFile(path, test::pattern(size));
    EXPECT_EQ(blockDeviceOf(path), device);

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::fdatasync(fd);
    // Dirty pages are not dropped, hence the fdatasync before. Offset 0 with length 0 means the
    // whole file.
    ASSERT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
    // A page still in memory would be read without the drive, and the counter could then fall
    // short of the bytes read.
    if (test::residentPages(path) != 0) {
        ::close(fd);
        GTEST_SKIP() << "the file's pages could not be dropped";
    }
    const std::optional<std::uint64_t> before = bytesDelivered(*device);
    ASSERT_TRUE(before);
    std::vector<char> buffer(1 << 16);
    std::uint64_t read = 0;
    // Both the end of the file (0) and an error (-1) end the loop; the comparison of read with
    // size tells them apart.
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        read += static_cast<std::uint64_t>(n);
    ::close(fd);
    const std::optional<std::uint64_t> after = bytesDelivered(*device);
    ASSERT_TRUE(after);
    EXPECT_EQ(read, size);
    // At least, not equal: the counter belongs to the whole device, so other programs' reads and
    // read-ahead may add to it.
    EXPECT_GE(*after - *before, read);
}

TEST_F(BlockDevice, AllocatedBytesShowHoles)
{
    const std::string dense = m_dir + "/dense";
    test::writeFile(dense, test::pattern(256u << 10));
    const std::string sparse = m_dir + "/sparse";
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate sets the length to 64 MiB without giving the file blocks. The one byte written
        // at 1 MiB then takes a block or so, and fsync makes the file system settle that
        // allocation before it is counted.
        ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);
        ASSERT_EQ(::pwrite(fd, "x", 1, 1 << 20), 1);
        ::fsync(fd);
        ::close(fd);
    }
    const std::string empty = m_dir + "/empty";
    test::writeFile(empty, "");

    ASSERT_TRUE(allocatedBytes(dense));
    EXPECT_GE(*allocatedBytes(dense), 256u << 10);
    ASSERT_TRUE(allocatedBytes(sparse));
    EXPECT_LT(*allocatedBytes(sparse), 1u << 20); // of 64 MiB listed
    // An empty file gives a value of 0, which stays distinct from the nullopt of a missing file.
    EXPECT_EQ(allocatedBytes(empty), 0u);
    EXPECT_EQ(allocatedBytes(m_dir + "/missing"), std::nullopt);
}

} // namespace
} // namespace kalderyn::platform
