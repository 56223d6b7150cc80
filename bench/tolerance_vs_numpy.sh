#!/usr/bin/env bash
# Times the tolerance spread of the worked example (the active loop with the
# test gains, R1 = 15000 ohms, C1 = 0.047 uF, R2 = 1000 ohms; R +/-1 %,
# C +/-5 %, KV and KD +/-2 %) at 10 000 and 1 000 000 designs: MORVA's
# spread warm in its benchmark program (on every core) and `morva tolerance`
# as a fresh process, against a numpy Monte-Carlo of the same figures warm
# in its interpreter, in interleaved runs, and prints the times, the ratios
# and MORVA's cost per sample. numpy's figures are first checked against
# MORVA's. Installs Debian's python3-numpy when it is missing and builds the
# Release tree as scripts/run does.
# Usage: bench/tolerance_vs_numpy.sh [REPETITIONS]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
REPETITIONS=${1:-7}
source "$ROOT/bench/numpy_common.sh"

"$PYTHON" "$ROOT/bench/numpy_tolerance.py" "$ROOT/build/morva" "$ROOT/build/bench_engine_bench" \
  "$REPETITIONS" 10000 1000000 <"$work/design.json"
