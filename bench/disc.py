#!/usr/bin/python3
"""bench/disc.sh's measurements on the mounted emulated drive; prints a Markdown table."""
import argparse
import json
import math
import os
import statistics
import subprocess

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
            k_m.append(test["speed_exact"] / model)
            f_m.append(fio_speed / model)
            k_f.append(test["speed_exact"] / fio_speed)
            speeds.append(test["speed"])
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


if __name__ == "__main__":
    main()
