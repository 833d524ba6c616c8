#!/usr/bin/env bash
# Traces a manifest's charts as a Slurm job array: one task per manifest line, each running
# `tracewise-batch --only` on the chart of its SLURM_ARRAY_TASK_ID, then the merge as a job that
# starts once every task has ended well (afterok). A chart already complete in DIR is not done
# again, so after a lost node the script can simply be submitted again.
# Usage: scripts/batch-slurm.sh [--wait] [--sbatch "SBATCH OPTIONS"] --template FIRST.WXD
#          --manifest charts.csv --out DIR [tracewise-batch options]
# --wait returns once the merge has run, with its status. DIR must be on a file system every
# node sees. TRACEWISE_BATCH names the program (default: build/tracewise-batch beside this
# script, else tracewise-batch on PATH). Each task's log goes to DIR/slurm/.
set -euo pipefail

# Inside a job: sbatch runs a copy of this script with the task's role first.
if [ "${1:-}" = --task ] || [ "${1:-}" = --merge-task ]; then
  role=$1 batch=$2 list=$3
  shift 3
  if [ "$role" = --merge-task ]; then exec "$batch" --merge "$@"; fi
  image=$(sed -n "${SLURM_ARRAY_TASK_ID}p" "$list")
  [ -n "$image" ] || { echo "no chart on line $SLURM_ARRAY_TASK_ID of $list" >&2; exit 1; }
  exec "$batch" "$@" --only "$image"
fi

here=$(cd "$(dirname "$0")/.." && pwd)
batch=${TRACEWISE_BATCH:-}
if [ -z "$batch" ]; then
  if [ -x "$here/build/tracewise-batch" ]; then batch=$here/build/tracewise-batch; else batch=$(command -v tracewise-batch); fi
fi
batch=$(readlink -f "$batch")
command -v sbatch >/dev/null || { echo "sbatch not found: this script needs a Slurm cluster" >&2; exit 2; }

wait=() sbatch_options=() manifest= out=
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --wait) wait=(--wait); shift ;;
    --sbatch) read -r -a sbatch_options <<<"$2"; shift 2 ;;
    --manifest) manifest=$(readlink -f "$2"); args+=("$1" "$manifest"); shift 2 ;;
    --template) args+=("$1" "$(readlink -f "$2")"); shift 2 ;;
    --out) mkdir -p "$2"; out=$(readlink -f "$2"); args+=("$1" "$out"); shift 2 ;;
    --only|--merge|--list|--jobs) echo "batch-slurm.sh runs the whole manifest, one task a chart; $1 is not for it" >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
[ -n "$manifest" ] && [ -n "$out" ] || { echo "usage: $0 [--wait] [--sbatch OPTS] --template FIRST.WXD --manifest charts.csv --out DIR [options]" >&2; exit 2; }

logs=$out/slurm
mkdir -p "$logs"
list=$logs/charts.list
"$batch" --list --manifest "$manifest" >"$list"
count=$(wc -l <"$list")
[ "$count" -gt 0 ] || { echo "the manifest lists no chart" >&2; exit 1; }

self=$(readlink -f "$0")
array=$(sbatch --parsable "${sbatch_options[@]}" --job-name=tracewise-charts --array="1-$count" \
  --output="$logs/chart-%A_%a.log" "$self" --task "$batch" "$list" "${args[@]}")
array=${array%%;*}
echo "submitted $count chart tasks as job array $array" >&2
merge=$(sbatch --parsable "${wait[@]}" "${sbatch_options[@]}" --job-name=tracewise-merge \
  --dependency="afterok:$array" --kill-on-invalid-dep=yes --output="$logs/merge-%j.log" \
  "$self" --merge-task "$batch" "$list" "${args[@]}")
echo "the merge is job ${merge%%;*}, after the array ends well" >&2
