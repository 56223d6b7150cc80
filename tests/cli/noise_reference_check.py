#!/usr/bin/python3
"""Checks `morva noise` against an independent integration.

Random loops (active and passive, of many bandwidths and dampings) and
random reference and VCO profiles are put through `morva noise --json`.
The same output noise is worked out here from the components alone: the
filter, the open loop and the closed loop as complex numbers, the profiles
interpolated straight in dB against log offset, and each contribution
integrated by QUADPACK (scipy.integrate.quad) over log offset. Every
contribution and the total must agree to 0.1 %.

Usage: noise_reference_check.py MORVA
"""
import json
import math
import os
import random
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from scipy import integrate
except ImportError:
    print("numpy and scipy are not installed: skipped")
    sys.exit(77)

MORVA = sys.argv[1]
DESIGNS = 24
TOLERANCE = 1e-3


def random_profile(rng, start, stop):
    """A profile from `start` to `stop` Hz with falling and flat pieces."""
    count = rng.randint(3, 14)
    offsets = sorted({math.exp(rng.uniform(math.log(start), math.log(stop)))
                      for _ in range(count - 2)} | {start, stop})
    level = rng.uniform(-140, -40)
    levels = [level]
    for a, b in zip(offsets, offsets[1:]):
        slope = rng.choice([0, -10, -20, -30, rng.uniform(-35, 5)])
        level += slope * math.log10(b / a)
        levels.append(level)
    return offsets, levels


def write_profile(path, profile):
    with open(path, "w") as f:
        f.write("# offset_Hz, dBc_per_Hz\n")
        for o, l in zip(*profile):
            f.write(f"{o!r}, {l!r}\n")


def level_at(profile, f):
    return np.interp(math.log10(f), np.log10(profile[0]), profile[1])


def loop_of(d):
    """The closed loop H(s) of the loop as built, from its components."""
    KO = 1.0 if d["loop"] == "passive" else d["ko"]
    T1 = (d["r1"] + d["r2"]) * d["c1"] if d["loop"] == "passive" else d["r1"] * d["c1"]
    T2 = d["r2"] * d["c1"]
    K = d["ka"] * d["kd"] * d["kv"] / d["n"]  # KV in rad/s/V

    def h(f):
        s = 2j * math.pi * f
        F = KO * (1 + s * T2) / (1 + s * KO * T1)
        G = K * F / s
        return G / (1 + G)
    return h


def expected(d, ref, vco, floor, lo, hi):
    h = loop_of(d)
    n2 = d["n"] ** 2
    shaped = {
        "reference": lambda f: 10 ** (level_at(ref, f) / 10) * n2 * abs(h(f)) ** 2,
        "vco": lambda f: 10 ** (level_at(vco, f) / 10) * abs(1 - h(f)) ** 2,
        "floor": lambda f: 10 ** (floor / 10) * n2 * abs(h(f)) ** 2,
    }
    breaks = sorted({math.log(x) for x in ref[0] + vco[0] if lo < x < hi})
    powers = {}
    for name, density in shaped.items():
        edges = [math.log(lo)] + breaks + [math.log(hi)]
        total = 0.0
        for a, b in zip(edges, edges[1:]):
            value, _ = integrate.quad(lambda u: density(math.exp(u)) * math.exp(u), a, b,
                                      epsrel=1e-10, epsabs=0, limit=400)
            total += value
        powers[name] = total
    return powers


def main():
    rng = random.Random(20270103)
    checked = 0
    worst = 0.0
    with tempfile.TemporaryDirectory() as work:
        for i in range(DESIGNS):
            d = {
                "loop": rng.choice(["active", "passive"]),
                "r1": 10 ** rng.uniform(3, 5.5),
                "c1": 10 ** rng.uniform(-9, -6),
                "kv": 10 ** rng.uniform(5, 7.5),
                "kd": rng.uniform(0.1, 1.5),
                "ka": 10 ** rng.uniform(0, 1.5),
                "ko": 10 ** rng.uniform(3, 6),
                "n": float(rng.randint(2, 2000)),
                "fr": 10 ** rng.uniform(4, 7),
            }
            d["r2"] = d["r1"] * 10 ** rng.uniform(-2, -0.3)
            # The values as the program stores them, 32 bits each.
            for k in d:
                if k != "loop":
                    d[k] = float(np.float32(d[k]))
            ref = random_profile(rng, 1.0, 1e7)
            vco = random_profile(rng, 1.0, 1e8)
            floor = rng.uniform(-170, -130)
            lo = 10 ** rng.uniform(0.5, 2.5)
            hi = min(0.5 * d["fr"], 10 ** rng.uniform(4, 6.8))
            if not hi > lo * 10:
                continue
            ref_file = os.path.join(work, f"ref{i}.txt")
            vco_file = os.path.join(work, f"vco{i}.txt")
            write_profile(ref_file, ref)
            write_profile(vco_file, vco)
            args = [MORVA, "noise", "--loop", d["loop"], "--detector", "1",
                    "--r1", repr(d["r1"]), "--c1", repr(d["c1"]), "--r2", repr(d["r2"]),
                    "--kv", repr(d["kv"] / (2 * math.pi)), "--kd", repr(d["kd"]),
                    "--ka", repr(d["ka"]), "--n", repr(d["n"]), "--fr", repr(d["fr"]),
                    "--ref-noise", ref_file, "--vco-noise", vco_file, "--floor", repr(floor),
                    "--from", repr(lo), "--to", repr(hi), "--json"]
            if d["loop"] == "active":
                args += ["--ko", repr(d["ko"])]
            # KV goes in as typed (Hz/V); the program stores it times 2*PI.
            d["kv"] = float(np.float32(np.float32(d["kv"] / (2 * math.pi)) * 2 * math.pi))
            run = subprocess.run(args, capture_output=True, text=True)
            if run.returncode == 3:
                continue  # a run-time failure of the analysis, as analyze gives it
            if run.returncode != 0:
                print(f"design {i}: status {run.returncode}: {run.stderr}")
                return 1
            got = json.loads(run.stdout)
            want = expected(d, ref, vco, floor, got["from_hz"], got["to_hz"])
            total = sum(want.values())
            got_total = got["phase_rms_rad"] ** 2 / 2
            errors = {"total": got_total / total - 1}
            for name, power in want.items():
                share = got["contributions"][name]["share_percent"] / 100
                # Shares of a few parts in 10^7 of the total are below the
                # resolution of a 32-bit share.
                if power > 1e-4 * total:
                    errors[name] = share * got_total / power - 1
            for name, error in errors.items():
                worst = max(worst, abs(error))
                if abs(error) > TOLERANCE:
                    print(f"design {i} ({d['loop']}): {name} differs by {error:.3e}: {d}")
                    return 1
            checked += 1
    if checked < DESIGNS // 2:
        print(f"only {checked} of {DESIGNS} designs could be checked")
        return 1
    print(f"{checked} designs agree; the largest difference is {worst:.2e}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
