#!/usr/bin/env bash
# qualind HV as a whole process (start-up, reading the file, the workspace,
# the hypervolume, exit) against the in-process hypervolume alone on the same
# file: 100 000 points on the positive unit sphere in three objectives,
# written "%e " as the programs write their result files, reference 1.1.
#   ROUNDS (9) rounds, each of RUNS (5) whole-process runs and REPS (3)
#   repetitions of the in-process benchmark, so that both sides see the same
#   load of a shared machine
#   bench/qualind_hv_cold.sh [build_dir]      (default: build)
# Prints the median wall time of the process, the median of the in-process
# hypervolume (bench/qualind_hv_bench, its workspace made once) and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/sphere.pof

python3 - "$file" <<'PY'
import math
import random
import sys

rng = random.Random(20240601)
n, d = 100000, 3
with open(sys.argv[1], "w") as f:
    f.write(f"# {n} {d}\n")
    for _ in range(n):
        x = [abs(rng.gauss(0.0, 1.0)) for _ in range(d)]
        s = math.sqrt(sum(v * v for v in x))
        f.write("".join("%e " % (v / s) for v in x) + "\n")
PY

echo "qualind: $("$build/bin/qualind" HV "$file" 1 1.1 1.1 1.1 | sed "s|$work/||")"
# The whole runs one after the other, after one run that is not counted (the
# file then is in the page cache for every run).
python3 - "$build" "$file" "${ROUNDS:-9}" "${RUNS:-5}" "${REPS:-3}" <<'PY'
import csv
import io
import os
import statistics
import subprocess
import sys
import time

build, path, rounds, runs, reps = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
cmd = [f"{build}/bin/qualind", "HV", path, "1", "1.1", "1.1", "1.1"]
bench = [f"{build}/bench/qualind_hv_bench", f"--benchmark_repetitions={reps}", "--benchmark_format=csv"]
subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
whole, inproc = [], []
for _ in range(rounds):
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
        whole.append((time.perf_counter() - start) * 1e3)
    out = subprocess.run(bench, capture_output=True, text=True, check=True, env=dict(os.environ, KIV_HV_FILE=path))
    text = out.stdout[out.stdout.index("name,"):]
    inproc += [float(r["real_time"]) for r in csv.DictReader(io.StringIO(text)) if r["name"] == "BM_hypervolume"]
a, b = statistics.median(whole), statistics.median(inproc)
print(f"whole process, median of {len(whole)} runs: {a:.2f} ms (min {min(whole):.2f}, max {max(whole):.2f})")
print(f"in-process hypervolume, median of {len(inproc)} repetitions: {b:.2f} ms (min {min(inproc):.2f}, max {max(inproc):.2f})")
print(f"ratio whole process / in-process: {a / b:.2f}")
PY
