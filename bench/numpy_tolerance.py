"""The tolerance spread as a numpy user would script it, timed against
`morva tolerance` in the same run.

The numpy Monte-Carlo draws R1, C1, R2, KV and KD uniformly within their
tolerances, computes the loop parameters and the figures of every design
from the analysis formulas in 64-bit floats, drops the designs that fail the
pull-in test, and takes the minimum, the 1st percentile, the median, the
99th percentile and the maximum of each figure (percentiles between the
sorted values, as MORVA takes them).

Reads the loop as `morva analyze --json` prints it on standard input. First
checks the formulas: the figures numpy computes for that design agree with
MORVA's to a relative 1e-5, and the medians of numpy's spread with those of
`morva tolerance` to 1e-3 (two different random streams). Then prints
MORVA's spread in its benchmark program on 1, 2, 4 and 8 threads and on
every core for each SCALING count: the median time, the speed-up over one
thread and the cost of a design per thread. Then, in each repetition and
for each SAMPLES count one after the other, times MORVA's spread in its
benchmark program (on every core, warm as numpy is), `morva tolerance` as a
fresh process, the numpy function in this warm interpreter and numpy in a
fresh interpreter (its import included), and prints the medians and their
ratios.

Usage: numpy_tolerance.py MORVA BENCHMARK REPETITIONS SAMPLES,... SCALING,... < design.json
       numpy_tolerance.py --fresh SAMPLES < design.json   (one spread, for the timing)
"""

import json
import math
import os
import subprocess
import sys
import time

import numpy as np

# The tolerances of the timed runs, in percent.
R_TOL, C_TOL, KV_TOL, KD_TOL = 1.0, 5.0, 2.0, 2.0
FIGURES = ["F3", "DF", "FN", "FX", "PhaseMargin", "GainMarginLO", "GainMarginHI",
           "FL", "FP", "FT", "RefSuppression"]
DETECTOR_GAIN = {1: 1.0, 2: math.pi / 2, 3: math.pi, 4: math.pi / 2, 5: math.pi, 6: 2 * math.pi}


def figures(d, R1, C1, R2, KV, KD):
    """The figures of the designs whose parts are given as arrays (KV in
    rad/s/V), and the mask of those that pass the pull-in test."""
    passive = d["loop"] == "passive"
    KA, N, FR = d["KA"], d["N"], d["FR"]
    KO = 1.0 if passive else d["KO"]
    T1 = (R1 + R2) * C1 if passive else R1 * C1
    T2 = R2 * C1
    K = KA * KD * KV / N
    WN = np.sqrt(K / T1)
    FN = WN / (2 * math.pi)
    if passive:
        DF = 0.5 * np.sqrt(1 / (K * T1)) * (K * T2 + 1)
    else:
        DF = 0.5 * T2 * WN
    DW = 2 * DF ** 2 + 1
    F3 = WN * np.sqrt(DW + np.sqrt(DW ** 2 + 1)) / (2 * math.pi)
    FX = FN * np.sqrt(2 * DF ** 2 + np.sqrt(4 * DF ** 4 + 1))
    WX = 2 * math.pi * FX
    passes = 4 * DF * WN * K >= 2 * WN ** 2

    WR = 2 * math.pi * FR
    filter_gain = KO * np.sqrt((WR * T2) ** 2 + 1) / np.sqrt((KO * T1 * WR) ** 2 + 1)
    out = {
        "F3": F3, "DF": DF, "FN": FN, "FX": FX,
        "RefSuppression": 20 * np.log10(K * filter_gain / WR),
        "GainMarginHI": 20 * np.log10(K * T2),
    }
    if passive:
        out["PhaseMargin"] = np.degrees(np.arctan(WX * T2) - np.arctan(WX * T1)) + 90
        out["GainMarginLO"] = np.zeros_like(F3)
    else:
        out["PhaseMargin"] = np.degrees(np.arctan(WX * T2))
        out["GainMarginLO"] = 20 * np.log10(KO * T1)

    KL = DETECTOR_GAIN.get(int(d["detector"]), 0.0)
    if KL:
        drive = np.where(passes, 4 * DF * WN * K - 2 * WN ** 2, 0.0)
        out["FL"] = KL * 2 * DF * WN / (2 * math.pi)
        out["FP"] = KL * np.sqrt(drive) / (2 * math.pi)
        if int(d["detector"]) in (5, 6):
            # The tracking exponent: 0 inside the band around DF = 1.
            over = DF > 1.00001
            under = DF < 0.9999
            with np.errstate(divide="ignore", invalid="ignore"):
                X = np.where(over, DF / np.sqrt(np.abs(DF ** 2 - 1)),
                             DF / np.sqrt(np.abs(1 - DF ** 2)))
                KDF = np.where(over | under, X * np.arctan(1 / X), 0.0)
            out["FT"] = KL * WN * np.exp(KDF) / (2 * math.pi)
        else:
            out["FT"] = KL * 1.8 * WN * (DF + 1) / (2 * math.pi)
    return out, passes


