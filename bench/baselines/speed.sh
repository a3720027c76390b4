#!/bin/sh
# Whole runs side by side on DTLZ2 with 3 objectives and 30 000 evaluations,
# whole processes, interleaved, REPEAT times each (default 11): optirun NSGA2
# (psize 100, 299 generations) against pagmo2's NSGA-II with the same
# operators, and optirun NSGA3 (psize 92, 325 generations) against DEAP's
# NSGA-III. Prints the median wall-clock seconds and their ratios.
# Needs the helpers compare.sh builds (run it once, e.g. with FILTER=x).
# Debian packages: as compare.sh (libpagmo-dev python3-deap python3-numpy).
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${BUILD:-$ROOT/build}
BUILD=$(cd "$BUILD" && pwd)
REPEAT=${REPEAT:-11}
export BUILD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 7 > "$work/seeds.txt"
for alg in NSGA2 NSGA3; do
    lower=$(echo "$alg" | tr A-Z a-z)
    psize=$([ "$alg" = NSGA2 ] && echo 100 || echo 92)
    gens=$([ "$alg" = NSGA2 ] && echo 299 || echo 325)
    {
        echo "nvar = 0"; echo "nobj = 3"; echo "npos = 0"; echo "output = $work"; echo "seed = $work/seeds.txt"
        echo "feval = $((psize * (gens + 1)))"; echo "psize = $psize"; echo "plot = 0"; echo "term = dumb"; echo "debug = 0"
        sed "s|@WFILE@|$ROOT/examples/weights/W03D_91.txt|" "$HERE/entries/$alg.txt"
    } > "$work/$lower.txt"
done
/usr/bin/python3 - "$BUILD" "$HERE" "$ROOT" "$work" "$REPEAT" <<'PY'
import statistics, subprocess, sys, time
build, here, root, work, repeat = sys.argv[1:6]
w3 = root + "/examples/weights/W03D_91.txt"
cmds = {
    "NSGA2": [build + "/bin/optirun", "NSGA2", work + "/nsga2.txt", "DTLZ2", "1"],
    "pagmo NSGA-II": [here + "/peers/pagmo_nsga2", "DTLZ2", "3", "100", "299", "7", "-", work + "/p.txt"],
    "NSGA3": [build + "/bin/optirun", "NSGA3", work + "/nsga3.txt", "DTLZ2", "1"],
    "DEAP NSGA-III": [here + "/peers/deap_nsga3", "DTLZ2", "3", "92", "325", "7", w3, work + "/d.txt"],
}
times = {k: [] for k in cmds}
for _ in range(int(repeat)):
    for k, c in cmds.items():
        t = time.perf_counter()
        subprocess.run(c, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times[k].append(time.perf_counter() - t)
med = {k: statistics.median(v) for k, v in times.items()}
for k in cmds:
    print("%-14s median %.3f s" % (k, med[k]))
print("pagmo NSGA-II / NSGA2: %.2f x" % (med["pagmo NSGA-II"] / med["NSGA2"]))
print("DEAP NSGA-III / NSGA3: %.1f x" % (med["DEAP NSGA-III"] / med["NSGA3"]))
PY
