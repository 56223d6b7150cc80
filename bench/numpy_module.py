"""The Python module against numpy computing the same formulas, and the
module's own costs: a single call and the import.

Over 1 000 000 designs around the worked example (R1, C1 and R2 each spread
over +/-20 %), morva.analyze with numpy arrays is timed against a numpy
function that computes the same figures from the analysis formulas in
64-bit floats, both warm in this interpreter; numpy's figures are first
checked against the module's to a relative 1e-5. Then the time of one
analyze call of a single design, and of `import morva` in a fresh
interpreter (python3 -X importtime, and the wall time over an empty run).

Usage: numpy_module.py REPETITIONS DESIGNS   (the module on PYTHONPATH)
"""

import math
import os
import statistics
import subprocess
import sys
import time
import timeit

import numpy as np

import morva

DESIGN = dict(loop="active", detector=1, r1=15000.0, c1=0.047e-6, r2=1000.0, kv=5e6,
              kd=0.796, ka=10.0, ko=1e5, n=400.0, fr=500000.0)
CHECKED = ["T1", "T2", "K", "WN", "FN", "DF", "F1", "F2", "F3", "FX", "NoiseBandwidth",
           "VcoNoise", "FL", "TL", "FT", "FP", "TP", "RefSuppression", "NoiseNBWFR",
           "PhaseMargin", "GainMarginLO", "GainMarginHI"]


def numpy_figures(R1, C1, R2, kv_hz, KD, KA, KO, N, FR):
    """Every figure of the active loop with an analog sinewave detector, as
    the analysis computes it, for designs given as arrays."""
    KV = kv_hz * 2 * math.pi
    T1 = R1 * C1
    T2 = R2 * C1
    K = KA * KD * KV / N
    F1 = 1 / (KO * T1 * 2 * math.pi)
    F2 = 1 / (T2 * 2 * math.pi)
    WN = np.sqrt(K / T1)
    FN = WN / (2 * math.pi)
    KF = K * T2 / T1
    DF = 0.5 * T2 * WN
    NBW = 0.25 * (1 / T2 / KF + 1) * KF
    DW = 2 * DF ** 2 + 1
    W3 = WN * np.sqrt(DW + np.sqrt(DW ** 2 + 1))
    F3 = W3 / (2 * math.pi)
    FX = FN * np.sqrt(2 * DF ** 2 + np.sqrt(4 * DF ** 4 + 1))
    WX = 2 * math.pi * FX
    w = 0.1 * W3
    vco = 20 * np.log10(w ** 2 / np.sqrt((w * K * T2 / T1) ** 2 + (K / T1 - w ** 2) ** 2))
    passes = 4 * DF * WN * K >= 2 * WN ** 2
    WR = 2 * math.pi * FR
    F = KO * np.sqrt((WR * T2) ** 2 + 1) / np.sqrt((KO * T1 * WR) ** 2 + 1)
    ref = 20 * np.log10(K * F / WR)
    noise = 20 * np.log10(np.sqrt((N * FX / FR) ** 2 + 1))
    pm = np.degrees(np.arctan(WX * T2))
    lo = 20 * np.log10(KO * T1)
    hi = 20 * np.log10(K * T2)
    WL = 2 * DF * WN
    TL = 1 / WN
    WP = np.sqrt(np.where(passes, 4 * DF * WN * K - 2 * WN ** 2, 0.0))
    TP = WP ** 2 / (2 * DF * WN ** 3)
    WT = 1.8 * WN * (DF + 1)
    return {"T1": T1, "T2": T2, "K": K, "WN": WN, "FN": FN, "DF": DF, "F1": F1, "F2": F2,
            "F3": F3, "FX": FX, "NoiseBandwidth": NBW, "VcoNoise": vco,
            "FL": WL / (2 * math.pi), "TL": TL, "FT": WT / (2 * math.pi),
            "FP": WP / (2 * math.pi), "TP": TP, "RefSuppression": ref, "NoiseNBWFR": noise,
            "PhaseMargin": pm, "GainMarginLO": lo, "GainMarginHI": hi, "passes": passes}


