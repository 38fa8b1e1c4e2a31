#!/usr/bin/python3
"""Kalderyn's benchmarks; bench/run.sh builds the programs and runs this.

Every reading of a test file starts with that file's cached pages dropped, and the
read-sector counter of the volume's block device is read around it, so that each
figure can be checked against what the device really delivered.
"""
import argparse
import datetime
import json
import os
import platform
import re
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

KIB = 1024
MIB = 1024 * 1024

# One file of each size class the search takes, and one large file.
READ_CASES = [
    ("300 KiB", 300 * KIB),
    ("700 KiB", 700 * KIB),
    ("3 MiB", 3 * MIB),
    ("12 MiB", 12 * MIB),
    ("512 MiB", 512 * MIB),
]
TREE_FOLDERS = 200
TREE_FILES_PER_FOLDER = 1000  # with the folders, 200,200 entries
PICK_SIZES = [300 * KIB, 700 * KIB, 3 * MIB, 12 * MIB]


class Run:
    def __init__(self, status, out, err, wall, cpu):
        self.status, self.out, self.err = status, out, err
        self.wall, self.cpu = wall, cpu


def run(argv, env=None, quiet_stdout=False):
    """Runs argv to its end: exit status, output, wall and CPU seconds (user + system)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL if quiet_stdout else out, stderr=err, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return Run(proc.returncode, out.read().decode(errors="replace"), err.read().decode(errors="replace"), wall,
                   usage.ru_utime + usage.ru_stime)


def peak_rss_kib(argv):
    """Peak resident size of argv in KiB, from GNU time: the child's own rusage of a forked Python
    process carries the parent's size from before the exec."""
    result = run(["/usr/bin/time", "-f", "%M"] + argv, quiet_stdout=True)
    return int(result.err.strip().splitlines()[-1])


def median_range(values, fmt="{:.3f}"):
    values = [v for v in values if v is not None]
    if not values:
        return "n/a"
    return (fmt + " ({}–{})").format(statistics.median(values), fmt.format(min(values)), fmt.format(max(values)))


def ratio(a, b):
    return a / b if a is not None and b else None


# --- the machine and its block device -------------------------------------------------

def machine_lines(parent):
    mem_kib = 0
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal:"):
                mem_kib = int(line.split()[1])
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    fstype = subprocess.run(["stat", "-f", "-c", "%T", parent], capture_output=True, text=True).stdout.strip()
    fio = subprocess.run(["fio", "--version"], capture_output=True, text=True).stdout.strip() if shutil.which(
        "fio") else "not installed"
    return [
        f"- date: {datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC')}",
        f"- processors (nproc): {os.cpu_count()}, {cpu}",
        f"- memory: {mem_kib / MIB:.1f} GiB",
        f"- kernel: {platform.release()}",
        f"- data folder: {parent} ({fstype})",
        f"- fio: {fio}; dd: {subprocess.run(['dd', '--version'], capture_output=True, text=True).stdout.splitlines()[0]}",
    ]


def block_device_stat(path):
    """The sysfs stat file of the block device behind path, or None."""
    dev = os.stat(path).st_dev
    number = f"{os.major(dev)}:{os.minor(dev)}"
    own = f"/sys/dev/block/{number}/stat"
    if os.major(dev) != 0 and os.path.exists(own):
        return os.path.realpath(own)
    with open("/proc/self/mountinfo") as f:  # btrfs and the like: the mount's source device
        for line in f:
            fields = line.split()
            if len(fields) > 3 and fields[2] == number and " - " in line:
                source = line.split(" - ", 1)[1].split()[1]
                source = re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), source)
                try:
                    st = os.stat(source)
                except OSError:
                    continue
                if (st.st_mode & 0o170000) == 0o060000:
                    alt = f"/sys/dev/block/{os.major(st.st_rdev)}:{os.minor(st.st_rdev)}/stat"
                    if os.path.exists(alt):
                        return os.path.realpath(alt)
    return None


class Device:
    def __init__(self, stat_file):
        self.stat_file = stat_file

    def bytes_read(self):
        if not self.stat_file:
            return None
        with open(self.stat_file) as f:
            return int(f.read().split()[2]) * 512  # sectors read, always of 512 bytes


def drop_cache(path):
    """Writes back and drops the file's cached pages, so the next reading comes from the drive."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fdatasync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def write_random(path, size):
    with open(path, "wb") as f:
        left = size
        while left:
            chunk = min(left, 4 * MIB)
            f.write(os.urandom(chunk))
            left -= chunk
        f.flush()
        os.fsync(f.fileno())


# --- one reading by each tool --------------------------------------------------------

class Reading:
    """One tool's reading of one file: its figure in bytes per ms, process wall and CPU seconds."""

    def __init__(self, speed, wall, cpu, exact=None, timed=True):
        self.speed, self.wall, self.cpu = speed, wall, cpu
        self.device_share, self.exact, self.timed = None, exact, timed


