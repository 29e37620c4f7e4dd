#!/usr/bin/env bash
# cmake/pgo-train.sh <instrumented build> <scratch folder>: the training runs of the
# profile-guided build. The projects are those whose speed counts: the one-zone box, the example
# office with and without moisture, the office with twenty zones. The years are shortened except
# the box's, which keeps every season's branches in the counts. The runs go side by side; the
# instrumented programs add their counts to the profiles under a file lock.
set -euo pipefail
gen=$1
work=$2
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work"
cli=("$gen/bin/VexoCLI" --database "$gen/data/Standard.zandb" --params Energy)
# Runs from <from> to <to> of the year.
period() {
  sed -i "s/'2001\.1\.1','2001\.12\.31'/'$2','$3'/" "$1"
  grep -q "'$2','$3'" "$1" || { echo "pgo-train: no year to shorten in $1" >&2; exit 1; }
}
"$gen/bin/makeexample" "$work/box.zan" 1 "" 1 >/dev/null
"$gen/bin/makeexample" "$work/office20.zan" 10 >/dev/null
cp "$root/examples/office.zan" "$work/office.zan"
cp "$root/examples/office.zan" "$work/moist.zan"
period "$work/office20.zan" 2001.6.1 2001.6.30
period "$work/office.zan" 2001.1.1 2001.2.28
period "$work/moist.zan" 2001.7.1 2001.7.21
pids=()
"${cli[@]}" --model "$work/box.zan" --results "$work/box.txt" >"$work/box.log" 2>&1 & pids+=($!)
"${cli[@]}" --model "$work/office.zan" --results "$work/office.txt" >"$work/office.log" 2>&1 & pids+=($!)
"${cli[@]}" --model "$work/office20.zan" --results "$work/office20.txt" >"$work/office20.log" 2>&1 & pids+=($!)
"${cli[@]}" --model "$work/moist.zan" --results "$work/moist.txt" --options 31 >"$work/moist.log" 2>&1 & pids+=($!)
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
if [ $status -ne 0 ]; then
  echo "pgo-train: a training run failed (logs in $work)" >&2
  exit 1
fi
