#!/usr/bin/env bash
# Times one Bode sweep of the worked example (the active loop with the test
# gains, R1 = 15000 ohms, C1 = 0.047 uF, R2 = 1000 ohms, the window of
# D = 4) in MORVA's sweep benchmark and in a numpy script that computes the
# same five curves for the same 481 frequencies, one after the other in one
# run, and prints both times and their ratio. Installs Debian's
# python3-numpy when it is missing (only this script needs it) and builds the
# Release tree as scripts/run does.
# Usage: bench/sweep_vs_numpy.sh [REPETITIONS]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
REPETITIONS=${1:-20}
source "$ROOT/bench/numpy_common.sh"

"$ROOT/build/bench_engine_bench" --benchmark_filter='^BM_BodeSweep$' \
  --benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$work/ours.json" 2>/dev/null
"$PYTHON" "$ROOT/bench/numpy_sweep.py" "$REPETITIONS" 4 <"$work/design.json" >"$work/numpy.json"

"$PYTHON" - "$work/ours.json" "$work/numpy.json" <<'PY'
import json
import sys

ours = json.load(open(sys.argv[1]))
median = next(b for b in ours["benchmarks"] if b.get("aggregate_name") == "median")
scale = {"ns": 1, "us": 1e3, "ms": 1e6}[median["time_unit"]]
ours_ns = median["real_time"] * scale
numpy_ns = json.load(open(sys.argv[2]))["median_ns"]
print(f"MORVA sweep (BM_BodeSweep, rows and markers included): {ours_ns / 1000:8.2f} us")
print(f"numpy sweep (the five curves):                         {numpy_ns / 1000:8.2f} us")
print(f"ratio numpy / MORVA:                                   {numpy_ns / ours_ns:8.2f}")
PY
