#!/usr/bin/env bash
# Traces a manifest's charts with GNU parallel (Debian's `parallel`): one `tracewise-batch --only`
# per chart, as many at once as there are cores (or -j N), then the merge. A chart already
# complete in DIR is not done again, so the script can simply be run again after a stop.
# Usage: scripts/batch-parallel.sh [-j N] --template FIRST.WXD --manifest charts.csv --out DIR [options]
# Other options go to every tracewise-batch (see tracewise-batch --help). TRACEWISE_BATCH names
# the program (default: build/tracewise-batch beside this script, else tracewise-batch on PATH).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
batch=${TRACEWISE_BATCH:-}
if [ -z "$batch" ]; then
  if [ -x "$here/build/tracewise-batch" ]; then batch=$here/build/tracewise-batch; else batch=tracewise-batch; fi
fi
command -v parallel >/dev/null || { echo "GNU parallel is not installed (apt-get install parallel)" >&2; exit 2; }

jobs=0 # as many as cores
manifest= out=
args=()
while [ $# -gt 0 ]; do
  case $1 in
    -j|--jobs) jobs=$2; shift 2 ;;
    --manifest) manifest=$2; args+=("$1" "$2"); shift 2 ;;
    --out) out=$2; args+=("$1" "$2"); shift 2 ;;
    --only|--merge|--list) echo "batch-parallel.sh runs the whole manifest; $1 is for tracewise-batch itself" >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
[ -n "$manifest" ] && [ -n "$out" ] || { echo "usage: $0 [-j N] --template FIRST.WXD --manifest charts.csv --out DIR [options]" >&2; exit 2; }
mkdir -p "$out"

list=$(mktemp)
trap 'rm -f "$list"' EXIT
"$batch" --list --manifest "$manifest" >"$list"
status=0
# One task per chart; a chart flagged for review is a result, only a failed task is an error.
# --quote: the words go to the program as they are (a station name with blanks stays one).
parallel --will-cite --quote --jobs "$jobs" --halt never --arg-file "$list" "$batch" "${args[@]}" --only {} || status=$?
"$batch" --merge "${args[@]}" || status=$?
exit $status
