#!/usr/bin/python3
"""bench/disc.sh's measurements on the mounted emulated drive; prints Markdown tables."""
import argparse
import json
import math
import os
import pathlib
import statistics
import subprocess
import time

INNER_R, OUTER_R = 25.0, 58.0  # mm, as tests/fuse/discmodel.h


def transfer_seconds(image, inner_rate, a, b):
    """The model drive's time to read [a, b): the integral of 1 / rate."""
    c = (OUTER_R ** 2 - INNER_R ** 2) / image
    radius = lambda p: math.sqrt(INNER_R ** 2 + c * p)
    return 2.0 * (radius(b) - radius(a)) / (c * inner_rate / INNER_R)


def cli_run(cli, folder):
    out = subprocess.run([cli, "--json", "--folder", folder], check=True, capture_output=True, text=True).stdout
    return json.loads(out)["tests"][0]


def fio_bw(path):
    out = subprocess.run(["fio", "--name=read", "--filename=" + path, "--rw=read", "--bs=8k", "--ioengine=psync",
                          "--invalidate=1", "--output-format=json"], check=True, capture_output=True, text=True).stdout
    return json.loads(out)["jobs"][0]["read"]["bw_bytes"] / 1000.0  # bytes per ms


def model_speed(test, image, inner_rate):
    """Bytes per ms the model gives over the test's files, from their places on the device."""
    seconds = 0.0
    for f in test["files"]:
        curve = f["curve"]
        seconds += transfer_seconds(image, inner_rate, curve[0][1], curve[-1][1])
    return test["bytes"] / seconds / 1000.0


def med(values):
    return "%.3f (%.3f–%.3f)" % (statistics.median(values), min(values), max(values))


def main():
    p = argparse.ArgumentParser()
    for name in ("--cli", "--curvecost", "--disc", "--image", "--local"):
        p.add_argument(name, required=True)
    p.add_argument("--inner-rate", type=float, required=True)
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--window", help="window_figure_bench: the window against kalderyn-cli too")
    p.add_argument("--tests", type=int, default=3, help="tests per run of the window and kalderyn-cli")
    p.add_argument("--results", help="the file the window's comparison is written to")
    a = p.parse_args()
    image = os.path.getsize(a.image)

    print("| files | kalderyn / model | fio / model | kalderyn / fio | kalderyn Ko/s | model Ko/s |")
    print("|---|---|---|---|---|---|")
    for label, folder in (("four size classes (16 MiB)", "media"), ("one of 40 MiB", "big")):
        path = os.path.join(a.disc, folder)
        cli_run(a.cli, path)  # the disc turns, the head is near
        k_m, f_m, k_f, speeds, models = [], [], [], [], []
        for r in range(a.rounds):
            fio_total_ms = 0.0
            order = ("cli", "fio") if r % 2 == 0 else ("fio", "cli")
            for who in order:
                if who == "cli":
                    test = cli_run(a.cli, path)
                else:
                    total = 0
                    for name in sorted(os.listdir(path)):
                        size = os.path.getsize(os.path.join(path, name))
                        fio_total_ms += size / fio_bw(os.path.join(path, name))
                        total += size
            model = model_speed(test, image, a.inner_rate)
            fio_speed = total / fio_total_ms
            k_m.append(test["ko_s_exact"] / model)
            f_m.append(fio_speed / model)
            k_f.append(test["ko_s_exact"] / fio_speed)
            speeds.append(test["ko_s"])
            models.append(model)
        print("| %s | %s | %s | %s | %d | %.0f |" % (label, med(k_m), med(f_m), med(k_f), statistics.median(speeds),
                                                  statistics.median(models)))

    print()
    print("| file | curve / plain: medians' ratio | by pairs of rounds | curve, plain (bytes per ms: medians) |")
    print("|---|---|---|---|")
    for label, path, rounds in (("40 MiB on the drive", os.path.join(a.disc, "big", "big.bin"), 2 * a.rounds),
                                ("64 MiB in memory", a.local, 20 * a.rounds)):
        out = subprocess.run([a.curvecost, path, str(rounds)], check=True, capture_output=True, text=True).stdout
        curve = [float(l.split()[3]) for l in out.splitlines() if l.startswith("curve")]
        plain = [float(l.split()[3]) for l in out.splitlines() if l.startswith("plain")]
        ratios = [c / q for c, q in zip(curve, plain)]
        print("| %s | %.4f | %s | %.0f, %.0f |" % (label, statistics.median(curve) / statistics.median(plain),
                                                 med(ratios), statistics.median(curve), statistics.median(plain)))

    if a.window:
        text = window_against_cli(a, image)
        print()
        print(text, end="")
        if a.results:
            write_results(a.results, text)


