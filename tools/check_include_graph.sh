#!/usr/bin/env bash
# Fails when two folders of the source tree include each other: each folder
# may include only folders below it. Reads the `#include "folder/..."` lines
# of every .cpp and .h under SRC (default: the src folder beside this one)
# and prints, for each pair that includes both ways, the includes of either
# direction.
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}
if [[ ! -d $src ]]; then
  echo "check_include_graph: no folder $src" >&2
  exit 2
fi
cd "$src"

# One line per include of another folder: FROM TO FILE:LINE: TEXT
edges=$(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' . |
  sed -E 's#^\./##' |
  awk -F: '{
    from = $1; sub(/\/.*/, "", from)
    to = $0; sub(/^[^"]*"/, "", to); sub(/\/.*/, "", to)
    text = $0; sub(/^[^:]*:[^:]*:/, "", text); sub(/^[[:space:]]+/, "", text)
    if (from != to && index($1, "/") > 0) print from, to, $1 ":" $2 ": " text
  }' | sort -k3,3)

status=0
while read -r a b; do
  [[ -z $a ]] && continue
  echo "$a/ and $b/ include each other:"
  awk -v a="$a" -v b="$b" '($1 == a && $2 == b) || ($1 == b && $2 == a) {
    $1 = ""; $2 = ""; sub(/^  /, ""); print "  " $0 }' <<<"$edges"
  status=1
done < <(awk '{ print $1, $2 }' <<<"$edges" | sort -u |
  awk '{ seen[$1 " " $2] = 1 } END { for (e in seen) { split(e, p, " ");
    if (p[1] < p[2] && ((p[2] " " p[1]) in seen)) print p[1], p[2] } }' | sort)
exit $status
