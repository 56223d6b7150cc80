#!/usr/bin/env bash
# Times headless sessions that type many keys into one place: digits into
# the bandwidth field of a new design and letters into the design-file name
# prompt, 10 000 and 40 000 of each. A key costs the same however much was
# typed before, so the times grow with the number of keys and no faster; the
# 40 000 digits take well under a second. Builds the Release tree as
# scripts/run does, unless a program is given.
# Usage: bench/typing_cost.sh [MORVA]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ $# -ge 1 ]]; then
  morva=$1
else
  source "$ROOT/scripts/common.sh"
  build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=Release >&2
  morva="$ROOT/build/morva"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# N keys of a repeating pattern, as one quoted text of the key script.
keys() {
  local count=$1 pattern=$2 text=""
  while ((${#text} < count)); do text+=$pattern; done
  printf '"%s"' "${text:0:count}"
}

for count in 10000 40000; do
  printf 'F1 "1"\n%s\nEnter\n' "$(keys "$count" 0123456789)" >"$work/field-$count.script"
  printf 'F2 "s"\n%s\n' "$(keys "$count" abcdefghijklmnopqrstuvwxyz)" >"$work/name-$count.script"
done

for script in field-10000 field-40000 name-10000 name-40000; do
  start=$(date +%s%N)
  "$morva" --headless --script "$work/$script.script" --out "$work/$script"
  end=$(date +%s%N)
  printf '%-12s %6d ms\n' "$script" $(((end - start) / 1000000))
done
