#!/usr/bin/env bash
# qualind HV as a whole process (start-up, reading the file, the workspace,
# the hypervolume, exit) against the in-process hypervolume alone on the same
# file: 100 000 points on the positive unit sphere in three objectives,
# written "%e " as the programs write their result files, reference 1.1.
#   RUNS (31) whole-process runs, REPS (15) repetitions of the benchmark
#   bench/qualind_hv_cold.sh [build_dir]      (default: build)
# Prints the median wall time of the process, the median of the in-process
# hypervolume (bench/qualind_hv_bench, its workspace made once) and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${RUNS:-31}
reps=${REPS:-15}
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
# Wall time of each whole run, one after the other, after one run that is not
# counted (the file then is in the page cache for every run).
process=$(python3 - "$build/bin/qualind" "$file" "$runs" <<'PY'
import statistics
import subprocess
import sys
import time

prog, path, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
cmd = [prog, "HV", path, "1", "1.1", "1.1", "1.1"]
subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
times = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
    times.append(time.perf_counter() - start)
print(f"{statistics.median(times) * 1e3:.2f} {min(times) * 1e3:.2f} {max(times) * 1e3:.2f}")
PY
)
inproc=$(KIV_HV_FILE=$file "$build/bench/qualind_hv_bench" --benchmark_repetitions="$reps" \
           --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
         awk -F, '$1 ~ /_median"?$/ { print $3 }')
read -r median lo hi <<<"$process"
echo "whole process, median of $runs runs: $median ms (min $lo, max $hi)"
echo "in-process hypervolume, median of $reps repetitions: $inproc ms"
awk -v a="$median" -v b="$inproc" 'BEGIN { printf "ratio whole process / in-process: %.2f\n", a / b }'
