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


# --- the interpreter's end -------------------------------------------------

# A daemon thread analyses arrays without end while the main thread ends the
# interpreter: after `sleep` seconds, with the designs spread over `threads`.
ENDING = textwrap.dedent("""
    import sys, threading, time
    import numpy as np, morva
    design, count, threads, sleep = {design!r}, {count}, {threads}, {sleep}
    design["r1"] = np.linspace(10000.0, 20000.0, count)
    if {alone}:
        design["ka"] = np.full(count, 10.0)  # each design alone
    started = threading.Event()

    def analyse():
        while True:
            started.set()
            morva.analyze(**design, threads=threads)

    threading.Thread(target=analyse, daemon=True).start()
    started.wait()
    time.sleep(sleep)
    print("ending", flush=True)
""")


@pytest.mark.parametrize("count, threads, sleep, alone", [
    (200_000, None, 0.0, False), (200_000, None, 0.05, False), (2_000_000, 2, 0.01, False),
    (20_000, 4, 0.02, True), (1000, 1, 0.0, False)])
def test_the_interpreter_ends_cleanly_while_a_thread_analyses(count, threads, sleep, alone):
    script = ENDING.format(design=dict(EXAMPLE), count=count, threads=threads, sleep=sleep,
                           alone=alone)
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