def kalderyn_doc(result):
    if result.status not in (0, 3):
        sys.exit(f"kalderyn-cli failed ({result.status}): {result.err.strip()}")
    return json.loads(result.out)


def fio_speed(output):
    """fio's read speed in bytes per ms from its own sums: the bytes it read over the sum of
    its reads' latencies. Its bandwidth figure divides by a runtime in whole milliseconds."""
    job = json.loads(output[output.index("{"):])["jobs"][0]["read"]
    lat = job.get("lat_ns") or job.get("clat_ns") or {}
    count = lat.get("N") or job.get("total_ios") or 0
    total_ns = lat.get("mean", 0) * count
    return job["io_bytes"] / (total_ns / 1e6) if total_ns > 0 else None


def read_once(tool, args, folder, path, size, device):
    drop_cache(path)
    before = device.bytes_read()
    if tool == "kalderyn":
        result = run([args.cli, "--json", "--folder", folder])
        test = kalderyn_doc(result)["tests"][0]
        speed = test["ko_s"] if test["timed"] else None
        exact = test.get("ko_s_exact")
        reading = Reading(speed, result.wall, result.cpu, exact, test["timed"])
    elif tool.startswith("dd"):
        bs = "8192" if tool == "dd 8K" else "1M"
        result = run(["dd", f"if={path}", "of=/dev/null", f"bs={bs}"])
        match = re.search(r"copied, ([0-9.e+-]+) s", result.err)
        if result.status != 0 or not match:
            sys.exit(f"dd failed: {result.err.strip()}")
        seconds = float(match.group(1))
        reading = Reading(size / (seconds * 1000) if seconds > 0 else None, result.wall, result.cpu)
    else:
        result = run(["fio", "--name=read", f"--filename={path}", "--rw=read", "--bs=8k", "--ioengine=psync",
                      "--invalidate=1", "--thread", "--output-format=json"])
        if result.status != 0:
            sys.exit(f"fio failed: {result.err.strip()}")
        reading = Reading(fio_speed(result.out), result.wall, result.cpu)
    after = device.bytes_read()
    if before is not None:
        reading.device_share = (after - before) / size
    return reading


TOOLS = ["kalderyn", "dd 8K", "dd 1M", "fio"]


def bench_read(args, work, device, out):
    out.append("## Read path")
    out.append("")
    out.append(f"One file per folder, {args.rounds} rounds; in each round the four tools read the file in turn "
               "(the order turns too), each after the file's cached pages were dropped. Speeds are bytes per ms "
               "(the unit kalderyn calls Ko/s): kalderyn's own figure, dd's bytes over its own elapsed time, fio's "
               "bandwidth. Ratios are taken within a round, then the median (min–max) over the rounds.")
    out.append("")
    cases = []
    for label, size in READ_CASES:
        folder = os.path.join(work, "read-" + label.replace(" ", ""))
        os.mkdir(folder)
        path = os.path.join(folder, "test.bin")
        write_random(path, size)
        cases.append((label, size, folder, path))

    speed_rows, ratio_rows, honesty_rows, device_rows = [], [], [], []
    for label, size, folder, path in cases:
        rounds = []
        for r in range(args.rounds):
            order = TOOLS[r % 4:] + TOOLS[:r % 4]
            rounds.append({tool: read_once(tool, args, folder, path, size, device) for tool in order})
            print(f"  read {label}: round {r + 1}/{args.rounds}", file=sys.stderr)
        k = [rd["kalderyn"] for rd in rounds]
        untimed = sum(1 for x in k if not x.timed)
        speed_rows.append(f"| {label} | {median_range([x.speed for x in k], '{:.0f}')} ({untimed} too fast) | "
                          f"{median_range([x.exact for x in k], '{:.0f}')} | "
                          + " | ".join(median_range([rd[t].speed for rd in rounds], "{:.0f}") for t in TOOLS[1:])
                          + " |")
        ratio_rows.append(f"| {label} | "
                          + " | ".join(median_range([ratio(rd["kalderyn"].wall, rd[t].wall) for rd in rounds])
                                       for t in TOOLS[1:]) + " | "
                          + " | ".join(median_range([ratio(rd["kalderyn"].cpu, rd[t].cpu) for rd in rounds])
                                       for t in TOOLS[1:]) + " |")

        def honesty(figure):
            return " | ".join(median_range([ratio(figure(rd), rd[t].speed) for rd in rounds])
                              for t in ("fio", "dd 8K", "dd 1M"))

        honesty_rows.append(f"| {label} | figure | {honesty(lambda rd: rd['kalderyn'].speed)} |")
        honesty_rows.append(f"| {label} | exact | {honesty(lambda rd: rd['kalderyn'].exact)} |")
        device_rows.append(f"| {label} | " + " | ".join(
            median_range([rd[t].device_share for rd in rounds], "{:.3f}") for t in TOOLS) + " |")

    out += ["### Speeds (bytes per ms)", "",
            "| file | kalderyn figure | kalderyn exact (ns) | dd bs=8192 | dd bs=1M | fio psync 8k |",
            "|---|---|---|---|---|---|"] + speed_rows + [""]
    out += ["### Process cost: kalderyn-cli over each tool (whole process, start-up included)", "",
            "| file | wall / dd 8K | wall / dd 1M | wall / fio | CPU / dd 8K | CPU / dd 1M | CPU / fio |",
            "|---|---|---|---|---|---|---|"] + ratio_rows + [""]
    out += ["### Kalderyn's speed over each tool's on this disk", "",
            "`figure` is the speed the program shows (millisecond tick); `exact` is the same reading timed in "
            "nanoseconds (`ko_s_exact`, n/a where the program does not give it). 1.000 means the same speed. "
            "These rank nothing where the disk's speed is not known (a virtual disk the host caches varies "
            "several times over from one reading to the next): the honesty figures are the throttled device's, "
            "below.", "",
            "| file | kalderyn | / fio | / dd 8K | / dd 1M |", "|---|---|---|---|---|"] + honesty_rows + [""]
    out += ["### Device share: bytes the block device delivered over the file's bytes", "",
            "| file | kalderyn | dd 8K | dd 1M | fio |", "|---|---|---|---|---|"] + device_rows + [""]
    return cases


