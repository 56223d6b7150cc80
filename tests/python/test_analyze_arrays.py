"""morva.analyze over arrays: odd arrays neither crash nor read out of
place, results kept are never written again by later calls, the memory of
results let go is given back, the figures at the limits the array road
compares with (the margin warnings' 20 dB, the bandwidth's decades) are the
single calls' bit for bit, and an interpreter that ends while a thread is
in an analysis ends cleanly."""

import os
import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

from conftest import EXAMPLE, morva

NAMES = ("loop", "detector", "warnings", "error")


def changed(**values):
    design = dict(EXAMPLE)
    design.update(values)
    return design


def copied(result):
    """A result with every array copied, so that it can be compared later."""
    out = {}
    for name, value in result.items():
        if isinstance(value, dict):
            out[name] = {text: flags.copy() for text, flags in value.items()}
        else:
            out[name] = np.array(value, copy=True)
    return out


def assert_same(result, expected):
    for name, value in expected.items():
        if isinstance(value, dict):
            for text, flags in value.items():
                np.testing.assert_array_equal(result[name][text], flags, err_msg=text)
        else:
            np.testing.assert_array_equal(result[name], value, err_msg=name)


def assert_equals_single_calls(designs):
    """Every element of the arrays as the single call of its design gives it,
    bit for bit: figures (NaN where none), warnings, errors."""
    arrays = morva.analyze(**designs)
    shape = arrays["F3"].shape
    seen = set()
    for at in np.ndindex(*shape):
        one = {name: (np.broadcast_to(value, shape)[at].item()
                      if isinstance(value, np.ndarray) else value)
               for name, value in designs.items()}
        try:
            single = morva.analyze(**one)
        except morva.DesignError as failure:
            seen.add(failure.code)
            assert arrays["error"][at] == failure.code, (at, one)
            assert all(np.isnan(arrays[name][at]) for name in arrays if name not in NAMES)
            continue
        seen.add(tuple(single["warnings"]))
        assert arrays["error"][at] == 0, (at, one)
        for name, value in single.items():
            if name in NAMES:
                continue
            got = arrays[name][at]
            if value is None:
                assert np.isnan(got), (at, name, one)
            else:
                assert np.float32(value).tobytes() == got.tobytes(), (at, name, one, got, value)
        for text, flags in arrays["warnings"].items():
            assert flags[at] == (text in single["warnings"]), (at, text, one)
    return seen


def float_steps(x, count):
    """The 32-bit float nearest x and `count` floats on each side of it."""
    x = np.float32(x)
    steps = [x]
    up = down = x
    for _ in range(count):
        up = np.nextafter(up, np.float32(np.inf))
        down = np.nextafter(down, np.float32(-np.inf))
        steps += [up, down]
    return np.sort(np.array(steps, dtype=np.float64))


# --- arrays that must neither crash nor be read out of place -------------


def misaligned(values):
    """The values as a float64 array whose data start one byte past an
    aligned address."""
    buffer = bytearray(8 * len(values) + 1)
    array = np.ndarray(shape=(len(values),), dtype=np.float64, buffer=buffer, offset=1)
    array[:] = values
    assert not array.flags.aligned
    return array


def test_misaligned_arrays_are_read_as_their_values():
    r1 = np.array([15000.0, 22000.0, 0.0, 1e39])
    for designs in (changed(r1=misaligned(r1)),  # the rows of the analysis
                    changed(r1=misaligned(r1), ka=misaligned([10.0, 1.0, 10.0, 0.1]))):
        expected = dict(designs)
        expected.update({name: np.array(value) for name, value in designs.items()
                         if isinstance(value, np.ndarray)})
        assert_same(morva.analyze(**designs), copied(morva.analyze(**expected)))
        assert_equals_single_calls(designs)


