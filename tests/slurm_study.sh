#!/usr/bin/env bash
# A study as a Slurm job array on a one-node Slurm started here (munged,
# slurmctld and slurmd with a private configuration, sockets and ports), then
# --report, compared with the same study run by optistudy -j 1.
#   tests/slurm_study.sh OPTISTUDY_BINARY WORK_DIR
# WORK_DIR holds s.study and its inputs. Exit 0 when the results are the same,
# 1 when they differ, 77 when Slurm cannot be started here (not root, daemons
# missing, or they do not come up). Stops only the daemons it started.
set -uo pipefail
optistudy=$1
work=$2
here=$(cd "$(dirname "$0")/.." && pwd)

[ "$(id -u)" -eq 0 ] || { echo "skip: needs root to start slurmd"; exit 77; }
for d in munged slurmctld slurmd; do
  command -v "$d" > /dev/null || [ -x "/usr/sbin/$d" ] || { echo "skip: $d missing"; exit 77; }
done
[ -r /etc/munge/munge.key ] || { echo "skip: no munge key"; exit 77; }

s=$(mktemp -d /tmp/kivslurm.XXXXXX)
pids=()
stop() {
  for f in "$s/slurmd.pid" "$s/slurmctld.pid" "$s/munge/pid"; do
    [ -s "$f" ] && kill "$(cat "$f")" 2> /dev/null
  done
  sleep 0.3
  rm -rf "$s"
}
trap stop EXIT

mkdir -p "$s/state" "$s/spool" "$s/munge"
chmod 700 "$s/munge"
cp /etc/munge/munge.key "$s/munge/key"
chmod 600 "$s/munge/key"
/usr/sbin/munged --socket="$s/munge/sock" --key-file="$s/munge/key" --pid-file="$s/munge/pid" \
  --log-file="$s/munge/log" --seed-file="$s/munge/seed" --force || { echo "skip: munged did not start"; exit 77; }

port=$((20000 + ($$ % 5000) * 2))
host=$(hostname)
cat > "$s/slurm.conf" << CONF
ClusterName=kivtest
SlurmctldHost=$host
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$s/munge/sock
StateSaveLocation=$s/state
SlurmdSpoolDir=$s/spool
SlurmctldPidFile=$s/slurmctld.pid
SlurmdPidFile=$s/slurmd.pid
SlurmctldLogFile=$s/slurmctld.log
SlurmdLogFile=$s/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SlurmUser=root
SlurmdUser=root
MpiDefault=none
ReturnToService=2
NodeName=$host CPUs=2 State=UNKNOWN
PartitionName=kiv Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$s/slurm.conf
/usr/sbin/slurmctld -i > /dev/null 2>&1 || { echo "skip: slurmctld did not start"; exit 77; }
/usr/sbin/slurmd > /dev/null 2>&1 || { echo "skip: slurmd did not start"; exit 77; }
up=0
for _ in $(seq 50); do
  sinfo -h -o %T 2> /dev/null | grep -q idle && { up=1; break; }
  sleep 0.2
done
[ "$up" = 1 ] || { echo "skip: the node did not come up"; tail -5 "$s/slurmctld.log" "$s/slurmd.log"; exit 77; }

cd "$work" || exit 1
cp -r . "$s/alone"
(cd "$s/alone" && "$optistudy" -j 1 s.study > /dev/null 2>&1) || { echo "optistudy -j 1 failed"; exit 1; }

n=$("$optistudy" --list s.study | wc -l)
job=$(OPTISTUDY=$optistudy STUDY=s.study sbatch --parsable --array=0-$((n - 1)) --output="$s/task-%a.out" \
  "$here/examples/study/study.sbatch") || { echo "sbatch failed"; exit 1; }
for _ in $(seq 600); do
  [ "$(squeue -h -j "$job" 2> /dev/null | wc -l)" = 0 ] && break
  sleep 0.2
done
"$optistudy" --report s.study > /dev/null || { echo "--report failed"; cat "$s"/task-*.out; exit 1; }

status=0
cmp -s out/study.csv "$s/alone/out/study.csv" || { echo "study.csv differs"; status=1; }
for f in $(cd "$s/alone/out" && find experiments -name '*.po[fs]' -o -name manifest.txt -o -name params.txt); do
  cmp -s "out/$f" "$s/alone/out/$f" || { echo "$f differs"; status=1; }
done
[ "$(grep -c ' end .*: ok' out/study.log)" = "$n" ] || { echo "not every task logged its end"; status=1; }
[ "$status" = 0 ] && echo "slurm array of $n tasks: same results as -j 1"
exit $status
