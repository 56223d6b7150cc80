"""The Bode sweep as a numpy user would script it: the five curves (loop
filter, open loop, closed loop and error response in dB, and the filter
phase) at the 481 frequencies of one window, in 64-bit floats.

Reads the loop's figures as `morva analyze --json` prints them on standard
input, and prints one JSON object: the median time of one sweep in
nanoseconds over the repetitions, and the number of calls timed in each.
"""

import json
import math
import sys
import timeit

import numpy as np


def main():
    design = json.load(sys.stdin)
    repetitions = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    decade_exponent = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    T1, T2, K, KO = design["T1"], design["T2"], design["K"], design["KO"]
    passive = design["loop"] == "passive"

    # The sample frequencies are kept from one sweep to the next, as the
    # program keeps its own.
    hz = 10.0 ** (decade_exponent - 3 + np.arange(481) / 120.0)
    w = 2 * math.pi * hz
    k_over_t1 = K / T1
    damping = K * T2 / T1
    ko_t1 = KO * T1

    def sweep():
        w2 = w * w
        lead = np.sqrt(1 + (w * T2) ** 2)
        filter_ = KO * lead / np.sqrt(1 + (w * ko_t1) ** 2)
        open_loop = K * filter_ / w
        den = np.sqrt((w * damping) ** 2 + (k_over_t1 - w2) ** 2)
        closed_loop = k_over_t1 * lead / den
        error = w2 / den
        if passive:
            phi = np.degrees(np.arctan(w * T2) - np.arctan(w * T1))
        else:
            phi = np.degrees(np.arctan(w * T2)) - 90
        return (20 * np.log10(filter_), 20 * np.log10(open_loop),
                20 * np.log10(closed_loop), 20 * np.log10(error), phi)

    # The open loop crosses 0 dB near FX: a check that these are the curves.
    curves = sweep()
    crossing = hz[np.argmin(np.abs(curves[1]))]
    if not 0.9 * design["FX"] < crossing < 1.1 * design["FX"]:
        sys.exit(f"numpy sweep: the open loop crosses 0 dB at {crossing} Hz, not near FX")

    timer = timeit.Timer(sweep)
    calls, _ = timer.autorange()
    times = sorted(t / calls for t in timer.repeat(repetitions, calls))
    print(json.dumps({"median_ns": times[len(times) // 2] * 1e9, "calls": calls}))


main()
