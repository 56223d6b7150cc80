"""What the tests of the Python module share: the program they compare the
module with (MORVA_EXE, set by the build's test), the worked example, and
the words of a design on the program's command line."""

import os
import subprocess

import pytest

import morva

# The worked example: the test gains with R1 = 15000 ohms, C1 = 0.047 uF,
# R2 = 1000 ohms.
EXAMPLE = dict(loop="active", detector=1, r1=15000.0, c1=0.047e-6, r2=1000.0, kv=5e6,
               kd=0.796, ka=10.0, ko=1e5, n=400.0, fr=500000.0)
# The order of the options of `morva analyze`.
OPTIONS = ["detector", "r1", "c1", "r2", "kv", "kd", "ka", "ko", "n", "fr"]


def word(value):
    """A number as the module hands it to the program: a whole number's
    digits, any other number's shortest text ("nan", "inf")."""
    if isinstance(value, bool):
        return str(int(value))
    if isinstance(value, int):
        return str(value)
    value = float(value)
    if value == value and abs(value) < 2 ** 53 and value == int(value) and \
            str(value) != "-0.0":
        return str(int(value))
    return repr(value)


def design_words(design):
    words = ["--loop", design.get("loop", "active")]
    for name in OPTIONS:
        if design.get(name) is not None:
            words += ["--" + name, word(design[name])]
    return words


class Program:
    def __init__(self, path):
        self.path = path

    def run(self, *words, cwd=None):
        """(status, standard output, the standard error's line)"""
        done = subprocess.run([self.path, *words], capture_output=True, text=True, cwd=cwd)
        return done.returncode, done.stdout, done.stderr.rstrip("\n")


@pytest.fixture(scope="session")
def program():
    path = os.environ.get("MORVA_EXE")
    if not path:
        pytest.skip("MORVA_EXE names no program to compare the module with")
    return Program(path)


@pytest.fixture
def example():
    return dict(EXAMPLE)


__all__ = ["morva", "EXAMPLE", "OPTIONS", "word", "design_words"]
