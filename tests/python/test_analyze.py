"""morva.analyze gives the figures, names, warnings and messages of
`morva analyze --json`, for one design and for arrays of them."""

import json
import math
import os
import threading
import time

import numpy as np
import pytest

from conftest import EXAMPLE, OPTIONS, design_words, morva


def changed(**values):
    design = dict(EXAMPLE)
    design.update(values)
    return design


# Both loops, every detector, the warnings, the figures left out after a
# failed pull-in test, an unknown-detector-free table of run-time failures.
DESIGNS = (
    [changed(loop=loop, detector=d) for loop in ("active", "passive") for d in range(1, 7)]
    + [
        changed(ko=1000.0),  # gain margin LO below 20 dB
        changed(ka=0.1),  # gain margin HI below 20 dB
        changed(loop="passive", ka=0.1, detector=6),
        changed(r2=10.0, ka=0.01),  # fails the pull-in test: figures not computed
        changed(loop="passive", r1=1e6, c1=1e-6, r2=1.0, ka=0.001),
        changed(n=1.0, fr=1e9, detector=5),
        changed(r1=1e-3, c1=1e-12, r2=1e-3),
        changed(c1=0.0),  # division by zero
        changed(n=0.0),
        changed(r1=-15000.0),  # square root of a negative number
        changed(ko=-5.0),
        changed(kv=1e38),  # beyond 32 bits when stored
        changed(kd=-0.796),
        changed(r2=0.0),
        changed(loop="passive", r1=0.0, r2=0.0),
    ]
)


def as_words(design):
    return ["analyze", *design_words(design), "--json"]


@pytest.mark.parametrize("design", DESIGNS, ids=lambda d: " ".join(design_words(d)[1::2]))
def test_every_figure_is_the_commands(program, design):
    status, out, err = program.run(*as_words(design))
    if status == 0:
        assert morva.analyze(**design) == json.loads(out)
    else:
        assert status == 3, err
        with pytest.raises(morva.DesignError) as failure:
            morva.analyze(**design)
        assert str(failure.value) == err
        assert err.startswith(f"morva: error {failure.value.code}: ")
        assert err.endswith(failure.value.message)


def test_the_worked_example():
    d = morva.analyze(**EXAMPLE)
    expected = {"F3": 9709.66, "DF": 0.69980, "FL": 6633.33, "PhaseMargin": 65.146,
                "GainMarginHI": 29.362, "VcoNoise": -27.541}
    for name, value in expected.items():
        assert d[name] == pytest.approx(value, rel=1e-4), name
    assert d["warnings"] == []


# Arguments the command refuses, each with the line it refuses them with.
REFUSED = [
    dict(detector=0),
    dict(detector=7),
    dict(detector=2.5),
    dict(r1=math.nan),
    dict(kv=math.inf),
    dict(fr=-math.inf),
    dict(loop="Active"),
    dict(loop="sideways"),
    dict(r1=None),
    dict(fr=None, n=None),
]


@pytest.mark.parametrize("bad", REFUSED, ids=repr)
def test_refused_arguments_raise_the_commands_line(program, bad):
    design = changed(**bad)
    status, _, err = program.run(*as_words(design))
    assert status == 2
    assert err.startswith("morva analyze: ")
    with pytest.raises(ValueError) as refused:
        morva.analyze(**design)
    assert str(refused.value) == err
    # The same element of an array is refused with the same line.
    arrays = {name: np.array([EXAMPLE[name]] * 3) for name in ("r1", "c1")}
    mixed = changed(**arrays)
    mixed.update(bad)
    with pytest.raises(ValueError) as refused_in_array:
        morva.analyze(**mixed)
    assert str(refused_in_array.value) == err


def test_an_array_element_is_refused_by_its_own_values(program):
    detectors = np.array([1, 2, 9, 3])
    status, _, err = program.run(*as_words(changed(detector=9)))
    with pytest.raises(ValueError) as refused:
        morva.analyze(**changed(detector=detectors))
    assert str(refused.value) == err


