#!/usr/bin/env bash
# Times the Python module: morva.analyze over 1 000 000 designs as numpy
# arrays against numpy computing the same figures (checked first), one call
# of a single design, and `import morva`. Installs Debian's python3-numpy
# when it is missing and builds the Release tree as scripts/run does; the
# module is taken from that tree.
# Usage: bench/module_vs_numpy.sh [REPETITIONS]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
REPETITIONS=${1:-7}
source "$ROOT/bench/numpy_common.sh"

PYTHONPATH="$ROOT/build/python" "$PYTHON" "$ROOT/bench/numpy_module.py" "$REPETITIONS" 1000000
