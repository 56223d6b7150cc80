"""morva.bode and morva.step give the curves of `morva plot ... -o FILE.csv`,
and the Bode curves of the active loop are those of its transfer
functions."""

import csv
import math

import numpy as np
import pytest

from conftest import EXAMPLE, design_words, morva

BODE_COLUMNS = ["frequency_hz", "filter_db", "closed_loop_db", "error_db", "phase_margin_deg",
                "open_loop_db"]
STEP_COLUMNS = ["time_s", "time_constants", "frequency_step_deg", "phase_step_deg"]


def changed(**values):
    design = dict(EXAMPLE)
    design.update(values)
    return design


DESIGNS = [
    changed(),
    changed(loop="passive", detector=5),
    changed(ko=1000.0, detector=6),
    changed(r1=1000.0, c1=1e-9, r2=200.0),
    changed(r2=10.0, ka=0.01),  # fails the pull-in test after the sweep
    changed(loop="passive", r1=2.2e6, c1=1e-6, r2=3300.0),
]


def read_csv(path):
    with open(path) as f:
        rows = [line for line in f if not line.startswith("#")]
    return list(csv.DictReader(rows))


def plotted(program, tmp_path, kind, design, *more):
    target = tmp_path / f"{kind}.csv"
    status, _, err = program.run("plot", kind, *design_words(design), *more, "-o", str(target),
                                 cwd=tmp_path)
    assert status == 0, err
    return read_csv(target), err


@pytest.mark.parametrize("design", DESIGNS, ids=lambda d: " ".join(design_words(d)[1::2]))
def test_bode_arrays_are_the_plots_table(program, tmp_path, design):
    rows, err = plotted(program, tmp_path, "bode", design)
    curves = morva.bode(morva.analyze(**design))
    assert len(rows) == 481
    for column in BODE_COLUMNS:
        table = np.array([row[column] for row in rows], dtype=np.float32)
        np.testing.assert_array_equal(curves[column], table, err_msg=column)
    for name, flags in curves["markers"].items():
        marked = np.array([name in row["markers"].split() for row in rows])
        np.testing.assert_array_equal(flags, marked, err_msg=name)
    # The plot names the drawing's warnings on its standard error.
    named = [line.removeprefix("morva plot: warning: ") for line in err.splitlines()]
    assert curves["warnings"] == named
    # The same design given by analyze's arguments draws the same curves.
    again = morva.bode(design)
    for column in BODE_COLUMNS:
        np.testing.assert_array_equal(again[column], curves[column])


def test_bode_at_given_frequencies_and_decades(program, tmp_path):
    design = changed(loop="passive")
    rows, _ = plotted(program, tmp_path, "bode", design, "--decade", "2")
    curves = morva.bode(design, decade=2)
    for column in BODE_COLUMNS:
        table = np.array([row[column] for row in rows], dtype=np.float32)
        np.testing.assert_array_equal(curves[column], table, err_msg=column)
    # At the sweep's own frequencies, the sweep's values; any shape.
    f = curves["frequency_hz"].astype(np.float64).reshape(13, 37)
    at = morva.bode(design, f)
    assert at["filter_db"].shape == (13, 37)
    for column in BODE_COLUMNS:
        np.testing.assert_array_equal(at[column].ravel(), curves[column], err_msg=column)
    for bad in [0.0, -5.0, math.nan]:
        with pytest.raises(morva.DesignError):
            morva.bode(design, np.array([10.0, bad]))
    status, _, err = program.run("plot", "bode", *design_words(design), "--decade", "12",
                                 "-o", str(tmp_path / "never.csv"))
    assert status == 2
    with pytest.raises(ValueError) as refused:
        morva.bode(design, decade=12)
    assert str(refused.value) == err
    assert not (tmp_path / "never.csv").exists()


def test_bode_of_a_failing_design_raises():
    with pytest.raises(morva.DesignError) as failure:
        morva.bode(changed(c1=0.0))
    assert failure.value.code == 11
    with pytest.raises(ValueError):
        morva.bode(changed(detector=8))
    with pytest.raises(TypeError):
        morva.bode("active")


@pytest.mark.parametrize("design", [changed(), changed(ko=1e7, r1=33000.0),
                                    changed(r1=4700.0, c1=1e-7, r2=4700.0)],
                         ids=["example", "high KO", "heavy damping"])
def test_active_loop_curves_are_its_transfer_functions(design):
    signal = pytest.importorskip(
        "scipy.signal", reason="scipy is not installed (Debian's python3-scipy): the Bode "
                               "curves are not compared with scipy.signal.freqs")
    d = morva.analyze(**design)
    curves = morva.bode(d)
    w = 2 * np.pi * curves["frequency_hz"].astype(np.float64)
    T1, T2, K, KO = d["T1"], d["T2"], d["K"], d["KO"]
    # The filter with the op-amp's finite gain; the closed loop and the error
    # response in their high-gain form, with the phase of the ideal
    # integrator (1 + s*T2)/(s*T1).
    systems = {
        "filter_db": ([KO * T2, KO], [KO * T1, 1]),
        "open_loop_db": ([K * KO * T2, K * KO], [KO * T1, 1, 0]),
        "closed_loop_db": ([K * T2 / T1, K / T1], [1, K * T2 / T1, K / T1]),
        "error_db": ([1, 0, 0], [1, K * T2 / T1, K / T1]),
    }
    for column, (b, a) in systems.items():
        _, h = signal.freqs(b, a, worN=w)
        np.testing.assert_allclose(curves[column], 20 * np.log10(np.abs(h)), rtol=1e-5,
                                   atol=2e-4, err_msg=column)
    _, h = signal.freqs([T2, 1], [T1, 0], worN=w)
    np.testing.assert_allclose(curves["filter_phase_deg"], np.degrees(np.angle(h)), atol=2e-4)
    np.testing.assert_allclose(curves["phase_margin_deg"], 90 + np.degrees(np.angle(h)),
                               atol=2e-4)


@pytest.mark.parametrize("design", DESIGNS[:4] + [changed(r1=1e6, c1=1e-6, r2=1e5)],
                         ids=lambda d: " ".join(design_words(d)[1::2]))
def test_step_arrays_are_the_plots_table(program, tmp_path, design):
    rows, _ = plotted(program, tmp_path, "step", design)
    curves = morva.step(morva.analyze(**design))
    for column in STEP_COLUMNS:
        table = np.array([row[column] for row in rows], dtype=np.float32)
        np.testing.assert_array_equal(curves[column], table, err_msg=column)
    # At given times, the responses of the same time constants.
    t = curves["time_s"].astype(np.float64)[::40]
    at = morva.step(design, t)
    np.testing.assert_allclose(at["time_constants"], curves["time_constants"][::40], rtol=1e-6,
                               atol=1e-6)
    np.testing.assert_allclose(at["frequency_step_deg"], curves["frequency_step_deg"][::40],
                               rtol=1e-4, atol=1e-4)
