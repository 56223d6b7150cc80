#!/usr/bin/env bash
# Times the phase-noise commands against their goals, as fresh processes
# of the Release build (the median of REPETITIONS runs each):
#   `morva noise` of the worked example with a 200-point profile pair (the
#   example profiles of data/ resampled, with measurement scatter): 5 ms;
#   `morva noise --optimum` of the wanted test loop with the same pair:
#   50 ms;
#   `morva tolerance` of the worked example at 1 000 000 designs with the
#   example profiles, against the same spread without them: at most 2x.
# Builds the Release tree as scripts/run does, unless a program is given.
# Usage: bench/noise_goals.sh [REPETITIONS] [MORVA]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
REPETITIONS=${1:-21}
if [[ $# -ge 2 ]]; then
  morva=$2
else
  source "$ROOT/scripts/common.sh"
  build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=Release >&2
  morva="$ROOT/build/morva"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[[ -n ${KEEP:-} ]] && trap - EXIT && echo "$work" >&2

# A profile resampled at 200 points evenly on a log scale, straight in dB
# between the example's points, with a scatter of up to 0.5 dB.
resample() {
  awk -v seed="$3" '
    BEGIN { n = 0 }
    /^[[:space:]]*#/ || NF == 0 { next }
    { gsub(",", " "); f[n] = $1; l[n] = $2; n++ }
    END {
      srand(seed)
      lo = log(f[0]); hi = log(f[n - 1]); j = 0
      for (i = 0; i < 200; i++) {
        x = lo + (hi - lo) * i / 199
        while (j < n - 2 && log(f[j + 1]) < x) j++
        t = (x - log(f[j])) / (log(f[j + 1]) - log(f[j]))
        printf "%.9g, %.3f\n", exp(x), l[j] + t * (l[j + 1] - l[j]) + rand() - 0.5
      }
    }' "$1" >"$2"
}
resample "$ROOT/data/example-reference-noise.txt" "$work/reference.txt" 1
resample "$ROOT/data/example-vco-noise.txt" "$work/vco.txt" 2

gains=(--kv 5000000 --kd 0.796 --ka 10 --ko 100000 --n 400 --fr 500000)
design=(--loop active --detector 1 --r1 15000 --c1 0.047E-6 --r2 1000 "${gains[@]}")
wanted=(--loop active --detector 1 --bw 10000 --df 0.707 "${gains[@]}")
profiles=(--ref-noise "$work/reference.txt" --vco-noise "$work/vco.txt")
spread=(tolerance "${design[@]}" --r-tol 1 --c-tol 5 --kv-tol 2 --kd-tol 2 --samples 1000000)

# The median wall time of a command in milliseconds, read from the shell's
# own clock (starting `date` would cost a process of its own).
median_ms() {
  local times=() start end
  for ((i = 0; i < REPETITIONS; i++)); do
    start=${EPOCHREALTIME/[.,]/}
    if ! "$@" >/dev/null; then
      echo "failed: $*" >&2
      exit 1
    fi
    end=${EPOCHREALTIME/[.,]/}
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.2f", t[int((NR + 1) / 2)] / 1000 }'
}

noise=$(median_ms "$morva" noise "${design[@]}" "${profiles[@]}" --json)
optimum=$(median_ms "$morva" noise "${wanted[@]}" "${profiles[@]}" --optimum --json)
# The spreads with and without the jitter in turns, so that a busy spell of
# the machine weighs on both alike.
without_times=() with_times=()
for ((run = 0; run < REPETITIONS; run++)); do
  without_times+=("$(REPETITIONS=1 median_ms "$morva" "${spread[@]}")")
  with_times+=("$(REPETITIONS=1 median_ms "$morva" "${spread[@]}" \
    --ref-noise "$ROOT/data/example-reference-noise.txt" \
    --vco-noise "$ROOT/data/example-vco-noise.txt")")
done
median_of() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
without=$(median_of "${without_times[@]}")
with=$(median_of "${with_times[@]}")
awk -v noise="$noise" -v optimum="$optimum" -v without="$without" -v with="$with" \
  -v runs="$REPETITIONS" 'BEGIN {
  printf "median of %d runs, each a fresh process\n", runs
  printf "morva noise, 200-point profiles       %8.2f ms   goal 5 ms    %s\n", noise, noise <= 5 ? "met" : "MISSED"
  printf "morva noise --optimum, same profiles  %8.2f ms   goal 50 ms   %s\n", optimum, optimum <= 50 ? "met" : "MISSED"
  printf "tolerance, 1000000 designs            %8.2f ms\n", without
  printf "  with the jitter                     %8.2f ms   %.2fx, goal 2x   %s\n", with, with / without, with <= 2 * without ? "met" : "MISSED"
}'
