#!/usr/bin/env bash
# Times the tolerance spread of the worked example (the active loop with the
# test gains, R1 = 15000 ohms, C1 = 0.047 uF, R2 = 1000 ohms; R +/-1 %,
# C +/-5 %, KV and KD +/-2 %). First MORVA's spread in its benchmark
# program at 10 000, 100 000, 1 000 000 and 10 000 000 designs on 1, 2, 4
# and 8 threads and on every core: the time, the speed-up and the cost of a
# design per thread. Then at 10 000 and 1 000 000 designs MORVA warm in its
# benchmark program (on every core) and `morva tolerance` as a fresh
# process against a numpy Monte-Carlo of the same figures, warm in its
# interpreter and as a fresh one, in interleaved runs: the times and the
# ratios. numpy's figures are first checked against MORVA's. Installs
# Debian's python3-numpy when it is missing and builds the Release tree as
# scripts/run does.
# Usage: bench/tolerance_vs_numpy.sh [REPETITIONS]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
REPETITIONS=${1:-7}
source "$ROOT/bench/numpy_common.sh"

"$PYTHON" "$ROOT/bench/numpy_tolerance.py" "$ROOT/build/morva" "$ROOT/build/bench_engine_bench" \
  "$REPETITIONS" 10000,1000000 10000,100000,1000000,10000000 <"$work/design.json"