def bench_spread(args, cases, out):
    out += ["## Five tests in a row", "",
            "`kalderyn-cli --tests 5` on one folder; each test drops the file's pages itself. Spread is "
            "(max − min) / median.", "",
            "| file | speeds (figure) | spread | speeds (exact) | spread |", "|---|---|---|---|---|"]
    for label, size, folder, path in cases:
        if label not in ("12 MiB", "512 MiB"):
            continue
        drop_cache(path)
        doc = kalderyn_doc(run([args.cli, "--json", "--tests", "5", "--folder", folder]))
        figures = [t["ko_s"] for t in doc["tests"] if t["timed"]]
        exact = [t["ko_s_exact"] for t in doc["tests"] if t.get("ko_s_exact") is not None]

        def spread(values):
            return f"{(max(values) - min(values)) / statistics.median(values) * 100:.1f} %" if values else "n/a"

        out.append(f"| {label} | {', '.join(str(v) for v in figures)} | {spread(figures)} | "
                   f"{', '.join(f'{v:.0f}' for v in exact) or 'n/a'} | {spread(exact)} |")
    out.append("")


# --- the walk --------------------------------------------------------------------------

def make_tree(work):
    tree = os.path.join(work, "tree")
    os.mkdir(tree)
    for d in range(TREE_FOLDERS):
        folder = os.path.join(tree, f"d{d:04d}")
        os.mkdir(folder)
        for n in range(TREE_FILES_PER_FOLDER):
            os.close(os.open(os.path.join(folder, f"f{n:04d}"), os.O_WRONLY | os.O_CREAT, 0o644))
    # The walk goes in the order the system lists folders: the first listed is entered first.
    listed = os.listdir(tree)
    early, last = os.path.join(tree, listed[0]), os.path.join(tree, listed[-1])
    for i, size in enumerate(PICK_SIZES):
        with open(os.path.join(last, f"pick{i}.bin"), "wb") as f:
            f.truncate(size)  # the walk only looks at sizes
    return tree, early, last


def move_picks(source, target):
    if source == target or not os.path.exists(os.path.join(source, "pick0.bin")):
        return  # already there
    for i in range(len(PICK_SIZES)):
        os.rename(os.path.join(source, f"pick{i}.bin"), os.path.join(target, f"pick{i}.bin"))


