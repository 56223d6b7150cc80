#!/usr/bin/env bash
# Converts golden colour files (.col) from the form a headless snapshot
# writes, 25 lines of 160 hexadecimal digits (the foreground then the
# background digit of each cell), to the form the session tests keep: 25
# lines of 80 foreground digits, a blank line, 25 lines of 80 background
# digits. Every .col under the given folders (default: tests/sessions beside
# this folder) that is in the snapshot's form is rewritten in place and
# named; the others are left alone.
set -euo pipefail
if (($# == 0)); then
  set -- "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/sessions"
fi
status=0
while IFS= read -r -d '' file; do
  if ! awk 'length($0) != 160 || /[^0-9A-F]/ { bad = 1 } END { exit bad || NR != 25 }' "$file"; then
    continue
  fi
  if ! awk '{ for (i = 2; i <= 160; i += 2) if (substr($0, i, 1) > "7") exit 1 }' "$file"; then
    echo "convert_colour_goldens: $file has a background digit above 7" >&2
    status=1
    continue
  fi
  converted=$(awk '{
      fg = ""; bg = ""
      for (i = 1; i <= 160; i += 2) { fg = fg substr($0, i, 1); bg = bg substr($0, i + 1, 1) }
      fgs[NR] = fg; bgs[NR] = bg
    }
    END {
      for (r = 1; r <= 25; ++r) print fgs[r]
      print ""
      for (r = 1; r <= 25; ++r) print bgs[r]
    }' "$file")
  printf '%s\n' "$converted" >"$file"
  echo "$file"
done < <(find "$@" -name '*.col' -type f -print0 | sort -z)
exit $status