def cli_tests(cli, folder, tests):
    """kalderyn-cli's figures (bytes per ms, None when a test gave none) and its tests."""
    out = subprocess.run([cli, "--json", "--folder", folder, "--tests", str(tests)], check=True,
                         capture_output=True, text=True).stdout
    runs = json.loads(out)["tests"]
    return [t["ko_s"] for t in runs], runs


def window_tests(window, parent, tests):
    """The window's figures from page 2, one line per test ("12730 Ko / s", or "-")."""
    out = subprocess.run([window, parent, str(tests)], check=True, capture_output=True, text=True).stdout
    return [None if line == "-" else int(line.split()[0]) for line in out.splitlines()]


def window_against_cli(a, image):
    """The window and kalderyn-cli in turn on the drive's four size classes, TESTS tests each
    per round; returns the Markdown of the comparison."""
    folder = os.path.join(a.disc, "media")
    cli_tests(a.cli, folder, 1)  # the disc turns, the head is near: every run starts alike
    window, cli, model = [], [], None
    for r in range(a.rounds):
        for who in (("window", "cli") if r % 2 == 0 else ("cli", "window")):
            if who == "window":
                window.append(window_tests(a.window, a.disc, a.tests))
            else:
                figures, runs = cli_tests(a.cli, folder, a.tests)
                cli.append(figures)
                model = model or model_speed(runs[0], image, a.inner_rate)  # same files, same places
    lines = ["| tests | window / cli, by round | window / model | cli / model | window Ko/s | cli Ko/s |",
             "|---|---|---|---|---|---|"]

    def row(label, numbers):
        pairs = [(w[k], c[k]) for w, c in zip(window, cli) for k in numbers
                 if k < len(w) and k < len(c) and w[k] is not None and c[k] is not None]
        if not pairs:
            return "| %s | no figure | | | | |" % label
        ws, cs = [w for w, _ in pairs], [c for _, c in pairs]
        return "| %s | %s | %s | %s | %d (%d–%d) | %d (%d–%d) |" % (
            label, med([w / c for w, c in pairs]), med([w / model for w in ws]), med([c / model for c in cs]),
            statistics.median(ws), min(ws), max(ws), statistics.median(cs), min(cs), max(cs))

    for k in range(a.tests):
        lines.append(row("test %d" % (k + 1), [k]))
    if a.tests > 2:
        lines.append(row("tests 2–%d" % a.tests, range(1, a.tests)))
    missing = sum(f is None for run in window + cli for f in run)
    return ("Files: the four size classes (16 MiB) on the emulated drive; %d rounds, the two programs in turn, "
            "%d tests each per round; model %.0f Ko/s over the same bytes. Ratios are medians (min–max) over the "
            "pairs of the same round and test number; speeds are bytes per ms (Ko/s).%s\n\n%s\n"
            % (a.rounds, a.tests, model, " Tests without a figure: %d." % missing if missing else "",
               "\n".join(lines)))


def write_results(path, text):
    """Puts TEXT as the subsection on the emulated drive at the end of the section on the
    window's figure of PATH, replacing the subsection an earlier run wrote."""
    heading, sub = "## The window's figure against kalderyn-cli", "### On the emulated optical drive"
    section = "%s\n\nWritten by `sudo bash bench/disc.sh` on %s.\n\n%s" % (
        sub, time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), text)
    path = pathlib.Path(path)
    old = path.read_text() if path.exists() else "# Benchmark results\n"
    if heading not in old:
        old = old.rstrip("\n") + "\n\n" + heading + "\n"
    start = old.index(heading)
    end = old.find("\n## ", start + len(heading))
    end = len(old) if end == -1 else end + 1
    if sub in old[start:end]:
        s = old.index(sub, start)
        e = old.find("\n#", s + len(sub))
        e = end if e == -1 or e >= end else e + 1
        new = old[:s] + section + ("\n" if e < len(old) else "") + old[e:]
    else:
        new = old[:end].rstrip("\n") + "\n\n" + section + ("\n" if end < len(old) else "") + old[end:]
    path.write_text(new)


if __name__ == "__main__":
    main()
