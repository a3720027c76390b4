#!/bin/sh
# NSGA3 at the NSGA-III paper's settings (examples/nsga3_paper): 20 runs of
# DTLZ1-4 at 3, 5, 8 and 10 objectives, then the best, median and worst IGD
# against the points where the reference directions meet the true front
# (0.5 w / sum w on DTLZ1, w / |w| on DTLZ2-4), as the paper measures it.
# Environment: BUILD (default build), OUT (default $BUILD/baselines/paper),
# JOBS (6), RUNS (20), FILTER (grep pattern over the file names).
# Debian packages: cmake g++ python3-numpy.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${BUILD:-$ROOT/build}
BUILD=$(cd "$BUILD" && pwd)
OUT=${OUT:-$BUILD/baselines/paper}
JOBS=${JOBS:-6}
RUNS=${RUNS:-20}
FILTER=${FILTER:-.}
export BUILD OUT ROOT RUNS
cmake --build "$BUILD" -j"$JOBS" --target optirun > /dev/null
mkdir -p "$OUT"
ls "$ROOT"/examples/nsga3_paper/*.txt | grep -e "$FILTER" | xargs -P "$JOBS" -I{} sh -c '
    f={}; b=$(basename "$f" .txt); p=$(echo "$b" | cut -d_ -f1 | tr a-z A-Z)
    d="$OUT/$b"; mkdir -p "$d"
    sed -e "s|^output = .*|output = $d|" -e "s|^seed = |seed = $ROOT/|" -e "s|^wfile = |wfile = $ROOT/|" "$f" > "$d/params.txt"
    (cd "$d" && "$BUILD/bin/optirun" NSGA3 params.txt "$p" "$RUNS" > /dev/null) || echo "failed: $b" >&2'
/usr/bin/python3 - "$ROOT" "$OUT" "$RUNS" "$FILTER" <<'PY'
import glob, os, re, sys
import numpy as np
root, out, runs, flt = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
def rows(path):
    return np.loadtxt(path, comments="#", ndmin=2)
print("| problem | M | psize | generations | best IGD | median IGD | worst IGD |")
print("|---|---|---|---|---|---|---|")
for f in sorted(glob.glob(os.path.join(root, "examples/nsga3_paper/*.txt"))):
    b = os.path.basename(f)[:-4]
    if not re.search(flt, b):
        continue
    keys = dict(l.split(" = ", 1) for l in open(f).read().splitlines() if " = " in l and not l.startswith("#"))
    p, m = b.split("_")[0].upper(), int(keys["nobj"])
    W = rows(os.path.join(root, keys["wfile"].strip()))
    Z = 0.5 * W / W.sum(axis=1)[:, None] if p == "DTLZ1" else W / np.linalg.norm(W, axis=1)[:, None]
    igd = []
    for r in range(1, runs + 1):
        F = rows(os.path.join(out, b, "NSGA3_%s_%02dD_R%02d.pof" % (p, m, r)))
        d = np.sqrt(((Z[:, None, :] - F[None, :, :]) ** 2).sum(axis=2)).min(axis=1)
        igd.append(d.mean())
    igd = np.sort(igd)
    psize, gens = int(keys["psize"]), int(keys["feval"]) // int(keys["psize"]) - 1
    print("| %s | %d | %d | %d | %.3e | %.3e | %.3e |" % (p, m, psize, gens, igd[0], np.median(igd), igd[-1]))
PY
