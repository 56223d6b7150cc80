"""morva.synthesize and morva.tolerance give what `morva synthesize --json`
and `morva tolerance --json` print, and the raw samples of a spread are the
designs its table is taken over."""

import json

import numpy as np
import pytest

from conftest import EXAMPLE, design_words, morva, word

WANTED = dict(loop="active", detector=1, bw=10000.0, df=0.707, kv=5e6, kd=0.796, ka=10.0,
              ko=1e5, n=400.0, fr=500000.0)


def synthesis_words(call):
    words = ["synthesize", "--loop", call.get("loop", "active")]
    for name in ["detector", "bw", "df", "kv", "kd", "ka", "ko", "n", "fr", "r2"]:
        if call.get(name) is not None:
            words += ["--" + name, word(call[name])]
    if call.get("adjust_gains"):
        words.append("--adjust-gains")
    if call.get("series"):
        words += ["--series", call["series"]]
    if call.get("c_series"):
        words += ["--c-series", call["c_series"]]
    return words + ["--json"]


def wanted(**values):
    call = dict(WANTED)
    call.update(values)
    return call


SYNTHESES = [
    wanted(),
    wanted(loop="passive", detector=5),
    wanted(ko=1000.0),  # warning 2
    wanted(ka=0.1, adjust_gains=True),  # warnings 3, answered with F10
    wanted(series="E24"),
    wanted(loop="passive", series="E96", c_series="E6", r2=2200.0),
    wanted(n=0.0),  # division by zero
    wanted(series="E7"),  # refused
    wanted(df=None),  # refused
]


@pytest.mark.parametrize("call", SYNTHESES, ids=lambda c: " ".join(synthesis_words(c)[1:-1]))
def test_synthesize_is_the_command(program, call):
    status, out, err = program.run(*synthesis_words(call))
    if status == 0:
        assert morva.synthesize(**call) == json.loads(out)
    elif status == 2:
        with pytest.raises(ValueError) as refused:
            morva.synthesize(**call)
        assert str(refused.value) == err
    else:
        with pytest.raises(morva.DesignError) as failure:
            morva.synthesize(**call)
        assert str(failure.value) == err and failure.value.code == 11


def tolerance_words(design, **options):
    words = ["tolerance", *design_words(design)]
    for name, value in options.items():
        words += ["--" + name.replace("_", "-"), word(value)]
    return words + ["--json"]


def test_tolerance_is_the_command_and_raw_samples_make_its_table(program):
    options = dict(r_tol=5, c_tol=10, kv_tol=2, kd_tol=1, samples=20000, seed=7)
    status, out, err = program.run(*tolerance_words(EXAMPLE, **options))
    assert status == 0, err
    printed = json.loads(out)
    spread = morva.tolerance(morva.analyze(**EXAMPLE), **options, raw=True)
    raw = spread.pop("raw")
    assert spread == printed
    # The table is the order statistics of the raw designs that passed.
    assert raw["passed"].sum() == printed["analysed"]
    assert raw["R1"].shape == (20000,) and raw["R1"].dtype == np.float32
    assert np.all(np.abs(raw["R1"] / 15000 - 1) <= 0.05 + 1e-6)
    for name, row in printed["figures"].items():
        values = np.sort(raw[name][raw["passed"]].astype(np.float64))
        n = len(values)

        def percentile(p):
            rank = p * (n - 1)
            below = int(np.floor(rank))
            above = min(below + 1, n - 1)
            return np.float32(values[below] + (rank - below) * (values[above] - values[below]))

        assert np.float32(row["min"]) == np.float32(values[0]), name
        assert np.float32(row["max"]) == np.float32(values[-1]), name
        assert np.float32(row["median"]) == percentile(0.5), name
        assert np.float32(row["p1"]) == percentile(0.01), name
        assert np.float32(row["p99"]) == percentile(0.99), name


def test_raw_samples_count_the_failures(program):
    design = dict(EXAMPLE, r2=60.0, ka=0.05)  # near the pull-in limit
    options = dict(r_tol=20, c_tol=20, samples=5000, seed=3)
    status, out, _ = program.run(*tolerance_words(design, **options))
    printed = json.loads(out)
    spread = morva.tolerance(design, **options, raw=True, threads=3)
    raw = spread.pop("raw")
    assert spread == printed
    assert printed["pull_in_failures"] > 0
    failed_pull_in = (~raw["passed"]) & (raw["error"] == 0)
    assert failed_pull_in.sum() == printed["pull_in_failures"]
    assert np.isnan(raw["PhaseMargin"][failed_pull_in]).all()


@pytest.mark.parametrize("options", [dict(r_tol=100, c_tol=1), dict(c_tol=1),
                                     dict(r_tol=1, c_tol=1, samples=0),
                                     dict(r_tol=1, c_tol=1, samples=2.5),
                                     dict(r_tol=1, c_tol=1, seed=-1),
                                     dict(r_tol=1, c_tol=1, threads=5000)], ids=repr)
def test_tolerance_refuses_as_the_command(program, options):
    status, _, err = program.run(*tolerance_words(EXAMPLE, **options))
    assert status == 2
    with pytest.raises(ValueError) as refused:
        morva.tolerance(EXAMPLE, **options)
    assert str(refused.value) == err


def test_tolerance_of_a_failing_design_raises(program):
    with pytest.raises(morva.DesignError) as failure:
        morva.tolerance(dict(EXAMPLE, n=0.0), r_tol=1, c_tol=1)
    assert failure.value.code == 11


@pytest.mark.parametrize("options", [dict(offset=33000.0), dict(offset=5000.0, phase=90.0),
                                     dict(offset=20000.0, vmin=-1.0, vmax=1.0, limits=True)],
                         ids=repr)
def test_acquire_is_the_command_with_its_series(program, tmp_path, options):
    design = dict(EXAMPLE, loop="passive")
    words = ["acquire", *design_words(design)]
    for name in ("offset", "phase", "duration", "vmin", "vmax"):
        if name in options:
            words += ["--" + name, word(options[name])]
    if options.get("limits"):
        words.append("--limits")
    table = tmp_path / "series.csv"
    status, out, err = program.run(*words, "--json", "-o", str(table))
    assert status == 0, err
    ours = morva.acquire(design, **options)
    series = ours.pop("series")
    assert ours == json.loads(out)
    with open(table) as f:
        lines = [line.strip() for line in f if not line.startswith("#")]
    names = lines[0].split(",")
    rows = np.array([[float(x) for x in line.split(",")] for line in lines[1:]], dtype=np.float32)
    assert list(series) == names
    for c, name in enumerate(names):
        np.testing.assert_array_equal(series[name], rows[:, c], err_msg=name)


def test_acquire_refuses_as_the_command(program):
    status, _, err = program.run("acquire", *design_words(EXAMPLE), "--offset", "nan", "--json")
    assert status == 2
    with pytest.raises(ValueError) as refused:
        morva.acquire(EXAMPLE, offset=float("nan"))
    assert str(refused.value) == err
    with pytest.raises(TypeError):
        morva.acquire(EXAMPLE, limits=1)
