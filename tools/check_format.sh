#!/usr/bin/env bash
# Fails when a C++ file of src, tests, tools or bench is not as clang-format
# with the project's .clang-format would write it, and names each such file.
# The files are those git tracks, or every .cpp and .h there outside git.
# CLANG_FORMAT names another clang-format program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "check_format: no program $format" >&2
  exit 2
fi
folders=(src tests tools bench)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- "${folders[@]/%//*.cpp}" "${folders[@]/%//*.h}")
else
  mapfile -t files < <(find "${folders[@]}" -name '*.cpp' -o -name '*.h' | sort)
fi
existing=()
for f in "${files[@]}"; do [[ -f $f ]] && existing+=("$f"); done  # tracked, not yet deleted
files=("${existing[@]}")
if ((${#files[@]} == 0)); then
  echo "check_format: no source files found" >&2
  exit 2
fi
# One run over all files; clang-format names each file it would change in
# the first words of its complaints.
if ! complaints=$("$format" --dry-run --Werror --style=file "${files[@]}" 2>&1); then
  echo "not formatted (run: $format -i FILE):"
  grep -oE '^[^:[:space:]]+:[0-9]+:[0-9]+: (error|warning)' <<<"$complaints" |
    cut -d: -f1 | sort -u | sed 's/^/  /'
  exit 1
fi