def drop_all_caches():
    try:
        subprocess.run(["sync"], check=True)
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def bench_walk(args, work, out):
    entries = TREE_FOLDERS * (TREE_FILES_PER_FOLDER + 1) + len(PICK_SIZES)
    print(f"  making a tree of {entries} entries", file=sys.stderr)
    tree, early, last = make_tree(work)
    out += ["## Walk", "",
            f"A tree of {entries:,} entries ({TREE_FOLDERS} folders of {TREE_FILES_PER_FOLDER} empty files, "
            "and the four picks in the first or the last folder listed). `kalderyn-cli --search TREE --tests 0` "
            "against `find TREE -xdev -printf '%s\\n'` (output to /dev/null). Warm: folder caches filled, "
            f"{args.rounds} rounds alternating; cold: all caches dropped before each walk, 1 round.", "",
            "| picks | caches | kalderyn wall s | find wall s | wall ratio | CPU ratio | picks found |",
            "|---|---|---|---|---|---|---|"]
    for name, folder in (("last", last), ("early", early)):
        if folder != last:
            move_picks(last, folder)
        for caches in ("warm", "cold"):
            if caches == "cold" and not os.access("/proc/sys/vm/drop_caches", os.W_OK):
                out.append(f"| {name} | cold | n/a (drop_caches not writable) | | | | |")
                continue
            rounds = args.rounds if caches == "warm" else 1
            k_runs, f_runs = [], []
            if caches == "warm":
                run(["find", tree, "-xdev", "-printf", "%s\n"], quiet_stdout=True)
            for r in range(rounds):
                for tool in (("k", "f") if r % 2 == 0 else ("f", "k")):
                    if caches == "cold":
                        drop_all_caches()
                    if tool == "k":
                        k_runs.append(run([args.cli, "--json", "--search", tree, "--tests", "0"]))
                    else:
                        f_runs.append(run(["find", tree, "-xdev", "-printf", "%s\n"], quiet_stdout=True))
            found = kalderyn_doc(k_runs[-1])["search"]["found_mask"]
            out.append(f"| {name} | {caches} | {median_range([x.wall for x in k_runs])} | "
                       f"{median_range([x.wall for x in f_runs])} | "
                       f"{median_range([ratio(a.wall, b.wall) for a, b in zip(k_runs, f_runs)])} | "
                       f"{median_range([ratio(a.cpu, b.cpu) for a, b in zip(k_runs, f_runs)])} | "
                       f"FoundMask {found} |")
            print(f"  walk, picks {name}, {caches}", file=sys.stderr)
    out.append("")
    bench_search_window(args, work, tree, early, last, out)
    return tree, early, last


def bench_search_window(args, work, tree, early, last, out):
    """The search window over the same tree: the walk with the window's repaints, under Xvfb."""
    if not shutil.which("Xvfb"):
        out += ["Search window: skipped, Xvfb is not installed.", ""]
        return
    rows = []
    with Xvfb() as screen:
        env = window_env(work, screen.number)
        for name in ("early", "last"):
            if name == "last":
                move_picks(early, last)
            window_ms, cli_ms, masks = [], [], set()
            for r in range(3):
                for tool in (("w", "k") if r % 2 == 0 else ("k", "w")):
                    if tool == "w":
                        result = run([args.searchwindow, tree], env=env)
                        if result.status != 0 or not result.out.strip():
                            out += [f"Search window: failed ({result.status}): {result.err.strip()[:200]}", ""]
                            return
                        ms, mask = result.out.split()
                        window_ms.append(float(ms))
                        masks.add(int(mask))
                    else:
                        cli_ms.append(run([args.cli, "--json", "--search", tree, "--tests", "0"]).wall * 1000)
            rows.append(f"| {name} | {median_range(window_ms, '{:.0f}')} | {median_range(cli_ms, '{:.0f}')} | "
                        f"{median_range([ratio(a, b) for a, b in zip(window_ms, cli_ms)])} | "
                        f"FoundMask {', '.join(str(m) for m in sorted(masks))} |")
            print(f"  search window, picks {name}", file=sys.stderr)
    out += ["### The search window on the same tree", "",
            "`bench/searchwindow.cpp`: the search window whose drive list offers only the tree, \"&Rechercher\" "
            "clicked once it is on screen (Xvfb); the time of the click, that is the walk with the window's "
            "repaints, against the whole kalderyn-cli process (start-up included), caches warm, 3 rounds.", "",
            "| picks | window ms | kalderyn-cli ms | ratio window / cli | picks found |", "|---|---|---|---|---|"]
    out += rows + [""]


def bench_memory(args, work, cases, walk_tree, out):
    tree, early, last = walk_tree
    move_picks(early, last)  # the search figure walks the whole tree
    folder8 = os.path.join(work, "read-8MiB")
    os.mkdir(folder8)
    write_random(os.path.join(folder8, "test.bin"), 8 * MIB)
    rows = []
    for label, folder in (("reading 8 MiB", folder8), ("reading 512 MiB", cases[-1][2])):
        rss = []
        for _ in range(3):
            drop_cache(os.path.join(folder, "test.bin"))
            rss.append(peak_rss_kib([args.cli, "--json", "--folder", folder]))
        rows.append((label, rss))
    rows.append(("searching 200,204 entries (picks last)",
                 [peak_rss_kib([args.cli, "--json", "--search", tree, "--tests", "0"]) for _ in range(3)]))
    peaks = [max(r) for _, r in rows if r]
    flat = max(peaks) <= 1.25 * min(peaks)
    out += ["## Memory", "", "Peak resident size of kalderyn-cli (KiB, GNU time's %M), 3 runs each.",
            "", "| run | peak RSS KiB (median, min–max) |", "|---|---|"]
    out += [f"| {label} | {median_range(rss, '{:.0f}')} |" for label, rss in rows]
    out += ["", f"Flat: {'yes' if flat else 'NO'} (largest peak {max(peaks)} KiB, smallest {min(peaks)} KiB).", ""]


