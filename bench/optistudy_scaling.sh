#!/usr/bin/env bash
# Scaling of optistudy: one study of 96 small experiments (2 entries × 16
# problems × 3 objective counts, 3 runs each) with -j 1, -j C (all cores) and
# mpirun -np N; then the runner's own cost per experiment, from a study of 96
# trivial experiments against the same optirun commands run from this script;
# then one long experiment among the short ones (wall time against processor
# time over the cores); then the indicator step's share of a 10-objective study.
#   FEVAL (8000) budget of the scaling study, NP (cores) MPI ranks, REPEAT (3),
#   FEVAL_LONG (3000) budget of the long experiment
#   bench/optistudy_scaling.sh [build_dir]      (default: build)
# Prints the cores it had, the wall times (median of REPEAT runs, default 3)
# and the speed-ups.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
build=$(realpath "${1:-build}")
bin=$build/bin
repeat=${REPEAT:-3}
cores=$(nproc)
np=${NP:-$cores}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp examples/seeds.txt "$work/seeds.txt"
cat > "$work/base.txt" <<PARAMS
nvar = 0
nvar_wfg = 0
nobj = 3
npos = 0
output = res
seed = seeds.txt
feval = ${FEVAL:-8000}
psize = 40
plot = 0
term = dumb
debug = 1
pc = 0.9
pm = -1
nc = 20
nm = 20
wfile = none
max_hist = 5
epsilon = 0.001
alpha = 0.05
PARAMS
sed 's/^epsilon = .*/epsilon = 0.01/' "$work/base.txt" > "$work/other.txt"

