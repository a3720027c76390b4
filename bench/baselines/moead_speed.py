#!/usr/bin/python3
"""Whole-run speed of MOEAD against pagmo2's MOEA/D, side by side.

DTLZ2, 3 objectives, 91 subproblems, 30 000 evaluations, the DE variant at
the same settings on both sides (T = 20, CR = 1, F = 0.5, delta = 0.9, nr = 2,
eta_m = 20). The two programs alternate, one process per run, and each side's
median wall-clock time is reported with their ratio.

  bench/baselines/moead_speed.py [--build build] [--reps 21]

Needs a build with pagmo found (build/bench/pagmo_moead). Debian packages:
cmake g++ libpagmo-dev.
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def timed(cmd, cwd):
    t = time.perf_counter()
    subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--reps", type=int, default=21)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    with tempfile.TemporaryDirectory() as d:
        os.makedirs(os.path.join(d, "res"))
        with open(os.path.join(d, "seeds.txt"), "w") as fp:
            fp.write("1\n")
        text = open(os.path.join(ROOT, "examples", "moead_de_dtlz2.txt")).read()
        text = text.replace("seed = examples/seeds.txt", "seed = seeds.txt").replace(
            "wfile = examples/weights/", "wfile = %s/examples/weights/" % ROOT).replace("debug = 1", "debug = 0")
        with open(os.path.join(d, "p.txt"), "w") as fp:
            fp.write(text)
        sides = {
            "kiv MOEAD (de)": [os.path.join(build, "bin", "optirun"), "MOEAD", "p.txt", "DTLZ2", "1"],
            "pagmo2 moead": [os.path.join(build, "bench", "pagmo_moead"), "moead", "DTLZ2", "3", "91", "30000", "1",
                             "p.pof"],
        }
        times = {k: [] for k in sides}
        for _ in range(args.reps):
            for k, cmd in sides.items():
                times[k].append(timed(cmd, d))
    med = {k: statistics.median(v) for k, v in times.items()}
    for k, v in med.items():
        print("%-16s median %.4f s over %d runs" % (k, v, args.reps))
    print("ratio pagmo2 / kiv: %.2f" % (med["pagmo2 moead"] / med["kiv MOEAD (de)"]))


if __name__ == "__main__":
    main()
