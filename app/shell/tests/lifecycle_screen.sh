#!/usr/bin/env bash
# The pictures of the main program on the example, with the life-cycle component registered in
# the tests' settings: the assessment window is pictured after its Start, which has written the
# report beside the project.
# Usage: lifecycle_screen.sh <Vexo> <example project> <components database>
set -euo pipefail
vexo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2" "$work/office.zan"
cp "$3" "$work/Standard.zandb"
"$vexo" --screenshots "$work/screens" "$work/office.zan" >/dev/null 2>&1
test -s "$work/screens/lifeCycle.png" || { echo "no picture of the assessment window"; exit 1; }
grep -q '<data_table head="Environmental effects - Global warming (100 years)">' "$work/office.xml" ||
  { echo "no report of an assessment beside the project"; exit 1; }
echo "lifeCycle.png written after an assessment"
