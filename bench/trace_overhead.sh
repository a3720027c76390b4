#!/usr/bin/env bash
# optirun with trace = 50 against the same experiment without it, as whole
# processes: TARKU2 and NSGA2 on DTLZ2 with 3 objectives, 30 000 evaluations
# a run (examples/tarku2_dtlz2.txt, examples/nsga2_dtlz2.txt, debug 0).
#   PAIRS (15) pairs of processes per algorithm, each of RUNS (10) runs, the
#   two of a pair started one after the other in alternating order, so that
#   both sides see the same load of a shared machine
#   bench/trace_overhead.sh [build_dir]      (default: build)
# Prints the median wall time of each side and the ratio of the medians.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/seeds.txt "$work/seeds.txt"
cp examples/weights/W03D_91.txt "$work/w3.txt"
for alg in tarku2 nsga2; do
  for side in plain traced; do
    mkdir -p "$work/$alg-$side"
    sed -e "s|^output = .*|output = $alg-$side|" -e 's|^seed = .*|seed = seeds.txt|' \
        -e 's|^wfile = .*|wfile = w3.txt|' -e 's|^debug = .*|debug = 0|' "examples/${alg}_dtlz2.txt" \
        > "$work/$alg-$side.txt"
  done
  echo "trace = 50" >> "$work/$alg-traced.txt"
done

python3 - "$build" "$work" "${PAIRS:-15}" "${RUNS:-10}" <<'PY'
import statistics
import subprocess
import sys
import time

build, work, pairs, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]


def once(alg, side):
    start = time.perf_counter()
    subprocess.run([f"{build}/bin/optirun", alg.upper(), f"{alg}-{side}.txt", "DTLZ2", runs], cwd=work,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1e3


for alg in ("tarku2", "nsga2"):
    once(alg, "plain"), once(alg, "traced")  # not counted: the files in the page cache
    times = {"plain": [], "traced": []}
    for i in range(pairs):
        for side in (("plain", "traced") if i % 2 == 0 else ("traced", "plain")):
            times[side].append(once(alg, side))
    a, b = statistics.median(times["plain"]), statistics.median(times["traced"])
    print(f"{alg.upper()}: without trace {a:.1f} ms, trace = 50 {b:.1f} ms (medians of {pairs} processes of "
          f"{runs} runs), ratio {b / a:.3f}")
PY
