// discfs: a FUSE filesystem serving one disc image as "disc.img", each read taking the
// time the model drive of discmodel.h would take.
//
//   discfs <mountpoint> -f -o image=PATH[,inner_rate=N][,spinup_ms=N][,idle_ms=N]
//                              [,seek_min_ms=N][,seek_max_ms=N][,kind=cav|clv|zoned]
//                              [,rpm=N][,time_scale=F]
//                              [,unreadable=RANGES][,slow=RANGES][,weak=RANGES]
//                              [,fail_ms=N][,slow_ms=N][,weak_chance=F]
//
// Worn places, each RANGES a list of byte ranges START-END (END excluded) joined by ':':
// a read that touches an unreadable one fails (EIO) after fail_ms, as a drive gives up
// after its own retries; one that touches a slow one takes slow_ms longer and succeeds;
// one that touches a weak one fails with the chance weak_chance, except that a read
// right after a failed one of the same weak block succeeds, as a disc read again often is.
//
// kind picks how the disc turns (discmodel.h); rpm is the turns per minute at the inner
// radius, from which the rotational latency comes (0, the default, leaves it out);
// time_scale multiplies every time of the model, so that 0.25 plays a drive four times
// as fast in every respect.
//
// One head: reads are served one after the other in the order they arrive, each
// scheduled on an absolute clock (it starts when the head is free, or when it arrives
// if later) and answered when that schedule says it is done, so the time FUSE and the
// loop device take meanwhile overlaps the model's instead of adding to it. Like a real
// drive, the model reads on into a buffer of its own while no request waits, so a
// reader that comes back late for the next bytes finds them read; a request elsewhere
// stops that read-on at once and is served as soon as the head is free. The file is opened
// with direct_io, so every read reaches the model; nothing is cached by the kernel.
#define FUSE_USE_VERSION 31

#include "discmodel.h"

#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Config {
    char* image = nullptr;
    unsigned long inner_rate = 6000000;
    unsigned long spinup_ms = 500;
    unsigned long idle_ms = 1000;
    unsigned long seek_min_ms = 2;
    unsigned long seek_max_ms = 30;
    char* kind = nullptr;
    unsigned long rpm = 0;
    double time_scale = 1.0;
    char* unreadable = nullptr;
    char* slow = nullptr;
    char* weak = nullptr;
    unsigned long fail_ms = 2000;
    unsigned long slow_ms = 300;
    double weak_chance = 0.5;
};

Config config;

#define DISCFS_OPT(t, p)                                                                                               \
    {                                                                                                                  \
        t, offsetof(Config, p), 0                                                                                      \
    }
const struct fuse_opt options[] = {
    DISCFS_OPT("image=%s", image),
    DISCFS_OPT("inner_rate=%lu", inner_rate),
    DISCFS_OPT("spinup_ms=%lu", spinup_ms),
    DISCFS_OPT("idle_ms=%lu", idle_ms),
    DISCFS_OPT("seek_min_ms=%lu", seek_min_ms),
    DISCFS_OPT("seek_max_ms=%lu", seek_max_ms),
    DISCFS_OPT("kind=%s", kind),
    DISCFS_OPT("rpm=%lu", rpm),
    DISCFS_OPT("time_scale=%lf", time_scale),
    DISCFS_OPT("unreadable=%s", unreadable),
    DISCFS_OPT("slow=%s", slow),
    DISCFS_OPT("weak=%s", weak),
    DISCFS_OPT("fail_ms=%lu", fail_ms),
    DISCFS_OPT("slow_ms=%lu", slow_ms),
    DISCFS_OPT("weak_chance=%lf", weak_chance),
    FUSE_OPT_END,
};

const char* const fileName = "/disc.img";
int imageFd = -1;
off_t imageSize = 0;
kalderyn::test::DiscModel model;

// The head: when it is free, where it stands, and whether the disc has spun yet.
std::mutex headLock;
double headFree = 0; // seconds on CLOCK_MONOTONIC
double headAt = 0;   // bytes
double runStart = 0; // where the head's current run of reading began, bytes
bool spun = false;

