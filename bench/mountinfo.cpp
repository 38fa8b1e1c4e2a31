// The mount of a device found from the kernel's mount table, one way or the other:
// with the program's own reader (platform/mounts) or with util-linux's libmount. Built
// twice by bench/mountinfo.sh, which times each one's start (the process with its
// libraries loaded, then one look-up) and, with a count, the look-ups alone.
//
//   mountinfo_own [COUNT]   mountinfo_libmount [COUNT]
// Prints the mount point of "/"'s device, then with COUNT the ns per look-up.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef BENCH_LIBMOUNT
#include <libmount.h>

namespace {
std::string mountOfDevice(dev_t device)
{
    libmnt_table* table = mnt_new_table();
    std::string point;
    if (table && mnt_table_parse_file(table, "/proc/self/mountinfo") == 0)
        if (libmnt_fs* fs = mnt_table_find_devno(table, device, MNT_ITER_FORWARD))
            point = mnt_fs_get_target(fs);
    mnt_unref_table(table);
    return point;
}
} // namespace
#else
#include "platform/mounts.h"

namespace {
std::string mountOfDevice(dev_t device)
{
    const auto mount = kalderyn::platform::deviceMount(kalderyn::platform::mountTable(), major(device), minor(device));
    return mount ? mount->mountPoint : std::string();
}
} // namespace
#endif

int main(int argc, char** argv)
{
    struct stat st {};
    if (::stat("/", &st) != 0)
        return 1;
    std::printf("%s\n", mountOfDevice(st.st_dev).c_str());
    if (argc < 2)
        return 0;
    const long count = std::strtol(argv[1], nullptr, 10);
    std::size_t length = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i)
        length += mountOfDevice(st.st_dev).size();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%.0f ns per look-up (%zu)\n", static_cast<double>(ns.count()) / static_cast<double>(count), length);
    return 0;
}