def test_wrong_types_raise_type_errors():
    for bad in [dict(r1="15000"), dict(r1=object()), dict(loop=1), dict(r1=[["a"]]),
                dict(threads=1.5), dict(loop=np.array([1, 2]))]:
        with pytest.raises(TypeError):
            morva.analyze(**changed(**bad))
    with pytest.raises(ValueError):
        morva.analyze(**changed(threads=0))


def random_designs(count, seed):
    rng = np.random.default_rng(seed)

    def spread(nominal, decades):
        return nominal * 10.0 ** rng.uniform(-decades, decades, count)

    return dict(
        loop=np.where(rng.random(count) < 0.5, "active", "passive"),
        detector=rng.integers(1, 7, count),
        r1=spread(15000, 1.5), c1=spread(0.047e-6, 1.5), r2=spread(1000, 1.5),
        kv=spread(5e6, 1), kd=0.796, ka=spread(10, 2), ko=spread(1e5, 2), n=400.0,
        fr=spread(500000, 1))


def test_arrays_equal_the_single_calls_element_by_element():
    designs = random_designs(3000, 7)
    designs["c1"][::97] = 0.0  # some fail
    arrays = morva.analyze(**designs)
    figures = [name for name in arrays if name not in ("loop", "detector", "warnings", "error")]
    assert figures == list(morva.analyze(**EXAMPLE))[2:-1]
    assert arrays["error"].shape == (3000,)
    failures = passes = pull_in = 0
    for i in range(3000):
        one = {name: (v[i] if isinstance(v, np.ndarray) else v) for name, v in designs.items()}
        one["loop"] = str(one["loop"])
        one["detector"] = int(one["detector"])
        try:
            single = morva.analyze(**one)
        except morva.DesignError as failure:
            failures += 1
            assert arrays["error"][i] == failure.code
            assert all(np.isnan(arrays[name][i]) for name in figures)
            continue
        passes += 1
        assert arrays["error"][i] == 0
        assert arrays["loop"][i] == single["loop"]
        assert arrays["detector"][i] == single["detector"]
        for name in figures:
            if single[name] is None:
                assert np.isnan(arrays[name][i]), name
            else:
                assert arrays[name][i] == np.float32(single[name]), name
        for text, flags in arrays["warnings"].items():
            assert flags[i] == (text in single["warnings"])
        pull_in += "4*DF*WN*K < 2*WN^2" in single["warnings"]
    assert failures > 30 and passes > 2000 and pull_in > 0


def compare_with_single_calls(designs, count):
    arrays = morva.analyze(**designs)
    figures = [name for name in arrays if name not in ("loop", "detector", "warnings", "error")]
    kinds = set()
    for i in range(count):
        one = {name: (v[i] if isinstance(v, np.ndarray) else v) for name, v in designs.items()}
        try:
            single = morva.analyze(**one)
        except morva.DesignError as failure:
            kinds.add("error")
            assert arrays["error"][i] == failure.code, i
            assert all(np.isnan(arrays[name][i]) for name in figures)
            continue
        kinds.add(tuple(single["warnings"]))
        assert arrays["error"][i] == 0
        for name in figures:
            if single[name] is None:
                assert np.isnan(arrays[name][i]), (i, name)
            else:
                assert arrays[name][i] == np.float32(single[name]), (i, name)
        for text, flags in arrays["warnings"].items():
            assert flags[i] == (text in single["warnings"]), (i, text)
    return kinds


@pytest.mark.parametrize("loop, detector", [("active", 1), ("passive", 5), ("active", 6)])
def test_designs_that_differ_in_their_parts_alone_equal_the_single_calls(loop, detector):
    # These go through the rows of the tolerance spread: every figure, every
    # warning and every failure still as the single design's.
    rng = np.random.default_rng(detector)
    count = 4000

    def spread(nominal, decades):
        return nominal * 10.0 ** rng.uniform(-decades, decades, count)

    designs = changed(loop=loop, detector=detector, r1=spread(15000, 1.5),
                      c1=spread(0.047e-6, 1.5), r2=spread(1000, 1.5), kv=spread(5e6, 1),
                      kd=spread(0.796, 1))
    designs["c1"][::101] = 0.0
    designs["kv"][::131] = 1e39  # beyond 32 bits
    designs["kv"][5::157] = 1e13  # bandwidths of 1 GHz and more: no kept sweep frequencies
    kinds = compare_with_single_calls(designs, count)
    assert "error" in kinds and () in kinds and len(kinds) >= 3
    out = morva.analyze(**designs)
    assert np.any((out["F3"] >= 1e9) & (out["error"] == 0))