# --- start-up under Xvfb ----------------------------------------------------------------

class Xvfb:
    """A virtual screen of its own for the window programs; number is its display number."""

    def __enter__(self):
        # A number no other server on the machine holds, by lock file or by abstract socket (those
        # are shared beyond this machine's /tmp, and clients try them first).
        with open("/proc/net/unix") as f:
            taken = f.read()
        self.number = next(str(n) for n in range(90, 400)
                           if not os.path.exists(f"/tmp/.X{n}-lock") and f"/tmp/.X11-unix/X{n}\n" not in taken)
        self.proc = subprocess.Popen(["Xvfb", f":{self.number}", "-screen", "0", "1280x1024x24", "-noreset",
                                      "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.proc.poll() is None:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                if probe.connect_ex(f"/tmp/.X11-unix/X{self.number}") == 0:
                    break
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()


def window_env(work, number):
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    return dict(os.environ, DISPLAY=f":{number}", HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                QT_QPA_PLATFORM="xcb")


def task_cpu_ns(pid):
    """Processor time of every thread of pid so far, in ns (the scheduler's own count)."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    except OSError:
        return None
    return total


def bench_startup(args, work, out):
    """Processor time from exec to the first window mapped, and to its first frame drawn,
    of the window program against the one-label Qt program, in alternating pairs."""
    out += ["## Start-up", ""]
    try:
        from Xlib import X, display as xdisplay
        from Xlib.ext import damage
    except ImportError:
        out += ["Skipped: python3-xlib is not installed.", ""]
        return
    if not shutil.which("Xvfb"):
        out += ["Skipped: Xvfb is not installed.", ""]
        return
    pairs = max(args.startup_pairs, 15)
    with Xvfb() as screen:
        env = window_env(work, screen.number)
        # Every start but the very first: a language saved, the information window on its logo page.
        settings = os.path.join(env["XDG_CONFIG_HOME"], "kalderyn")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "qvo.ini"), "w") as f:
            f.write("[KALDERYN]\nLANG=FR\n")
        conn = xdisplay.Display(f":{screen.number}")
        has_damage = conn.has_extension("DAMAGE")
        if has_damage:
            conn.damage_query_version()
        root = conn.screen().root
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        conn.sync()

        def start(program):
            """(cpu ms at the first map, wall ms at the first map, cpu ms at the first frame drawn)."""
            while conn.pending_events():
                conn.next_event()
            t0 = time.perf_counter()
            proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            mapped_cpu = mapped_wall = drawn_cpu = None
            done = False
            watched = []
            deadline = t0 + 30
            while not done and time.perf_counter() < deadline:
                while conn.pending_events() and not done:
                    event = conn.next_event()
                    if event.type == X.CreateNotify and has_damage:
                        try:  # a frame drawn into the window shows as damage
                            watched.append(event.window.damage_create(damage.DamageReportNonEmpty))
                        except Exception:
                            pass
                    elif event.type == X.MapNotify and mapped_cpu is None:
                        # Stopped at once, so that what it does next is not counted.
                        proc.send_signal(signal.SIGSTOP)
                        mapped_wall = (time.perf_counter() - t0) * 1000
                        cpu = task_cpu_ns(proc.pid)
                        mapped_cpu = cpu / 1e6 if cpu is not None else None
                        proc.send_signal(signal.SIGCONT)
                        done = not has_damage
                    elif has_damage and mapped_cpu is not None and \
                            event.type == conn.extension_event.DamageNotify:
                        proc.send_signal(signal.SIGSTOP)
                        cpu = task_cpu_ns(proc.pid)
                        drawn_cpu = cpu / 1e6 if cpu is not None else None
                        done = True
                if not done:
                    select.select([conn.fileno()], [], [], max(0.0, min(0.5, deadline - time.perf_counter())))
            proc.kill()
            proc.wait()
            for d in watched:
                try:
                    d.destroy()
                except Exception:
                    pass
            conn.sync()
            return mapped_cpu, mapped_wall, drawn_cpu

        runs = {"window": [], "label": []}
        for r in range(pairs):
            order = (("window", args.window), ("label", args.qtlabel))
            for name, program in (order if r % 2 == 0 else order[::-1]):
                runs[name].append(start(program))
            print(f"  start-up pair {r + 1}/{pairs}", file=sys.stderr)
        conn.close()

    def column(name, i):
        return [x[i] for x in runs[name]]

    def ratios(i):
        return [ratio(a[i], b[i]) for a, b in zip(runs["window"], runs["label"])]

    cpu_ratio = ratios(0)
    out += [f"Processor time (user + system, every thread, from the scheduler's count) from `exec` to the first "
            f"window mapped (MapNotify; the program is stopped at once), under Xvfb, {pairs} pairs, the two "
            "programs in turn and the order turned every pair; the ratio is taken within each pair. The window "
            "program starts with a language saved, as at every start but the first (the information window on "
            "its logo page). \"First frame\" goes on to the first drawing into a window (X DAMAGE).", "",
            "| program | processor ms to first map | wall ms to first map | processor ms to first frame |",
            "|---|---|---|---|",
            f"| kalderyn (window program) | {median_range(column('window', 0), '{:.1f}')} | "
            f"{median_range(column('window', 1), '{:.0f}')} | {median_range(column('window', 2), '{:.1f}')} |",
            f"| one-label Qt program | {median_range(column('label', 0), '{:.1f}')} | "
            f"{median_range(column('label', 1), '{:.0f}')} | {median_range(column('label', 2), '{:.1f}')} |",
            f"| **ratio** | **{median_range(cpu_ratio)}** | {median_range(ratios(1))} | {median_range(ratios(2))} |",
            ""]
    if cpu_ratio:
        print(f"start-up: processor time to the first mapped window {median_range(cpu_ratio)} "
              "x the one-label Qt program's", file=sys.stderr)


# --- honesty where the truth is known: a throttled loop device ----------------------------

THROTTLE_LARGE = 64 * MIB
THROTTLE_CLASSES = [("300 KiB", 300 * KIB), ("700 KiB", 700 * KIB), ("3 MiB", 3 * MIB), ("12 MiB", 12 * MIB)]


class Throttle:
    """A cgroup whose reads from one block device the kernel holds to a set rate: cgroup v2's
    io.max where the io controller is there, else v1's blkio.throttle.read_bps_device."""

    def __init__(self, device_number, rate):
        self.path = None
        self.procs = None
        self.kind = None
        name = f"kalderyn-bench-{os.getpid()}"
        v2 = "/sys/fs/cgroup"
        errors = []
        try:
            with open(os.path.join(v2, "cgroup.controllers")) as f:
                if "io" in f.read().split():
                    with open(os.path.join(v2, "cgroup.subtree_control"), "w") as f:
                        f.write("+io")
                    self.path = os.path.join(v2, name)
                    os.mkdir(self.path)
                    with open(os.path.join(self.path, "io.max"), "w") as f:
                        f.write(f"{device_number} rbps={rate}")
                    self.kind = "cgroup v2 io.max"
                else:
                    errors.append("cgroup v2 has no io controller here")
        except OSError as e:
            errors.append(f"cgroup v2 io.max: {e.strerror}")
            self._remove()
        if self.kind is None:
            v1 = "/sys/fs/cgroup/blkio"
            try:
                self.path = os.path.join(v1, name)
                os.mkdir(self.path)
                with open(os.path.join(self.path, "blkio.throttle.read_bps_device"), "w") as f:
                    f.write(f"{device_number} {rate}")
                self.kind = "cgroup v1 blkio.throttle.read_bps_device"
            except OSError as e:
                errors.append(f"cgroup v1 blkio throttle: {e.strerror}")
                self._remove()
        if self.kind is None:
            raise OSError("; ".join(errors))
        self.procs = os.path.join(self.path, "cgroup.procs")

    def join(self):
        """For subprocess's preexec_fn: the child enters the group before it runs the tool."""
        with open(self.procs, "w") as f:
            f.write(str(os.getpid()))

    def _remove(self):
        if self.path and os.path.isdir(self.path):
            try:
                os.rmdir(self.path)
            except OSError:
                pass
        self.path = None

    def close(self):
        self._remove()


def sh(argv):
    result = subprocess.run(argv, capture_output=True, text=True)
    if result.returncode != 0:
        raise OSError(f"{' '.join(argv)}: {result.stderr.strip() or result.returncode}")
    return result.stdout.strip()


def throttled_run(argv, throttle):
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(argv, stdout=out, stderr=err, preexec_fn=throttle.join)
        proc.wait()
        out.seek(0)
        err.seek(0)
        return Run(proc.returncode, out.read().decode(errors="replace"), err.read().decode(errors="replace"), 0, 0)


def bench_throttled(args, work, out):
    out += ["## Honesty on a device whose speed is known", ""]
    rate = args.throttle_mib * MIB
    missing = [t for t in ("losetup", "mkfs.ext4", "mount", "umount", "fio") if not shutil.which(t)]
    if os.geteuid() != 0 or missing:
        out += [f"Skipped: needs root and {', '.join(missing) or 'nothing else'}.", ""]
        return
    image = os.path.join(work, "throttled.img")
    mnt = os.path.join(work, "throttled")
    os.mkdir(mnt)
    loop = None
    mounted = False
    throttle = None
    steps = []
    try:
        # An ext4 volume on a loop device that reads its image with direct I/O, so that
        # every byte comes through the device, not from a second cache of the image.
        total = THROTTLE_LARGE + sum(size for _, size in THROTTLE_CLASSES) + 48 * MIB
        with open(image, "wb") as f:
            f.truncate(total)
        sh(["mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0", image])
        steps.append("ext4 image made")
        loop = sh(["losetup", "--find", "--show", "--direct-io=on", image])
        steps.append(f"loop device {loop}")
        dio_file = f"/sys/block/{os.path.basename(loop)}/loop/dio"
        with open(dio_file) as f:
            dio = f.read().strip() == "1"
        sh(["mount", loop, mnt])
        mounted = True
        rdev = os.stat(loop).st_rdev
        number = f"{os.major(rdev)}:{os.minor(rdev)}"
        large_dir = os.path.join(mnt, "large")
        classes_dir = os.path.join(mnt, "classes")
        os.mkdir(large_dir)
        os.mkdir(classes_dir)
        write_random(os.path.join(large_dir, "large.bin"), THROTTLE_LARGE)
        for label, size in THROTTLE_CLASSES:
            write_random(os.path.join(classes_dir, label.replace(" ", "") + ".bin"), size)
        os.sync()
        throttle = Throttle(number, rate)
        steps.append(throttle.kind)
    except OSError as e:
        out += [f"Not measured: the throttled device could not be had here ({'; '.join(steps) or 'nothing made'}; "
                f"then: {e}).", ""]
        cleanup_throttled(throttle, mounted, mnt, loop)
        return
    device = Device(f"/sys/block/{os.path.basename(loop)}/stat")

    def drop(folder):
        for name in os.listdir(folder):
            drop_cache(os.path.join(folder, name))

    def kalderyn_reading(folder):
        drop(folder)
        before = device.bytes_read()
        doc = kalderyn_doc(throttled_run([args.cli, "--json", "--folder", folder], throttle))
        delivered = device.bytes_read() - before
        test = doc["tests"][0]
        files = [(os.path.basename(f["path"]), f["bytes"], f["ns"], f["ms"]) for f in test["files"]]
        return {"bytes": test["bytes"], "ns": test["ns"], "ms": test["ms"], "files": files,
                "share": delivered / test["bytes"] if test["bytes"] else None}

    def fio_reading(paths):
        for path in paths:
            drop_cache(path)
        before = device.bytes_read()
        result = throttled_run(["fio", "--name=read", "--filename=" + ":".join(p.replace(":", "\\:") for p in paths),
                                "--rw=read", "--bs=8k", "--ioengine=psync", "--invalidate=1",
                                "--file_service_type=sequential", "--thread", "--output-format=json"], throttle)
        if result.status != 0:
            raise OSError(f"fio failed: {result.err.strip()}")
        delivered = device.bytes_read() - before
        job = json.loads(result.out[result.out.index("{"):])["jobs"][0]["read"]
        return {"speed": fio_speed(result.out), "bytes": job["io_bytes"],
                "share": delivered / job["io_bytes"] if job["io_bytes"] else None}

    set_rate = rate / 1000  # bytes per ms
    rows, file_rows = [], []
    try:
        for name, folder in (("one 64 MiB file", large_dir), ("the four size classes", classes_dir)):
            listed = [os.path.join(folder, n) for n in sorted(os.listdir(folder))]
            k_runs, f_runs = [], []
            for r in range(args.rounds):
                for tool in (("k", "f") if r % 2 == 0 else ("f", "k")):
                    if tool == "k":
                        k_runs.append(kalderyn_reading(folder))
                    else:
                        # fio reads the files in the order kalderyn-cli read them, one after the other.
                        order = [os.path.join(folder, f[0]) for f in k_runs[-1]["files"]] if k_runs else listed
                        f_runs.append(fio_reading(order))
                print(f"  throttled {name}: round {r + 1}/{args.rounds}", file=sys.stderr)
            exact = [k["bytes"] / (k["ns"] / 1e6) for k in k_runs]
            figure = [k["bytes"] / k["ms"] if k["ms"] else None for k in k_runs]
            fio = [f["speed"] for f in f_runs]
            rows.append(f"| {name} | {median_range([e / set_rate for e in exact])} | "
                        f"{median_range([ratio(x, set_rate) for x in figure])} | "
                        f"{median_range([ratio(x, set_rate) for x in fio])} | "
                        f"{median_range([ratio(a, b) for a, b in zip(exact, fio)])} | "
                        f"{median_range([k['share'] for k in k_runs])} / {median_range([f['share'] for f in f_runs])} |")
            if folder == classes_dir:
                for i, (fname, size_bytes, _, _) in enumerate(k_runs[0]["files"]):
                    per = [k["files"][i][1] / (k["files"][i][2] / 1e6) for k in k_runs if k["files"][i][2]]
                    file_rows.append(f"| {i + 1} | {fname} | {median_range([p / set_rate for p in per])} | "
                                     f"{median_range([k['files'][i][2] / 1e6 for k in k_runs], '{:.1f}')} | "
                                     f"{size_bytes / set_rate:.1f} |")
    except OSError as e:
        out += [f"Not measured: {e}", ""]
        cleanup_throttled(throttle, mounted, mnt, loop)
        return
    cleanup_throttled(throttle, mounted, mnt, loop)

    out += [f"An ext4 volume on a loop device reading its image with direct I/O (dio {'on' if dio else 'OFF'}), "
            f"its reads held to {args.throttle_mib} MiB/s ({rate} bytes/s) by the kernel's block throttle "
            f"({throttle.kind}) for the readers in one control group: the truth is the set rate. Each reading "
            "starts with the files' cached pages dropped; kalderyn-cli and fio (`--rw=read --bs=8k "
            "--ioengine=psync --invalidate=1`, the files one after the other in kalderyn's order) take turns, "
            f"{args.rounds} rounds. fio's speed is its bytes over the sum of its reads' latencies (its bandwidth "
            "figure divides by whole milliseconds and its run time holds its own start-up). Ratios are speeds over "
            "the set rate, or kalderyn's over fio's within a round: median (min–max). `exact` is kalderyn's "
            "bytes over its nanoseconds, `figure` over its millisecond ticks (the speed the window shows). "
            "Device share: bytes the loop device delivered over the bytes read (kalderyn / fio).", "",
            "| files | kalderyn exact / set rate | kalderyn figure / set rate | fio / set rate | kalderyn exact / fio "
            "| device share |", "|---|---|---|---|---|---|"] + rows + [""]
    out += ["Per file of the four (kalderyn exact speed over the set rate, in reading order). The throttle is a "
            "token bucket: it lets a group that has been idle start with a burst (a slice's worth of the rate), "
            "and it refills during the untimed moments between files, so a small file can be read faster than "
            "the set rate; its whole time at the set rate is given beside it.", "",
            "| order | file | exact / set rate | ms (median, min–max) | ms at the set rate |",
            "|---|---|---|---|---|"] + file_rows + [""]
    print("honesty on the throttled device:\n" + "\n".join(rows), file=sys.stderr)


def cleanup_throttled(throttle, mounted, mnt, loop):
    if throttle:
        throttle.close()
    if mounted:
        subprocess.run(["umount", mnt], capture_output=True)
    if loop:
        subprocess.run(["losetup", "-d", loop], capture_output=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--qtlabel", required=True)
    parser.add_argument("--searchwindow", required=True)
    parser.add_argument("--parent", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--startup-pairs", type=int, default=15)
    parser.add_argument("--throttle-mib", type=int, default=16)
    parser.add_argument("--only", default="",
                        help="comma-separated sections: read,walk,memory,throttle,startup (drive: bench/drive.py)")
    parser.add_argument("--results", required=True)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="kalderyn-bench.", dir=args.parent)
    try:
        stat_file = block_device_stat(work)
        device = Device(stat_file)
        out = ["# Benchmark results", "", "Written by `bash bench/run.sh`; figures from one run.", ""]
        out += machine_lines(args.parent)
        out.append(f"- block device counter: {stat_file or 'none (no block device behind the data folder)'}")
        out.append("")
        started = time.perf_counter()
        only = set(filter(None, args.only.split(",")))
        if not only or {"read", "memory"} & only:
            cases = bench_read(args, work, device, out)
            bench_spread(args, cases, out)
        if not only or {"walk", "memory"} & only:
            tree = bench_walk(args, work, out)
        if not only or "memory" in only:
            bench_memory(args, work, cases, tree, out)
        if not only or "throttle" in only:
            bench_throttled(args, work, out)
        if not only or "startup" in only:
            bench_startup(args, work, out)
        out.append(f"Whole benchmark: {time.perf_counter() - started:.0f} s.")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    text = "\n".join(out) + "\n"
    print(text)
    # The sections bench/window_figure.sh, bench/mountinfo.sh and bench/drive.py write are kept, the drive's
    # last: drive.py replaces everything from its heading on.
    kept = ""
    if os.path.exists(args.results):
        with open(args.results) as f:
            old = f.read()
        for heading in (
            "## The window's figure against kalderyn-cli",
            "## Mount table reader at start-up",
            "## The drive's own tests against reference tools",
        ):
            if heading in old:
                start = old.index(heading)
                end = old.find("\n## ", start + len(heading))
                kept += "\n" + (old[start:end + 1] if end != -1 else old[start:])
    with open(args.results, "w") as f:
        f.write(text + kept)
    print(f"Written to {args.results}", file=sys.stderr)


if __name__ == "__main__":
    main()