struct Range {
    off_t start = 0;
    off_t end = 0;
};
std::vector<Range> unreadableRanges, slowRanges, weakRanges;
double failSeconds = 0;
double slowSeconds = 0;
std::mt19937_64 weakDice(1);
std::set<off_t> weakFailed; // weak blocks (2048 bytes) whose last read failed

// "START-END:START-END"; false when it is not that.
bool parseRanges(const char* text, std::vector<Range>& ranges)
{
    if (!text)
        return true;
    std::string rest(text);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string one = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        long long start = 0, end = 0;
        char tail = 0;
        if (std::sscanf(one.c_str(), "%lld-%lld%c", &start, &end, &tail) != 2 || start < 0 || end <= start)
            return false;
        ranges.push_back({static_cast<off_t>(start), static_cast<off_t>(end)});
    }
    return true;
}

bool touches(const std::vector<Range>& ranges, off_t offset, off_t end)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const Range& range) { return offset < range.end && range.start < end; });
}

double now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void sleepUntil(double when)
{
    timespec t{};
    t.tv_sec = static_cast<time_t>(when);
    t.tv_nsec = static_cast<long>((when - static_cast<double>(t.tv_sec)) * 1e9);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

// When a read of [offset, offset + size) that arrives now is done, extra seconds more
// than the model says.
double schedule(double offset, double size, double extra = 0)
{
    const std::lock_guard<std::mutex> hold(headLock);
    const double arrived = now();
    const double end = offset + size;
    double done;
    if (spun && arrived - headFree <= model.idleSeconds && offset >= runStart && end <= headAt &&
        headAt - offset <= model.bufferBytes) {
        // Already read in this run and still in the buffer, as when the system sends the
        // parts of one large read in another order: served from there, the head stays.
        return std::max(arrived, headFree - model.transferSeconds(end, headAt));
    }
    if (!spun || arrived - headFree > model.idleSeconds) {
        // The disc stopped: it spins up, then the head goes there and waits for the place
        // to come round.
        done = arrived + model.spinUpSeconds + model.seekSeconds(headAt, offset) + model.latencySeconds(offset) +
               model.transferSeconds(offset, end);
        runStart = offset;
    } else if (offset >= headAt && offset - headAt <= model.seekFreeBytes) {
        // Reading on from where the head stands: the drive went on reading into its buffer
        // meanwhile, until the buffer was full, and only then waited for the request.
        const double bufferEnd = headAt + model.bufferBytes;
        done = headFree + model.transferSeconds(headAt, end);
        if (end > bufferEnd)
            done = std::max(done, arrived + model.transferSeconds(bufferEnd, end));
        done = std::max(done, arrived);
    } else {
        // Elsewhere: the read-on stops at once; the head jumps when the last request is done.
        done = std::max(arrived, headFree) + model.accessSeconds(headAt, offset, size);
        runStart = offset;
    }
    spun = true;
    done += extra;
    headFree = done;
    headAt = end;
    return done;
}

// A read that fails: the drive tries for failSeconds once the head is free, then gives up
// with the head somewhere there.
double scheduleFailure(double offset)
{
    const std::lock_guard<std::mutex> hold(headLock);
    const double done = std::max(now(), headFree) + failSeconds;
    spun = true;
    headFree = done;
    headAt = offset;
    runStart = offset;
    return done;
}

// Whether a read of [offset, end) fails on a weak place: by chance, unless it comes right
// after a read of the same weak blocks that failed.
bool weakFails(off_t offset, off_t end)
{
    std::vector<off_t> blocks;
    for (const Range& range : weakRanges)
        for (off_t at = std::max(offset, range.start) / 2048 * 2048; at < std::min(end, range.end); at += 2048)
            blocks.push_back(at);
    if (blocks.empty())
        return false;
    const std::lock_guard<std::mutex> hold(headLock);
    const bool retried = std::all_of(blocks.begin(), blocks.end(), [](off_t at) { return weakFailed.count(at) > 0; });
    if (retried || std::uniform_real_distribution<double>(0, 1)(weakDice) >= config.weak_chance) {
        for (off_t at : blocks)
            weakFailed.erase(at);
        return false;
    }
    weakFailed.insert(blocks.begin(), blocks.end());
    return true;
}

int fsGetattr(const char* path, struct stat* st, struct fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, fileName) != 0)
        return -ENOENT;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = imageSize;
    st->st_blksize = 2048;
    return 0;
}

int fsReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
              enum fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, fileName + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int fsOpen(const char* path, struct fuse_file_info* fi)
{
    if (std::strcmp(path, fileName) != 0)
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    fi->direct_io = 1;
    fi->keep_cache = 0;
    return 0;
}

int fsRead(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info*)
{
    if (std::strcmp(path, fileName) != 0)
        return -ENOENT;
    if (offset >= imageSize)
        return 0;
    if (static_cast<off_t>(size) > imageSize - offset)
        size = static_cast<size_t>(imageSize - offset);
    const off_t end = offset + static_cast<off_t>(size);
    if (touches(unreadableRanges, offset, end) || weakFails(offset, end)) {
        sleepUntil(scheduleFailure(static_cast<double>(offset)));
        return -EIO;
    }
    const double done = schedule(static_cast<double>(offset), static_cast<double>(size),
                                 touches(slowRanges, offset, end) ? slowSeconds : 0.0);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(imageFd, buffer + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -EIO;
        got += static_cast<size_t>(n);
    }
    sleepUntil(done);
    return static_cast<int>(got);
}

void* fsInit(struct fuse_conn_info*, struct fuse_config* cfg)
{
    cfg->direct_io = 1;
    cfg->kernel_cache = 0;
    return nullptr;
}

} // namespace

int main(int argc, char* argv[])
{
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &config, options, nullptr) == -1)
        return 1;
    if (!config.image) {
        std::fprintf(stderr, "discfs: -o image=PATH is needed\n");
        return 1;
    }
    imageFd = ::open(config.image, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (imageFd < 0 || ::fstat(imageFd, &st) != 0 || st.st_size <= 0) {
        std::fprintf(stderr, "discfs: cannot read %s: %s\n", config.image, std::strerror(errno));
        return 1;
    }
    imageSize = st.st_size;
    model.imageBytes = static_cast<double>(imageSize);
    model.innerRate = static_cast<double>(config.inner_rate);
    model.spinUpSeconds = static_cast<double>(config.spinup_ms) / 1000.0;
    model.idleSeconds = static_cast<double>(config.idle_ms) / 1000.0;
    model.seekMinSeconds = static_cast<double>(config.seek_min_ms) / 1000.0;
    model.seekMaxSeconds = static_cast<double>(config.seek_max_ms) / 1000.0;
    if (config.kind && std::strcmp(config.kind, "clv") == 0)
        model.kind = kalderyn::test::DiscKind::clv;
    else if (config.kind && std::strcmp(config.kind, "zoned") == 0)
        model.kind = kalderyn::test::DiscKind::zoned;
    else if (config.kind && std::strcmp(config.kind, "cav") != 0) {
        std::fprintf(stderr, "discfs: kind is cav, clv or zoned\n");
        return 1;
    }
    model.revolutionBytes = config.rpm > 0 ? model.innerRate * 60.0 / static_cast<double>(config.rpm) : 0.0;
    if (!(config.time_scale > 0)) {
        std::fprintf(stderr, "discfs: time_scale must be above 0\n");
        return 1;
    }
    model.scaleTime(config.time_scale);
    if (!parseRanges(config.unreadable, unreadableRanges) || !parseRanges(config.slow, slowRanges) ||
        !parseRanges(config.weak, weakRanges)) {
        std::fprintf(stderr, "discfs: unreadable, slow and weak are START-END[:START-END...]\n");
        return 1;
    }
    failSeconds = static_cast<double>(config.fail_ms) / 1000.0 * config.time_scale;
    slowSeconds = static_cast<double>(config.slow_ms) / 1000.0 * config.time_scale;

    struct fuse_operations operations {};
    operations.getattr = fsGetattr;
    operations.readdir = fsReaddir;
    operations.open = fsOpen;
    operations.read = fsRead;
    operations.init = fsInit;
    const int status = fuse_main(args.argc, args.argv, &operations, nullptr);
    fuse_opt_free_args(&args);
    return status;
}
