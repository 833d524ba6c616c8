#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, from Debian's slurm-wlm and munge, to run
# scripts/batch-slurm.sh for real. Root only; everything lives in one folder (its own munge key
# and socket, its own ports), so a cluster already on the machine is left alone.
# Usage: scripts/slurm-one-node.sh start | stop | check
#   start  starts munged, slurmctld and slurmd and waits until the node takes jobs; prints the
#          SLURM_CONF to export before sbatch
#   stop   stops the daemons it started (by their pid files) and removes the folder
#   check  start, the batch test that submits a job array and its merge, stop; prints the time
# TRACEWISE_SLURM_DIR is the folder (default /run/tracewise-slurm).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${TRACEWISE_SLURM_DIR:-/run/tracewise-slurm}
conf=$dir/slurm.conf
[ "$(id -u)" -eq 0 ] || { echo "the one-node cluster needs root (munged runs as munge, slurmd as root)" >&2; exit 2; }

stop() {
  for pid in "$dir"/slurmd.pid "$dir"/slurmctld.pid "$dir"/munge/munged.pid; do
    [ -f "$pid" ] || continue
    p=$(cat "$pid")
    kill "$p" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  done
  rm -rf "$dir"
}

start() {
  for p in slurmctld slurmd munged sbatch; do
    command -v "$p" >/dev/null || { echo "$p not found (TRACEWISE_WITH_SLURM=1 scripts/install-deps.sh)" >&2; exit 2; }
  done
  [ ! -e "$dir" ] || stop
  mkdir -p "$dir"/munge "$dir"/spool "$dir"/state "$dir"/log
  chmod 0755 "$dir"
  # munged: as user munge, with a key of its own.
  chown munge:munge "$dir"/munge
  chmod 0755 "$dir"/munge # clients reach the socket through it
  dd if=/dev/urandom of="$dir"/munge/munge.key bs=1024 count=1 status=none
  chown munge:munge "$dir"/munge/munge.key
  chmod 0400 "$dir"/munge/munge.key
  runuser -u munge -- munged --key-file="$dir"/munge/munge.key --socket="$dir"/munge/munge.socket \
    --pid-file="$dir"/munge/munged.pid --log-file="$dir"/munge/munged.log --seed-file="$dir"/munge/munged.seed

  host=$(hostname -s)
  cat >"$conf" <<CONF
ClusterName=tracewise
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=16817
SlurmdPort=16818
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
SchedulerType=sched/backfill
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=1000 State=UNKNOWN
PartitionName=batch Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
  # slurmctld reads cgroup.conf only with cgroup plugins; none here.
  export SLURM_CONF=$conf
  slurmctld -f "$conf"
  slurmd -f "$conf"
  for _ in $(seq 100); do
    if sinfo -h -o %t 2>/dev/null | grep -qx idle; then
      echo "export SLURM_CONF=$conf"
      return 0
    fi
    sleep 0.1
  done
  echo "the node did not come up; logs in $dir/log" >&2
  tail -n 20 "$dir"/log/*.log >&2 || true
  return 1
}

case ${1:-} in
  start) start ;;
  stop) stop ;;
  check)
    began=$(date +%s.%N)
    trap stop EXIT
    start >/dev/null
    up=$(date +%s.%N)
    export SLURM_CONF=$conf
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 "$here"/build/tracewise_tests \
      --gtest_filter='BatchSchedulerTest.SlurmJobArrayGivesTheFilesOfOneJob'
    ended=$(date +%s.%N)
    awk -v b="$began" -v u="$up" -v e="$ended" \
      'BEGIN { printf "one-node cluster up in %.1f s; the batch test on it %.1f s; %.1f s in all\n", u - b, e - u, e - b }' 
    ;;
  *) echo "usage: $0 start | stop | check" >&2; exit 2 ;;
esac
