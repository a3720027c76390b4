#!/bin/sh
# Peer comparison of the toolkit's baseline entries, rerunnable:
#   bench/baselines/compare.sh            # every line of table.txt
#   FILTER=' 3 ' RUNS=10 bench/baselines/compare.sh
# Environment: BUILD (build directory with bin/optirun and libkiv.a, default
# build), OUT (results, default $BUILD/baselines/out), RUNS (runs per side,
# default 30, at most the seeds of examples/seeds.txt), JOBS (parallel jobs,
# default 6), FILTER (grep pattern choosing table lines), TABLE, PEERS (0:
# reuse the peers' results already in OUT and rerun only the entries).
# Each table line runs ENTRY through optirun (keys from entries/ENTRY.txt)
# and peers/PEER once per run; analyze.py then writes the table of medians,
# Wilcoxon rank-sum p-values (Holm-corrected) and study.csv.
# The peers' runs go run by run over the lines, the costliest lines first, so
# that a comparison stopped early leaves every line with about as many runs;
# analyze.py then compares each line on the runs both sides have.
# Debian packages: cmake g++ libpagmo-dev libtbb-dev libboost-serialization-dev
# python3-numpy python3-scipy python3-deap.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${BUILD:-$ROOT/build}
BUILD=$(cd "$BUILD" && pwd)
OUT=${OUT:-$BUILD/baselines/out}
RUNS=${RUNS:-30}
JOBS=${JOBS:-6}
FILTER=${FILTER:-.}
TABLE=${TABLE:-$HERE/table.txt}
export BUILD OUT RUNS ROOT HERE JOBS

# One job: "ours ENTRY PROBLEM NOBJ PSIZE GENS WFILE" or "peer PEER PROBLEM NOBJ PSIZE GENS WFILE RUN".
if [ "${1:-}" = "--job" ]; then
    shift
    kind=$1 name=$2 prob=$3 nobj=$4 psize=$5 gens=$6 wfile=$7
    case "$wfile" in -|/*) ;; *) wfile="$ROOT/$wfile" ;; esac
    nn=$(printf '%.2d' "$nobj")
    if [ "$kind" = ours ]; then
        dir="$OUT/ours"
        params="$dir/${name}_${prob}_${nn}D.txt"
        {
            echo "nvar = 0"; echo "nvar_wfg = 0"; echo "nobj = $nobj"; echo "npos = 0"
            echo "output = $dir"; echo "seed = $OUT/seeds.txt"
            echo "feval = $((psize * (gens + 1)))"; echo "psize = $psize"
            echo "plot = 0"; echo "term = dumb"; echo "debug = 0"
            sed "s|@WFILE@|$wfile|" "$HERE/entries/$name.txt"
        } > "$params"
        (cd "$dir" && "$BUILD/bin/optirun" "$name" "$params" "$prob" "$RUNS" > /dev/null) ||
            { echo "failed: optirun $name $prob $nobj" >&2; exit 1; }
    else
        run=$8
        seed=$(sed -n "${run}p" "$OUT/seeds.txt")
        seed=$((seed % 4294967296))
        out="$OUT/peers/${name}_${prob}_${nn}D_R$(printf '%.2d' "$run").txt"
        "$HERE/peers/$name" "$prob" "$nobj" "$psize" "$gens" "$seed" "$wfile" "$out" > /dev/null 2>&1 ||
            { echo "failed: $name $prob $nobj run $run" >&2; exit 1; }
    fi
    exit 0
fi

mkdir -p "$OUT/ours" "$OUT/peers" "$BUILD/baselines"
grep -v '^#' "$ROOT/examples/seeds.txt" | head -n "$RUNS" > "$OUT/seeds.txt"
[ "$(wc -l < "$OUT/seeds.txt")" -eq "$RUNS" ] || { echo "examples/seeds.txt has fewer than $RUNS seeds" >&2; exit 1; }

# The helpers: the toolkit's problems and hypervolume as a shared library
# (for ctypes) and the pagmo2 runner (linked with libkiv.a).
cmake --build "$BUILD" -j"$JOBS" --target optirun kiv > /dev/null
lib="$BUILD/baselines/libkivbench.so"
if [ ! -f "$lib" ] || [ -n "$(find "$ROOT/lib" "$ROOT/framework" "$ROOT/benchmark" "$ROOT/algorithms" "$HERE/kivbench.cpp" -newer "$lib" -name '*.[ch]*' | head -1)" ]; then
    objs="$BUILD/baselines/pic"
    mkdir -p "$objs"
    # The library's sources as CMake takes them: the study runner's MPI module is not one of them.
    ls "$ROOT"/lib/*.cpp "$ROOT"/framework/*.cpp "$ROOT"/benchmark/*.cpp "$ROOT"/algorithms/*.cpp "$HERE/kivbench.cpp" |
        grep -v '/framework/study_mpi\.cpp$' | xargs -P "$JOBS" -I{} sh -c 'g++ -O2 -std=c++20 -fPIC -iquote "$ROOT" -I "$BUILD/kiv_include" -c "{}" -o "$0/$(echo "{}" | tr / _).o"' "$objs"
    g++ -shared -o "$lib" "$objs"/*.o
fi
runner="$BUILD/baselines/pagmo_runner"
if [ ! -f "$runner" ] || [ "$BUILD/libkiv.a" -nt "$runner" ] || [ "$HERE/peers/pagmo_runner.cpp" -nt "$runner" ]; then
    g++ -O2 -std=c++20 -iquote "$ROOT" -I "$BUILD/kiv_include" -o "$runner" "$HERE/peers/pagmo_runner.cpp" \
        "$HERE/kivbench.cpp" "$BUILD/libkiv.a" -lpagmo -ltbb -lboost_serialization -lpthread
fi

# The jobs: the peers' runs first (the slow ones; run 1 of every line, then
# run 2, ..., each run's lines by objectives x psize x generations, largest
# first), then one optirun per entry line. A file of this invocation's own,
# so that two invocations with other filters can share OUT.
jobs="$OUT/jobs.$$.txt"
trap 'rm -f "$jobs"' EXIT
grep -v '^#' "$TABLE" | grep -e "$FILTER" | awk 'NF >= 7 { print $4 * $5 * $6, $0 }' | sort -s -k1,1 -rn | cut -d' ' -f2- |
    awk -v runs="$RUNS" -v peers="${PEERS:-1}" '{
    line[++n] = $0
    ours[$1 " " $3 " " $4 " " $5 " " $6 " " $7] = 1
} END {
    if (peers != 0) for (r = 1; r <= runs; ++r) for (i = 1; i <= n; ++i) {
        split(line[i], f, " ")
        print "peer", f[2], f[3], f[4], f[5], f[6], f[7], r
    }
    for (k in ours) print "ours", k
}' > "$jobs"
echo "$(wc -l < "$jobs") jobs, $JOBS at a time" >&2
xargs -P "$JOBS" -L 1 "$0" --job < "$jobs"

grep -v '^#' "$TABLE" | grep -e "$FILTER" > "$OUT/table.txt"
/usr/bin/python3 "$HERE/analyze.py" "$OUT/table.txt" "$OUT" "$RUNS" "$BUILD/baselines/libkivbench.so"
