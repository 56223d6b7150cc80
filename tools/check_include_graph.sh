#!/usr/bin/env bash
# Fails when a folder of the source tree includes a folder that is not below
# it in the layer order. Reads the `#include "folder/..."` lines of every
# .cpp and .h under SRC (default: the src folder beside this one) and prints,
# for each folder that includes one above it or on its own layer, those
# includes; and names every folder that has no place in the order. Files at
# the top of SRC (main.cpp) stand above every folder.
set -euo pipefail

# The layers from the ground up; a folder may include the folders of the
# layers under its own.
layers=(
  "platform"
  "design gtext dump"
  "plots files"
  "program"
  "screens"
  "app"
  "cli"
  "python"
)

src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}
if [[ ! -d $src ]]; then
  echo "check_include_graph: no folder $src" >&2
  exit 2
fi
cd "$src"

ranks=""
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do ranks+="$folder=$i "; done
done

# The folders that hold C++ files, and one line per include of another
# folder: FROM TO FILE:LINE: TEXT
folders=$(find . -mindepth 2 \( -name '*.cpp' -o -name '*.h' \) | sed -E 's#^\./##; s#/.*##' | sort -u)
edges=$(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' . |
  sed -E 's#^\./##' |
  awk -F: '{
    from = $1; sub(/\/.*/, "", from)
    to = $0; sub(/^[^"]*"/, "", to); sub(/\/.*/, "", to)
    text = $0; sub(/^[^:]*:[^:]*:/, "", text); sub(/^[[:space:]]+/, "", text)
    if (from != to && index($1, "/") > 0) print from, to, $1 ":" $2 ": " text
  }' | sort -k1,1 -k2,2 -k3,3V) || true

awk -v ranks="$ranks" -v folders="$folders" '
  BEGIN {
    n = split(ranks, pairs, " ")
    for (i = 1; i <= n; ++i) { split(pairs[i], p, "="); rank[p[1]] = p[2] }
    n = split(folders, list, "\n")
    for (i = 1; i <= n; ++i) {
      if (list[i] != "" && !(list[i] in rank)) {
        print list[i] "/ has no place in the layer order of check_include_graph.sh"
        unplaced[list[i]] = 1
        status = 1
      }
    }
  }
  {
    from = $1; to = $2
    line = $0; sub(/^[^ ]+ [^ ]+ /, "", line)
    if (!(from in rank) || !(to in rank)) {
      if (from in unplaced) next
      why = "which has no place in the layer order"
    } else if (rank[to] < rank[from]) {
      next
    } else if (rank[to] == rank[from]) {
      why = "which is on its own layer"
    } else {
      why = "which is above it"
    }
    if (from " " to != last) print from "/ includes " to "/, " why ":"
    last = from " " to
    print "  " line
    status = 1
  }
  END { exit status }
' <<<"$edges"