# Counts of designs whose block of results would not fit in memory's
# addresses, from broadcast views that themselves take no memory: a
# MemoryError, before anything is allocated.
# (r1's shape, c1's shape)
TOO_MANY = [((2 ** 64 // 136 + 1,), ()), ((2 ** 64 // 34 + 1,), ()), ((2 ** 59,), ()),
            ((2 ** 30, 1), (1, 2 ** 30)), ((2 ** 40, 1, 1), (1, 2 ** 20, 1))]


@pytest.mark.parametrize("shapes", TOO_MANY, ids=repr)
def test_more_designs_than_memory_holds_raise_memory_error(shapes):
    # In a child, so that a fault shows as a failed test, not a lost run.
    r1_shape, c1_shape = shapes
    script = textwrap.dedent(f"""
        import numpy as np, morva
        design = {dict(EXAMPLE)!r}
        design["r1"] = np.broadcast_to(15000.0, {r1_shape!r})
        design["c1"] = np.broadcast_to(0.047e-6, {c1_shape!r})
        try:
            morva.analyze(**design)
        except MemoryError as error:
            print("MemoryError", error)
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.startswith("MemoryError"), done.stdout


# --- the limits the rows compare with ------------------------------------


def crossing(design, name, figure, target, around):
    """The value of argument `name` at which `figure` of the single call
    crosses `target`, from a grid of 40 values over `around` (a factor
    either side of the design's value), refined by bisection; None where
    the figure does not cross it there."""
    grid = np.geomspace(design[name] / around, design[name] * around, 40)

    def value(x):
        try:
            return morva.analyze(**dict(design, **{name: float(x)}))[figure]
        except morva.DesignError:
            return None

    values = [value(x) for x in grid]
    for i in range(len(grid) - 1):
        a, b = values[i], values[i + 1]
        if a is None or b is None or (a < target) == (b < target):
            continue
        low, high, rising = grid[i], grid[i + 1], b > a
        for _ in range(60):
            middle = (low + high) / 2
            if (value(middle) < target) == rising:
                low = middle
            else:
                high = middle
        return high
    return None


def scaled(loop, decade):
    """The worked example moved to a 3 dB bandwidth near 10^decade Hz, with
    the same damping and margins: every time constant times s, the gains
    over s."""
    s = 9709.66 / 10.0 ** decade
    return changed(loop=loop, c1=0.047e-6 * s, kv=5e6 / s, ko=1e5 / s, fr=5e5 / s)


# The bandwidth's decade chooses the sweep's frequencies: at each power of
# ten from 1 Hz to 1 GHz (beyond which no frequencies are kept), the floats
# of one part on both sides of the crossing and at it.
@pytest.mark.parametrize("loop", ["active", "passive"])
@pytest.mark.parametrize("decade", range(0, 10))
def test_bandwidths_at_each_decade_equal_the_single_calls(loop, decade):
    design = scaled(loop, decade)
    x = crossing(design, "kv", "F3", 10.0 ** decade, 3)
    assert x is not None
    designs = dict(design, kv=float_steps(x, 24))
    f3 = morva.analyze(**designs)["F3"]
    assert f3.min() < 10.0 ** decade <= f3.max()
    assert assert_equals_single_calls(designs) == {()}


# The gain-margin warnings at 20 dB: the floats of one part around the
# margin's crossing, for each part a margin moves with.
MARGINS = [("active", "GainMarginLO", "r1"), ("active", "GainMarginLO", "ko"),
           ("active", "GainMarginHI", "r2"), ("active", "GainMarginHI", "ka"),
           ("active", "GainMarginHI", "kd"), ("passive", "GainMarginHI", "r2"),
           ("passive", "GainMarginHI", "kv"), ("passive", "GainMarginHI", "ka")]


@pytest.mark.parametrize("loop, figure, name", MARGINS)
def test_margins_at_20_db_equal_the_single_calls(loop, figure, name):
    design = changed(loop=loop)
    x = crossing(design, name, figure, 20.0, 1000)
    assert x is not None
    designs = dict(design, **{name: float_steps(x, 30)})
    margins = morva.analyze(**designs)[figure]
    assert margins.min() < 20 <= margins.max()
    text = "Gain Margin LO < 20dB" if figure == "GainMarginLO" else "Gain Margin HI < 20dB"
    assert (text,) in assert_equals_single_calls(designs)


# Parts at the edges of the 32-bit floats: zeros of both signs, subnormals
# and their rounding, the largest float and the values just past it (error
# 6), negative values, and the same scaled by the part's worked value.
EDGES = [0.0, -0.0, 2.0 ** -149, 2.0 ** -150, 2.0 ** -151, 1.5 * 2.0 ** -149, 5e-324, 1e-40,
         1.17549435e-38, 1e-30, 1.0, 1e30, 3.4028234663852886e38, 3.4028235677973366e38,
         3.4028236e38, 1e39, 1e300, -1.0, -3.4028234663852886e38, -1e-45]


@pytest.mark.parametrize("loop", ["active", "passive"])
@pytest.mark.parametrize("detector", [1, 4, 6])
@pytest.mark.parametrize("name", ["r1", "c1", "r2", "kv", "kd"])
def test_parts_at_the_edges_of_the_floats_equal_the_single_calls(loop, detector, name):
    values = np.array(EDGES + [v * EXAMPLE[name] for v in EDGES])
    assert_equals_single_calls(changed(loop=loop, detector=detector, **{name: values}))


def test_edges_of_two_parts_at_once_equal_the_single_calls():
    edges = np.array(EDGES)
    for loop in ("active", "passive"):
        assert_equals_single_calls(changed(loop=loop, r1=edges[:, None] * 15000,
                                           c1=edges[None, :] * 0.047e-6))
        assert_equals_single_calls(changed(loop=loop, r2=edges[:, None] * 1000,
                                           kv=edges[None, :] * 5e6))


# Layouts and types an array may come in.
LAYOUTS = {
    "Fortran order": lambda a: np.asfortranarray(a),
    "transposed": lambda a: a.T.copy().T,
    "reversed and strided": lambda a: np.repeat(a, 2, axis=1)[::-1, ::-2][::-1],
    "float16": lambda a: a.astype(np.float16),
    "float32": lambda a: a.astype(np.float32),
    "int64": lambda a: a.astype(np.int64),
    "big-endian": lambda a: a.astype(">f8"),
    "object": lambda a: a.astype(object),
    "broadcast view": lambda a: np.broadcast_to(a[:1], a.shape),
}


@pytest.mark.parametrize("layout", LAYOUTS, ids=str)
def test_every_layout_and_type_reads_the_same_values(layout):
    rng = np.random.default_rng(5)
    r1 = np.round(15000 * 10 ** rng.uniform(-0.6, 0.6, (6, 5)))  # within float16
    given = LAYOUTS[layout](r1)
    # As numpy itself converts the values to float64.
    values = np.asarray(given, dtype=np.float64)
    for extra in ({}, {"kv": np.geomspace(1e5, 1e8, 5)}, {"ka": np.geomspace(0.1, 100, 5)}):
        expected = copied(morva.analyze(**changed(r1=values.copy(), **extra)))
        assert_same(morva.analyze(**changed(r1=given, **extra)), expected)


# --- results kept and let go ---------------------------------------------


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * 4096


MIB = 1 << 20
# The resident memory tells what the module keeps, except under the address
# sanitizer, whose allocator holds freed memory back for a while.
measured_memory = pytest.mark.skipif(
    not sys.platform.startswith("linux") or "libasan" in os.environ.get("LD_PRELOAD", ""),
    reason="no resident memory to measure, or the address sanitizer's allocator keeps it")


@measured_memory
def test_results_let_go_give_their_memory_back():
    # 2.1 million designs: a block of 285 MB, more than is kept for the next
    # call, given back with the last array of the results.
    r1 = np.linspace(10000.0, 20000.0, 2_100_000)
    before = resident_bytes()
    out = morva.analyze(**changed(r1=r1))
    kept = out["F3"][::1000]  # a view keeps the block too
    del out
    assert resident_bytes() > before + 200 * MIB
    del kept
    assert resident_bytes() < before + 100 * MIB


@measured_memory
def test_a_few_results_do_not_keep_a_large_block():
    # The block of a million designs let go is kept for the next call; ten
    # designs take a block of their own, so that the next million take the
    # kept one instead of a second.
    r1 = np.linspace(10000.0, 20000.0, 1_000_000)
    morva.analyze(**changed(r1=r1))
    before = resident_bytes()
    few = morva.analyze(**changed(r1=r1[:10]))
    many = morva.analyze(**changed(r1=r1 * 1.5))
    assert resident_bytes() < before + 60 * MIB
    assert few["F3"].shape == (10,) and many["F3"].shape == (1_000_000,)


def test_results_kept_are_never_written_again():
    # Every array of a result kept, views of them too, while later calls
    # (the same size and others, both roads) analyse other designs.
    r1 = np.linspace(10000.0, 20000.0, 3000)
    first = morva.analyze(**changed(r1=r1, c1=np.full(3000, 0.047e-6)))
    expected = copied(first)
    view = first["F3"][::7]
    view_expected = view.copy()
    for later in (changed(r1=r1 * 3, c1=0.0), changed(r1=r1[:100], ka=0.01),
                  changed(r1=np.tile(r1, 4), kv=1e39), changed(r1=r1[::-1], loop="passive")):
        morva.analyze(**later)
        kept = morva.analyze(**later)
        assert_same(first, expected)
        np.testing.assert_array_equal(view, view_expected)
        del kept
    del first
    np.testing.assert_array_equal(view, view_expected)
    assert_same(morva.analyze(**changed(r1=r1, c1=np.full(3000, 0.047e-6))), expected)


def test_results_kept_while_other_threads_analyse():
    designs = [changed(r1=np.linspace(10000.0, 20000.0, count) * (1 + k / 10),
                       **({"ka": np.full(count, 5.0 + k)} if k % 2 else {}))
               for k, count in enumerate([1, 700, 5000, 20000, 60000, 3, 9000, 40000])]
    expected = [copied(morva.analyze(**design, threads=1)) for design in designs]
    failures = []

    def analyse(start):
        kept = []
        try:
            for step in range(24):
                k = (start + step) % len(designs)
                kept.append((k, morva.analyze(**designs[k], threads=1 + step % 5)))
                if len(kept) > 4:
                    k, old = kept.pop(step % 4)
                    assert_same(old, expected[k])
            for k, old in kept:
                assert_same(old, expected[k])
        except AssertionError as failure:
            failures.append(failure)

    callers = [threading.Thread(target=analyse, args=(start,)) for start in range(6)]
    for caller in callers:
        caller.start()
    for caller in callers:
        caller.join()
    assert not failures, failures[0]


# --- the interpreter's end -------------------------------------------------

# A daemon thread analyses arrays without end while the main thread ends the
# interpreter: after `sleep` seconds, with the designs spread over `threads`
# (or, with `raw`, draws the designs of a tolerance spread).
ENDING = textwrap.dedent("""
    import sys, threading, time
    import numpy as np, morva
    design, count, threads, sleep = {design!r}, {count}, {threads}, {sleep}
    design["r1"] = np.linspace(10000.0, 20000.0, count)
    if {alone}:
        design["ka"] = np.full(count, 10.0)  # each design alone
    nominal = morva.analyze(**dict(design, r1=15000.0, ka=10.0))
    started = threading.Event()

    def analyse():
        while True:
            started.set()
            if {raw}:  # every drawn design of a spread, as arrays
                morva.tolerance(nominal, r_tol=1, c_tol=1, samples=count, raw=True)
            else:
                morva.analyze(**design, threads=threads)

    threading.Thread(target=analyse, daemon=True).start()
    started.wait()
    time.sleep(sleep)
    print("ending", flush=True)
""")


@pytest.mark.parametrize("count, threads, sleep, alone, raw", [
    (200_000, None, 0.0, False, False), (200_000, None, 0.05, False, False),
    (2_000_000, 2, 0.01, False, False), (20_000, 4, 0.02, True, False),
    (1000, 1, 0.0, False, False), (200_000, None, 0.3, False, True)])
def test_the_interpreter_ends_cleanly_while_a_thread_analyses(count, threads, sleep, alone, raw):
    script = ENDING.format(design=dict(EXAMPLE), count=count, threads=threads, sleep=sleep,
                           alone=alone, raw=raw)
    for _ in range(3):
        done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                              timeout=120)
        assert (done.returncode, done.stdout) == (0, "ending\n"), done.stderr[-2000:]


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="the address sanitizer's allocator may be locked in a child of fork")
def test_a_child_of_fork_ends_cleanly_while_the_parent_analyses():
    # The child is made while another thread of the parent is in an analysis
    # with the interpreter's lock let go; its own end waits for nothing of
    # the parent's.
    script = textwrap.dedent(f"""
        import os, sys, threading, time, warnings
        import numpy as np, morva
        warnings.simplefilter("ignore", DeprecationWarning)
        design = {dict(EXAMPLE)!r}
        design["r1"] = np.linspace(10000.0, 20000.0, 500_000)
        stop = threading.Event()

        def analyse():
            while not stop.is_set():
                morva.analyze(**design)

        thread = threading.Thread(target=analyse)
        thread.start()
        for k in range(10):
            time.sleep(0.002 * k)
            child = os.fork()
            if child == 0:
                morva.analyze(**design)
                sys.exit(0)  # through the interpreter's end, not os._exit
            os.waitpid(child, 0)
        stop.set()
        thread.join()
        print("ended", flush=True)
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=120)
    assert (done.returncode, done.stdout) == (0, "ended\n"), done.stderr[-2000:]