def spread(d, samples, rng):
    """The spread of every figure over `samples` drawn designs."""
    u = rng.random((5, samples))

    def drawn(nominal, tol, draws):
        return nominal * (1 + tol / 100 * (2 * draws - 1))

    kv = d["KV"] * 2 * math.pi
    values, passes = figures(d, drawn(d["R1"], R_TOL, u[0]), drawn(d["C1"], C_TOL, u[1]),
                             drawn(d["R2"], R_TOL, u[2]), drawn(kv, KV_TOL, u[3]),
                             drawn(d["KD"], KD_TOL, u[4]))
    result = {}
    for name, v in values.items():
        v = v[passes]
        low, p1, median, p99, high = np.percentile(v, [0, 1, 50, 99, 100])
        result[name] = (low, p1, median, p99, high)
    return result


def check_formulas(d):
    """The figures of the design itself agree with MORVA's."""
    one = np.ones(1)
    values, passes = figures(d, d["R1"] * one, d["C1"] * one, d["R2"] * one,
                             d["KV"] * 2 * math.pi * one, d["KD"] * one)
    if not passes[0]:
        sys.exit("numpy tolerance: the design fails the pull-in test")
    worst = 0.0
    for name in FIGURES:
        if name not in values:
            continue
        ours, theirs = float(values[name][0]), float(d[name])
        error = abs(ours - theirs) / max(abs(theirs), 1e-30) if theirs else abs(ours)
        if error > 1e-5:
            sys.exit(f"numpy tolerance: {name} is {ours}, MORVA gives {theirs}")
        worst = max(worst, error)
    print(f"numpy's figures of the design agree with MORVA's: largest relative "
          f"difference {worst:.1e} (at most 1e-5)")


def check_spread(d, command, samples):
    """numpy's medians agree with those `morva tolerance` prints."""
    printed = subprocess.run(command + ["--samples", str(samples), "--json"], check=True,
                             capture_output=True, text=True).stdout
    theirs = json.loads(printed)["figures"]
    ours = spread(d, samples, np.random.default_rng(2))
    for name, (_, _, median, _, _) in ours.items():
        other = theirs[name]["median"]
        if abs(median - other) > 1e-3 * max(abs(other), 1e-30):
            sys.exit(f"numpy tolerance: the median of {name} is {median}, MORVA gives {other}")
    print(f"numpy's medians over {samples} designs agree with MORVA's to 1e-3")


def benchmark_ms(program, samples, threads, repetitions):
    """The median time of one spread in MORVA's benchmark on `threads`
    threads (0: every core), in ms, the figures' memory faulted in before."""
    several = [f"--benchmark_repetitions={repetitions}",
               "--benchmark_report_aggregates_only=true"] if repetitions > 1 else []
    result = subprocess.run(
        [program, f"--benchmark_filter=^BM_ToleranceSpread/samples:{samples}/threads:{threads}/",
         "--benchmark_min_time=0.1", "--benchmark_format=json"] + several,
        check=True, capture_output=True, text=True).stdout
    runs = json.loads(result)["benchmarks"]
    run = next(r for r in runs if repetitions == 1 or r.get("aggregate_name") == "median")
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
    return run["real_time"] * scale