write_study() {  # name output feval
  cat > "$work/$1" <<STUDY
output = $2
runs = 3
seed = seeds.txt
entry = a TARKU2 base.txt
entry = b TARKU2 other.txt
problems = DTLZ1 DTLZ2 DTLZ3 DTLZ4 DTLZ5 DTLZ6 DTLZ7 WFG1 WFG2 WFG3 WFG4 WFG5 WFG6 WFG7 WFG8 WFG9
objectives = 2 3 4
divisions.2 = 39
divisions.3 = 8
divisions.4 = 5
feval.2 = $3
feval.3 = $3
feval.4 = $3
indicators = HV
hv_reference = point 20
figures = no
STUDY
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Wall time of one command in seconds.
wall() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

# Median wall time of REPEAT runs (the study directory cleared before each);
# the processor time of the median run (the command and all its children)
# over its wall time goes to $work/cores.LABEL: the cores the run really had
# on a shared machine.
timed() {
  local label=$1
  shift
  local rows=()
  for _ in $(seq "$repeat"); do
    rm -rf "$work/out"
    /usr/bin/time -f '%e %U %S' -o "$work/time.txt" "$@" > /dev/null 2>&1
    rows+=("$(cat "$work/time.txt")")
  done
  local mid
  mid=$(printf '%s\n' "${rows[@]}" | sort -g | awk '{a[NR]=$0} END {print a[int((NR+1)/2)]}')
  echo "$mid" | awk '{printf "%.2f\n", ($2 + $3) / $1}' > "$work/cores.$label"
  echo "$mid" | cut -d' ' -f1
}

cd "$work"
write_study study.txt out "${FEVAL:-8000}"
n=$("$bin/optistudy" --list study.txt | wc -l)
echo "cores: $cores   experiments: $n   repeats: $repeat (medians)   load average: $(cut -d' ' -f1-3 /proc/loadavg)"

t1=$(timed j1 "$bin/optistudy" -j 1 study.txt)
tc=$(timed jc "$bin/optistudy" -j "$cores" study.txt)
printf '%-28s %8.3f s   (processor time / wall: %s cores)\n' "-j 1" "$t1" "$(cat "$work/cores.j1")"
printf '%-28s %8.3f s   speed-up %5.2f (target %.1f)   (processor time / wall: %s cores)\n' "-j $cores" "$tc" \
  "$(echo "$t1 / $tc" | bc -l)" "$(echo "0.8 * $cores" | bc -l)" "$(cat "$work/cores.jc")"
if command -v mpirun > /dev/null && ! "$bin/optistudy" --help 2>&1 | grep -q "without MPI"; then
  tm=$(timed mpi mpirun --oversubscribe --allow-run-as-root -np "$np" "$bin/optistudy" study.txt)
  printf '%-28s %8.3f s   speed-up %5.2f (target %.1f)   (processor time / wall: %s cores)\n' "mpirun -np $np" \
    "$tm" "$(echo "$t1 / $tm" | bc -l)" "$(echo "0.8 * ($np - 1)" | bc -l)" "$(cat "$work/cores.mpi")"
else
  echo "mpirun -np $np: skipped (no mpirun, or optistudy built without MPI)"
fi

# One long experiment among many short ones (the shape of a real study: a
# 5-objective SMSEMOA experiment of 10 runs beside the 96 above): the wall
# time on all cores against the processor time of all experiments (from the
# log's end lines) over the cores. SMSEMOA's runs are tasks of their own, so
# its ten runs spread over the cores; what is left beyond the ideal is the
# run's calibration phase and the longest single run. FEVAL_LONG (3000) sets
# its budget.
cat > smsemoa.txt <<PARAMS
nvar = 0
nobj = 5
npos = 0
output = res
seed = seeds.txt
feval = ${FEVAL_LONG:-3000}
psize = 100
plot = 0
term = dumb
debug = 0
pc = 1
pm = -1
nc = 20
nm = 5
PARAMS
write_study mix.txt mix "${FEVAL:-8000}"
sed -i 's/^runs = 3$/runs = 10/; s/^objectives = 2 3 4$/objectives = 2 3 4 5\nonly.a = objectives 2 3 4\nonly.b = objectives 2 3 4/' mix.txt
cat >> mix.txt <<STUDY
entry = long SMSEMOA smsemoa.txt
only.long = objectives 5 problems DTLZ2
STUDY
rm -rf mix
tmix=$(wall "$bin/optistudy" -j "$cores" mix.txt)
cpu_all=$(grep -o 'processor [0-9.]* s' mix/study.log | awk '{s += $2} END {printf "%.3f", s}')
cpu_long=$(grep ' end long/' mix/study.log | grep -o 'processor [0-9.]* s' | awk '{print $2}')
printf '%s experiments, one long (%.1f s of %.1f s processor time): -j %d wall %.3f s = %.2f x (processor time / %d) (target 1.3)\n' \
  "$("$bin/optistudy" --list mix.txt | wc -l)" "$cpu_long" "$cpu_all" "$cores" "$tmix" \
  "$(echo "$tmix * $cores / $cpu_all" | bc -l)" "$cores"

# Runner overhead: trivial experiments (one generation each), the study
# against its own logged optirun commands run one after another.
write_study tiny.txt tiny 40
rm -rf tiny
"$bin/optistudy" -j 1 tiny.txt > /dev/null 2>&1
grep ' start ' tiny/study.log | sed 's/^.*: cd //' > commands.txt
direct() {
  local dir cmd
  while IFS= read -r line; do
    dir=${line%% && *}
    cmd=${line#* && }
    cd "$dir"
    $cmd > /dev/null 2>&1
  done < commands.txt
  cd "$work"
}
# The study's experiment phase (from its log: spawning, waiting, manifests)
# and its own processor time, against the same commands from a script.
phase=()
cpus=()
for _ in $(seq "$repeat"); do
  rm -rf tiny
  "$bin/optistudy" -j 1 tiny.txt > /dev/null 2>&1
  last=$(grep ': done, ' tiny/study.log | tail -1)
  phase+=("$(echo "$last" | sed 's/.*experiments \([0-9.]*\) s.*/\1/')")
  cpus+=("$(echo "$last" | sed 's/.*runner cpu \([0-9.]*\) s.*/\1/')")
done
ts=$(printf '%s\n' "${phase[@]}" | median)
cpu=$(printf '%s\n' "${cpus[@]}" | median)
# Each round on fresh working directories, as the study's (rewriting existing
# files is slower: ext4 flushes a file truncated and written again).
times=()
for _ in $(seq "$repeat"); do
  find tiny/experiments -type f ! -name params.txt -delete
  times+=("$(wall direct)")
done
td=$(printf '%s\n' "${times[@]}" | median)
printf '%-36s %8.3f s\n' "$n trivial experiments in the study" "$ts"
printf '%-36s %8.3f s\n' "the same optirun commands alone" "$td"
printf 'runner overhead per experiment: %.2f ms wall, %.2f ms of its own processor time (target < 5 ms)\n' \
  "$(echo "($ts - $td) * 1000 / $n" | bc -l)" "$(echo "$cpu * 1000 / $n" | bc -l)"

# The indicator step of a 10-objective study (HV of 276-point fronts from
# 1.1 x the nadir of the true fronts, one task per experiment and indicator on
# all cores) against its experiments; FEVAL10 sets their budget (default
# 207000: the 750 generations of the NSGA-III paper's DTLZ2 at 10 objectives).
cp "$src/examples/weights/W10D_275.txt" .
sed -e "s/^feval = .*/feval = ${FEVAL10:-207000}/" -e 's/^psize = .*/psize = 276/' base.txt > base10.txt
cat > ten.txt << STUDY
output = ten
runs = 3
seed = seeds.txt
entry = a TARKU2 base10.txt
problems = DTLZ2 DTLZ4 WFG4 WFG9
objectives = 10
wfile.10 = W10D_275.txt
indicators = HV
hv_reference = nadir
reference = refront
figures = no
STUDY
rm -rf ten
"$bin/optistudy" -j "$cores" ten.txt > /dev/null 2>&1
line=$(grep ': done, ' ten/study.log)
te=$(echo "$line" | sed 's/.*experiments \([0-9.]*\) s.*/\1/')
ti=$(echo "$line" | sed 's/.*indicators \([0-9.]*\) s.*/\1/')
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '10 objectives, 4 experiments: experiments %.3f s, indicators %.3f s (%.0f%% of the study)\n' "$te" "$ti" \
  "$(echo "100 * $ti / ($te + $ti)" | bc -l)"
