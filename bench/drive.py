#!/usr/bin/env python3
"""The drive's own tests (kalderyn-cli --scan, --access) measured against reference tools.

1. On the emulated drive (discfs: CAV at the given time scale, under a loop device of
   2048-byte sectors read with direct I/O): the scan's zones against `dd iflag=direct`
   reading the same bytes at the same offsets (after the same untimed read into each
   zone), and the access time against `fio --rw=randread --direct=1` with the same block;
   each also over the model drive's own figures.
2. On a loop device held by the kernel's block throttle: by bytes per second, the scan
   should be flat and recognised as CLV at the set rate; by operations per second, the
   access time should be about one over the set rate.

Every figure is a ratio; nothing here is a pass or a fail.

usage: sudo python3 bench/drive.py CLI DISCFS [--rounds N] [--results FILE]
"""
import argparse
import json
import math
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import Throttle  # noqa: E402  (the cgroup that holds a device to a rate)

MIB = 1024 * 1024


def sh(argv, **kw):
    r = subprocess.run(argv, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise OSError(f"{' '.join(argv)}: {r.stderr.strip() or r.returncode}")
    return r.stdout.strip()


def stats(values):
    return f"{statistics.median(values):.3f} ({min(values):.3f}-{max(values):.3f})"


class Model:
    """discmodel.h's CAV drive, for the expectations."""

    def __init__(self, image_bytes, inner_rate, scale, rpm, seek_min=0.002, seek_max=0.03):
        self.n = image_bytes
        self.rate = inner_rate / scale
        self.r0, self.r1 = 25.0, 58.0
        self.seek_min, self.seek_max = seek_min * scale, seek_max * scale
        self.rev_bytes = inner_rate * 60.0 / rpm
        self.free = MIB

    def radius(self, p):
        s = min(max(p / self.n, 0.0), 1.0)
        return math.sqrt(self.r0 ** 2 + (self.r1 ** 2 - self.r0 ** 2) * s)

    def rate_at(self, p):
        return self.rate * self.radius(p) / self.r0

    def transfer(self, a, b):
        c = (self.r1 ** 2 - self.r0 ** 2) / self.n
        k = self.rate / self.r0
        return 2.0 * (self.radius(b) - self.radius(a)) / (c * k)

    def access(self, a, b, size):
        d = abs(b - a)
        seek = 0 if d <= self.free else self.seek_min + (self.seek_max - self.seek_min) * min(d / self.n, 1.0)
        latency = self.rev_bytes * self.radius(b) / self.r0 / self.rate_at(b) / 2 if seek > 0 else 0
        return seek + latency + self.transfer(b, b + size)


def cli_json(cli, args, preexec=None):
    r = subprocess.run([cli, "--json", "--lang", "en"] + args, capture_output=True, text=True, preexec_fn=preexec)
    if r.returncode not in (0, 3):
        raise OSError(f"kalderyn-cli {' '.join(args)}: {r.stderr.strip()}")
    return json.loads(r.stdout)


def dd_seconds(device, offset, size, bs=512 * 1024):
    """dd's own time for size bytes at offset (multiples of bs), from its last line."""
    r = subprocess.run(["dd", f"if={device}", "of=/dev/null", "iflag=direct,skip_bytes,count_bytes",
                        f"bs={bs}", f"skip={offset}", f"count={size}"], capture_output=True, text=True)
    m = re.search(r"copied, ([0-9.e-]+) s", r.stderr)
    if r.returncode != 0 or not m:
        raise OSError(f"dd: {r.stderr.strip()}")
    return float(m.group(1))


def fio_randread_ms(device, block, ios, preexec=None):
    r = subprocess.run(["fio", "--name=access", f"--filename={device}", "--rw=randread", "--direct=1",
                        f"--bs={block}", "--ioengine=psync", f"--number_ios={ios}", "--size=100%",
                        "--randrepeat=0", "--output-format=json"], capture_output=True, text=True,
                       preexec_fn=preexec)
    if r.returncode != 0:
        raise OSError(f"fio: {r.stderr.strip()}")
    job = json.loads(r.stdout[r.stdout.index("{"):])["jobs"][0]["read"]
    return job["clat_ns"]["mean"] / 1e6, job["total_ios"]


def emulated(args, work, out):
    out += ["### On the emulated CAV drive", ""]
    image = os.path.join(work, "disc.img")
    with open(image, "wb") as f:
        f.write(os.urandom(args.image_mib * MIB))
    mnt = os.path.join(work, "fuse")
    os.mkdir(mnt)
    opts = (f"image={image},kind=cav,inner_rate=6000000,rpm=6000,time_scale={args.scale},"
            "spinup_ms=800,idle_ms=1000")
    fuse = subprocess.Popen([args.discfs, mnt, "-f", "-o", opts], stderr=subprocess.DEVNULL)
    loop = None
    try:
        for _ in range(200):
            if os.path.ismount(mnt):
                break
            time.sleep(0.02)
        loop = sh(["losetup", "--direct-io=on", "--read-only", "--sector-size", "2048", "--find", "--show",
                   os.path.join(mnt, "disc.img")])
        queue = f"/sys/block/{os.path.basename(loop)}/queue/"
        for name in ("read_ahead_kb", "max_sectors_kb"):
            with open(queue + name, "w") as f:
                f.write("128\n")
        model = Model(args.image_mib * MIB, 6e6, args.scale, 6000)

        scan_k, scan_d, scan_m, acc_k, acc_f, acc_km, acc_fm = [], [], [], [], [], [], []
        for r in range(args.rounds):
            doc = cli_json(args.cli, ["--scan", "quick", loop])
            points = doc["scan"]["points"]
            k_bytes = sum(p["bytes"] for p in points)
            k_secs = sum(p["ns"] for p in points) / 1e9
            m_secs = sum(model.transfer(p["position_bytes"], p["position_bytes"] + p["bytes"]) for p in points)
            # dd over the same zones, each after the same untimed read into the zone.
            d_secs = 0.0
            for p in points:
                lead = 512 * 1024
                if p["position_bytes"] >= lead:
                    dd_seconds(loop, p["position_bytes"] - lead, lead)
                d_secs += dd_seconds(loop, p["position_bytes"], p["bytes"])
            scan_k.append(k_bytes / k_secs)
            scan_d.append(k_bytes / d_secs)
            scan_m.append(k_bytes / m_secs)

            doc = cli_json(args.cli, ["--access", loop])
            acc = doc["access"]["random"]["average_ms"]
            fio_ms, ios = fio_randread_ms(loop, 2048, 64)
            # The model's expectation for random places: the mean over many random pairs.
            rnd = random.Random(r)
            exp = statistics.mean(model.access(rnd.uniform(0, model.n), rnd.uniform(0, model.n), 2048)
                                  for _ in range(20000)) * 1e3
            acc_k.append(acc)
            acc_f.append(fio_ms)
            acc_km.append(acc / exp)
            acc_fm.append(fio_ms / exp)
        out += [f"{args.rounds} rounds, image {args.image_mib} MiB, time scale {args.scale}; median (min-max).", "",
                "| figure | ratio |", "|---|---|",
                f"| scan: kalderyn / dd iflag=direct, same zones | {stats([k / d for k, d in zip(scan_k, scan_d)])} |",
                f"| scan: kalderyn / model | {stats([k / m for k, m in zip(scan_k, scan_m)])} |",
                f"| scan: dd / model | {stats([d / m for d, m in zip(scan_d, scan_m)])} |",
                f"| access: kalderyn / fio randread --direct=1 (mean completion latency) | "
                f"{stats([k / f for k, f in zip(acc_k, acc_f)])} |",
                f"| access: kalderyn / model's random expectation | {stats(acc_km)} |",
                f"| access: fio / model's random expectation | {stats(acc_fm)} |", ""]
        out += [f"kalderyn's access average {stats(acc_k)} ms, fio's {stats(acc_f)} ms.", ""]
    finally:
        if loop:
            subprocess.run(["losetup", "-d", loop])
            for _ in range(300):
                if not os.path.exists(f"/sys/block/{os.path.basename(loop)}/loop/backing_file"):
                    break
                time.sleep(0.01)
        subprocess.run(["fusermount3", "-u", "-z", mnt])
        fuse.wait(timeout=10)


def throttled(args, work, out):
    out += ["### On a loop device held to a set rate by the kernel", ""]
    image = os.path.join(work, "plain.img")
    with open(image, "wb") as f:
        for _ in range(args.throttle_image_mib):
            f.write(os.urandom(MIB))
    os.sync()
    loop = sh(["losetup", "--direct-io=on", "--read-only", "--find", "--show", image])
    rdev = os.stat(loop).st_rdev
    number = f"{os.major(rdev)}:{os.minor(rdev)}"
    rows = []
    try:
        bps = args.throttle_mib * MIB
        t = Throttle(number, bps)
        try:
            for r in range(args.rounds):
                doc = cli_json(args.cli, ["--scan", "quick", loop], preexec=t.join)
                s = doc["scan"]
                rows.append((s["pattern"], s["fit"], s["start"]["ko_s"] * 1000 / bps, s["end"]["ko_s"] * 1000 / bps,
                             s["average"]["ko_s"] * 1000 / bps, s["lowest"]["ko_s"] * 1000 / bps,
                             s["highest"]["ko_s"] * 1000 / bps))
        finally:
            t.close()
        out += [f"By bytes: {args.throttle_mib} MiB/s ({t.kind}), {args.rounds} quick scans of "
                f"{args.throttle_image_mib} MiB; each speed over the set rate.", "",
                "| pattern | fit | start | end | average | lowest | highest |", "|---|---|---|---|---|---|---|"]
        out += [f"| {p} | {fit:.3f} | {a:.3f} | {b:.3f} | {c:.3f} | {d:.3f} | {e:.3f} |"
                for p, fit, a, b, c, d, e in rows]
        out += [""]

        iops = args.throttle_iops
        t = Throttle(number, 100 * 1024 * MIB)
        try:
            if t.kind.startswith("cgroup v2"):
                with open(os.path.join(t.path, "io.max"), "w") as f:
                    f.write(f"{number} riops={iops}")
            else:
                with open(os.path.join(t.path, "blkio.throttle.read_iops_device"), "w") as f:
                    f.write(f"{number} {iops}")
            ratios, fio_ratios = [], []
            for r in range(args.rounds):
                doc = cli_json(args.cli, ["--access", loop], preexec=t.join)
                ratios.append(doc["access"]["random"]["average_ms"] / (1000.0 / iops))
                fio_ms, _ = fio_randread_ms(loop, 512, 64, preexec=t.join)
                fio_ratios.append(fio_ms / (1000.0 / iops))
        finally:
            t.close()
        out += [f"By operations: {iops} reads/s; the access time over 1/{iops} s: kalderyn {stats(ratios)}, "
                f"fio randread {stats(fio_ratios)} (median, min-max over {args.rounds} rounds).", ""]
    except OSError as e:
        out += [f"Not measured: {e}", ""]
    finally:
        subprocess.run(["losetup", "-d", loop])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("cli")
    p.add_argument("discfs")
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--scale", type=float, default=0.5)
    p.add_argument("--image-mib", type=int, default=48)
    p.add_argument("--throttle-mib", type=int, default=2)
    p.add_argument("--throttle-image-mib", type=int, default=16)
    p.add_argument("--throttle-iops", type=int, default=50)
    p.add_argument("--only", choices=["emulated", "throttled"])
    p.add_argument("--results")
    args = p.parse_args()
    if os.geteuid() != 0:
        sys.exit("drive.py: needs root (loop devices, FUSE, cgroups)")
    for tool in ("dd", "fio", "losetup", "fusermount3"):
        if not shutil.which(tool):
            sys.exit(f"drive.py: {tool} is missing")
    out = ["## The drive's own tests against reference tools", "",
           f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {os.uname().nodename}, "
           f"{os.cpu_count()} processors.", ""]
    with tempfile.TemporaryDirectory(dir="/var/tmp", prefix="kalderyn-drive-") as work:
        if args.only != "throttled":
            emulated(args, work, out)
        if args.only != "emulated":
            throttled(args, work, out)
    text = "\n".join(out) + "\n"
    print(text)
    if args.results:
        old = open(args.results).read() if os.path.exists(args.results) else ""
        marker = "## The drive's own tests against reference tools"
        if marker in old:
            old = old[:old.index(marker)].rstrip() + "\n\n"
        with open(args.results, "w") as f:
            f.write(old + text)


if __name__ == "__main__":
    main()
