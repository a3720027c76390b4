#!/usr/bin/env bash
# The external evaluator with evaluator_workers = 4 against 1, as whole
# optirun processes: NSGA2 on a Python ZDT1 (tests/data/zdt1_evaluator.py)
# that sleeps 1 ms per row, as a simulator would wait, psize 100 and 4000
# evaluations a run.
#   PAIRS (5) pairs of processes, the two of a pair started one after the
#   other in alternating order, so both sides see the same load
#   bench/evaluator_workers.sh [build_dir]      (default: build)
# Prints the median wall time of each side and the speed-up of 4 workers.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/seeds.txt "$work/seeds.txt"
for w in 1 4; do
  mkdir -p "$work/w$w"
  cat > "$work/w$w.txt" <<PARAMS
output = w$w
seed = seeds.txt
feval = 4000
psize = 100
plot = 0
term = dumb
debug = 0
nvar = 10
nobj = 2
npos = 0
pc = 0.9
pm = -1
nc = 20
nm = 20
evaluator = python3 $PWD/tests/data/zdt1_evaluator.py delay 0.001
evaluator_workers = $w
lower = 0
upper = 1
PARAMS
done

python3 - "$build" "$work" "${PAIRS:-5}" <<'PY'
import statistics
import subprocess
import sys
import time

build, work, pairs = sys.argv[1], sys.argv[2], int(sys.argv[3])


def once(w):
    start = time.perf_counter()
    subprocess.run([f"{build}/bin/optirun", "NSGA2", f"w{w}.txt", "ZDT1", "1"], cwd=work,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


times = {1: [], 4: []}
for i in range(pairs):
    for w in ((1, 4) if i % 2 == 0 else (4, 1)):
        times[w].append(once(w))
one, four = statistics.median(times[1]), statistics.median(times[4])
same = all(open(f"{work}/w1/NSGA2_ZDT1_02D_R01.{e}").read() == open(f"{work}/w4/NSGA2_ZDT1_02D_R01.{e}").read()
           for e in ("pof", "pos"))
print(f"evaluator_workers = 1: {one:.2f} s, 4: {four:.2f} s (medians of {pairs} processes), speed-up "
      f"{one / four:.2f}; run files {'identical' if same else 'DIFFERENT'}")
PY