def designs(count):
    rng = np.random.default_rng(31)
    spread = lambda nominal: nominal * rng.uniform(0.8, 1.2, count)
    return dict(DESIGN, r1=spread(DESIGN["r1"]), c1=spread(DESIGN["c1"]),
                r2=spread(DESIGN["r2"]))


def run_numpy(d):
    return numpy_figures(d["r1"], d["c1"], d["r2"], d["kv"], d["kd"], d["ka"], d["ko"], d["n"],
                         d["fr"])


def check(d):
    ours = morva.analyze(**d)
    theirs = run_numpy(d)
    passed = theirs["passes"] & (ours["error"] == 0)
    worst = 0.0
    for name in CHECKED:
        a = ours[name][passed].astype(np.float64)
        b = np.broadcast_to(theirs[name], passed.shape)[passed]
        error = float(np.max(np.abs(a - b) / np.maximum(np.abs(b), 1e-30)))
        if error > 1e-5:
            sys.exit(f"numpy module: {name} differs by {error:.2e}")
        worst = max(worst, error)
    print(f"numpy's figures agree with the module's over {passed.sum()} designs: "
          f"largest relative difference {worst:.1e} (at most 1e-5)")


def import_times(repetitions):
    """`import morva` in fresh interpreters: importtime's own figure and the
    wall time over an empty run, medians in ms."""
    reported, wall = [], []
    for _ in range(repetitions):
        result = subprocess.run([sys.executable, "-X", "importtime", "-c", "import morva"],
                                capture_output=True, text=True, check=True)
        for line in result.stderr.splitlines():
            fields = [f.strip() for f in line.split("|")]
            if len(fields) == 3 and fields[2] == "morva":
                reported.append(int(fields[1]) / 1e3)
        times = []
        for code in ["pass", "import morva"]:
            start = time.perf_counter()
            subprocess.run([sys.executable, "-c", code], check=True)
            times.append(time.perf_counter() - start)
        wall.append((times[1] - times[0]) * 1e3)
    return statistics.median(reported), statistics.median(wall)


def main():
    repetitions, count = int(sys.argv[1]), int(sys.argv[2])
    d = designs(count)
    check(d)
    ours, theirs = [], []
    for _ in range(repetitions):
        start = time.perf_counter()
        morva.analyze(**d)
        ours.append(time.perf_counter() - start)
        start = time.perf_counter()
        run_numpy(d)
        theirs.append(time.perf_counter() - start)
    a, b = statistics.median(ours), statistics.median(theirs)
    print(f"{count} designs as arrays, medians of {repetitions} interleaved runs on "
          f"{os.cpu_count()} cores: morva.analyze {a * 1e3:.1f} ms, numpy {b * 1e3:.1f} ms, "
          f"numpy/morva {b / a:.1f}x (goal at least 5x); {a / count * 1e9:.1f} ns a design; "
          f"the machine's load average {os.getloadavg()[0]:.1f}")
    one_core = []
    for _ in range(max(repetitions // 2, 1)):
        start = time.perf_counter()
        morva.analyze(**d, threads=1)
        one_core.append(time.perf_counter() - start)
    c = statistics.median(one_core)
    print(f"on one core: morva.analyze {c * 1e3:.1f} ms, {c / count * 1e9:.0f} ns a design; "
          f"the machine's load average {os.getloadavg()[0]:.1f}")
    single = dict(DESIGN)
    calls = 200000
    per_call = min(timeit.repeat(lambda: morva.analyze(**single), number=calls, repeat=5)) / calls
    print(f"one design: morva.analyze {per_call * 1e6:.2f} us a call (goal under 3 us)")
    reported, wall = import_times(max(repetitions, 5))
    print(f"import morva: {reported:.2f} ms by -X importtime, {wall:.1f} ms of wall time over "
          f"an empty interpreter (goal under 20 ms)")


if __name__ == "__main__":
    main()