def design_options(d):
    options = ["--loop", d["loop"], "--detector", str(d["detector"])]
    for name in ["R1", "C1", "R2", "KV", "KD", "KA", "KO", "N", "FR"]:
        options += ["--" + name.lower(), repr(d[name])]
    return options + ["--r-tol", str(R_TOL), "--c-tol", str(C_TOL),
                      "--kv-tol", str(KV_TOL), "--kd-tol", str(KD_TOL)]


def scaling_table(bench, sizes, repetitions):
    """MORVA's spread on 1, 2, 4 and 8 threads and on every core: the time,
    the speed-up over one thread and the cost of a design per thread (the
    time times the threads over the designs)."""
    cores = os.cpu_count() or 1
    counts = [t for t in (1, 2, 4, 8) if t < cores] + [0]
    print(f"MORVA's spread in its benchmark program, medians of {repetitions} runs; "
          f"'all' is the default, every core ({cores})")
    print(f"{'samples':>9} {'threads':>7} {'ms':>9} {'speed-up':>9} {'ns/sample/thread':>17}")
    for n in sizes:
        one = None
        for t in counts:
            ms = benchmark_ms(bench, n, t, repetitions)
            threads = cores if t == 0 else t
            one = ms if t == 1 else one
            print(f"{n:>9} {'all' if t == 0 else t:>7} {ms:>9.2f} {one / ms:>9.2f} "
                  f"{ms * 1e6 * threads / n:>17.1f}")


def main():
    if sys.argv[1] == "--fresh":
        # A fresh interpreter's spread, numpy's import included.
        spread(json.load(sys.stdin), int(sys.argv[2]), np.random.default_rng(1))
        return
    morva, bench, repetitions = sys.argv[1], sys.argv[2], int(sys.argv[3])
    sizes = [int(n) for n in sys.argv[4].split(",")]
    scaling = [int(n) for n in sys.argv[5].split(",")]
    d = json.load(sys.stdin)
    command = [morva, "tolerance"] + design_options(d)
    check_formulas(d)
    check_spread(d, command, max(sizes))
    scaling_table(bench, scaling, repetitions)
    rng = np.random.default_rng(1)
    for n in sizes:
        spread(d, n, rng)  # warms the interpreter and numpy
    warm = {n: [] for n in sizes}
    process = {n: [] for n in sizes}
    theirs = {n: [] for n in sizes}
    their_process = {n: [] for n in sizes}
    for _ in range(repetitions):
        for n in sizes:
            warm[n].append(benchmark_ms(bench, n, 0, 1) / 1e3)
            start = time.perf_counter()
            subprocess.run(command + ["--samples", str(n)], check=True,
                           stdout=subprocess.DEVNULL)
            process[n].append(time.perf_counter() - start)
            start = time.perf_counter()
            spread(d, n, rng)
            theirs[n].append(time.perf_counter() - start)
            start = time.perf_counter()
            subprocess.run([sys.executable, os.path.abspath(__file__), "--fresh", str(n)],
                           input=json.dumps(d), text=True, check=True)
            their_process[n].append(time.perf_counter() - start)

    def median(times):
        return sorted(times)[len(times) // 2]

    print()
    print(f"medians of {repetitions} interleaved runs, in ms: MORVA on every core warm in its "
          f"benchmark program and as a fresh process, numpy warm and as a fresh process")
    print(f"{'samples':>9} {'MORVA':>9} {'process':>9} {'numpy':>9} {'np process':>10} "
          f"{'numpy/MORVA':>12} {'np/process':>11}")
    for n in sizes:
        a, p, b, q = median(warm[n]), median(process[n]), median(theirs[n]), median(their_process[n])
        print(f"{n:>9} {a * 1e3:>9.2f} {p * 1e3:>9.2f} {b * 1e3:>9.2f} {q * 1e3:>10.2f} "
              f"{b / a:>12.2f} {q / p:>11.2f}")


if __name__ == "__main__":
    main()