def test_arrays_broadcast_and_threads_agree():
    r1 = np.array([10000.0, 15000.0, 22000.0])[:, None]
    c1 = np.array([[22e-9, 47e-9]])
    out = morva.analyze(**changed(r1=r1, c1=c1, loop=["active", "passive"]))
    assert out["F3"].shape == (3, 2) and out["F3"].dtype == np.float32
    assert list(out["loop"][0]) == ["active", "passive"]
    for i in range(3):
        for j in range(2):
            one = morva.analyze(**changed(r1=float(r1[i, 0]), c1=float(c1[0, j]),
                                          loop=["active", "passive"][j]))
            assert out["FX"][i, j] == np.float32(one["FX"])
    # Three axes, one argument strided.
    r1 = np.array([1e4, 2e4])[:, None, None]
    c1 = np.array([1e-8, 2e-8, 3e-8])[:, None]
    r2 = np.arange(1.0, 9.0)[::2] * 300
    cube = morva.analyze(**changed(r1=r1, c1=c1, r2=r2))
    assert cube["F3"].shape == (2, 3, 4)
    for i, j, k in np.ndindex(2, 3, 4):
        one = morva.analyze(**changed(r1=float(r1[i, 0, 0]), c1=float(c1[j, 0]),
                                      r2=float(r2[k])))
        assert cube["F3"][i, j, k] == np.float32(one["F3"])
    designs = random_designs(20000, 3)
    one_thread = morva.analyze(**designs, threads=1)
    every_core = morva.analyze(**designs)
    for name, values in one_thread.items():
        if isinstance(values, np.ndarray):
            np.testing.assert_array_equal(values, every_core[name])
    with pytest.raises(ValueError):
        morva.analyze(**changed(r1=np.ones(3), c1=np.ones(4)))


def assert_same_results(a, b):
    for name, values in a.items():
        if isinstance(values, np.ndarray):
            np.testing.assert_array_equal(values, b[name], err_msg=name)
    for text, flags in a["warnings"].items():
        np.testing.assert_array_equal(flags, b["warnings"][text], err_msg=text)


def test_threads_serve_callers_at_once_and_children_of_fork():
    # The threads an analysis shares are kept between calls: two Python
    # threads analysing at the same time, and a child process made by fork
    # after the parent's threads ran, still get every design's figures.
    designs = random_designs(30000, 11)
    expected = morva.analyze(**designs, threads=1)
    results = {}

    def analyse(key):
        results[key] = morva.analyze(**designs, threads=6)

    callers = [threading.Thread(target=analyse, args=(key,)) for key in range(3)]
    for caller in callers:
        caller.start()
    for caller in callers:
        caller.join()
    for key in range(3):
        assert_same_results(expected, results[key])
    if not hasattr(os, "fork"):
        return
    child = os.fork()
    if child == 0:
        try:
            assert_same_results(expected, morva.analyze(**designs))
            os._exit(0)
        except BaseException:
            os._exit(1)
    deadline = time.monotonic() + 60
    while True:
        done, status = os.waitpid(child, os.WNOHANG)
        if done:
            break
        if time.monotonic() > deadline:
            os.kill(child, 9)
            os.waitpid(child, 0)
            pytest.fail("the child's analysis did not end")
        time.sleep(0.05)
    assert os.waitstatus_to_exitcode(status) == 0


def test_odd_arrays_do_not_crash():
    empty = morva.analyze(**changed(r1=np.array([])))
    assert empty["F3"].shape == (0,)
    scalar_array = morva.analyze(**changed(r1=np.array(15000.0)))
    assert scalar_array["F3"] == morva.analyze(**EXAMPLE)["F3"]  # a 0-d array is one number
    strided = np.arange(40000.0)[::4] + 1000
    out = morva.analyze(**changed(r1=strided, c1=np.float32(0.047e-6)))
    assert out["F3"][5] == np.float32(morva.analyze(**changed(r1=float(strided[5])))["F3"])
    ints = morva.analyze(**changed(r1=np.array([15000], dtype=np.int64), detector=np.int8(1)))
    assert ints["F3"][0] == np.float32(morva.analyze(**EXAMPLE)["F3"])


