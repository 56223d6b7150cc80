#!/usr/bin/env bash
# Fails when a C++ source file of src, tests, fuzz or bench is named in no
# list of its folder's build file, so that no file is left out of the build
# unnoticed: each must appear there as a whole word, by its path inside the
# folder, or in fuzz and bench by its stem (a fuzz target by its name
# without _fuzz).
# Usage: check_source_lists.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root"
declare -A list=([src]=src/sources.cmake [tests]=tests/CMakeLists.txt
  [fuzz]=fuzz/CMakeLists.txt [bench]=bench/CMakeLists.txt)
status=0
for folder in src tests fuzz bench; do
  while IFS= read -r file; do
    rel=${file#"$folder"/}
    stem=$rel
    if [[ $folder == fuzz || $folder == bench ]]; then
      stem=$(basename "$rel" .cpp)
      stem=${stem%_fuzz}
    fi
    if ! grep -qwF -e "$rel" -e "$stem" "${list[$folder]}"; then
      if ((status == 0)); then echo "in no list of the build:"; fi
      echo "  $file (add it to ${list[$folder]})"
      status=1
    fi
  done < <(find "$folder" -name '*.cpp' -not -path 'tests/include_graph/*' | sort)
done
exit $status