def test_version_and_error_class(program):
    _, out, _ = program.run("--version")
    assert out.split()[1] == morva.__version__
    assert issubclass(morva.DesignError, Exception)
    with pytest.raises(morva.DesignError) as failure:
        morva.analyze(**changed(c1=0.0))
    assert failure.value.code == 11


def test_help_names_every_figure_with_its_unit():
    text = morva.analyze.__doc__
    for name in morva.analyze(**EXAMPLE):
        if name not in ("loop", "detector", "warnings"):
            assert f"\n    {name} " in text, name
    assert "Hz/V" in text and "ohms" in text and "farads" in text


ODD_VALUES = [None, True, 0, -0.0, 5e-324, 1e308, -1e308, 10 ** 400, 1 + 2j, "1", b"1", [],
              [[]], [1, [2]], {}, object(), np.array([], dtype=object), np.array([None, 1.0]),
              np.array(["active", 3], dtype=object), np.zeros((2, 0, 3)), np.float16(3),
              np.array([np.inf, -np.inf, np.nan]), np.arange(6.0).reshape(2, 3)[:, ::2],
              np.ma.masked_array([1.0, 2.0], mask=[0, 1])]


def test_odd_inputs_raise_python_errors_or_give_results():
    """Every argument of every function, given each odd value in turn, gives
    a result or raises an ordinary Python exception; the interpreter lives
    on."""
    design = morva.analyze(**EXAMPLE)
    calls = [
        lambda **k: morva.analyze(**dict(EXAMPLE, **k)),
        lambda **k: morva.synthesize(**dict(loop="active", detector=1, bw=1e4, df=0.707,
                                            kv=5e6, kd=0.796, ka=10, ko=1e5, n=400, fr=5e5,
                                            **k)),
        lambda **k: morva.tolerance(k.pop("design", design), r_tol=1, c_tol=1, samples=50, **k),
        lambda **k: morva.bode(k.pop("design", design), **k),
        lambda **k: morva.step(k.pop("design", design), **k),
        lambda **k: morva.acquire(k.pop("design", design), **dict({"offset": 30000.0}, **k)),
        lambda **k: morva.jitter(k.pop("profile", [[10, -80], [1e6, -150]]), carrier=1e6, **k),
        lambda **k: morva.noise(k.pop("design", design), **dict({"vco_noise": [[10, -40],
                                                                               [1e6, -150]]}, **k)),
    ]
    names = [["loop", "detector", "r1", "c1", "kv", "ko", "threads"],
             ["loop", "bw", "df", "r2", "series", "adjust_gains"],
             ["design", "seed", "samples", "threads", "raw", "kv_tol"],
             ["design", "f", "decade"],
             ["design", "t"],
             ["design", "offset", "phase", "vmin", "limits"],
             ["profile", "from_hz", "to_hz"],
             ["design", "vco_noise", "ref_noise", "floor", "optimum"]]
    outcomes = set()
    for call, arguments in zip(calls, names):
        for name in arguments:
            for value in ODD_VALUES:
                try:
                    call(**{name: value})
                    outcomes.add("result")
                except (ValueError, TypeError, OverflowError, morva.DesignError) as error:
                    outcomes.add(type(error).__name__)
    assert {"result", "ValueError", "TypeError"} <= outcomes


def test_results_kept_are_not_written_by_later_calls():
    r1 = np.linspace(10000, 20000, 5000)
    first = morva.analyze(**changed(r1=r1))
    kept_f3 = first["F3"]  # one array keeps the results' memory
    expected = kept_f3.copy()
    del first
    second = morva.analyze(**changed(r1=r1 * 2))
    np.testing.assert_array_equal(kept_f3, expected)
    assert not np.array_equal(second["F3"], expected)
    del kept_f3, second
    third = morva.analyze(**changed(r1=r1))
    np.testing.assert_array_equal(third["F3"], expected)
