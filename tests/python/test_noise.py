"""morva.jitter and morva.noise give what `morva jitter --json` and `morva
noise --json` print, the output's points as arrays, and profiles given as
arrays are the files' profiles."""

import json
import os

import numpy as np
import pytest

from conftest import EXAMPLE, design_words, morva, word

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
REFERENCE = os.path.join(DATA, "example-reference-noise.txt")
VCO = os.path.join(DATA, "example-vco-noise.txt")


def points(path):
    rows = []
    with open(path) as f:
        for line in f:
            line = line.split("#")[0].replace(",", " ").split()
            if line:
                rows.append([float(x) for x in line])
    return np.array(rows)


def same_as_printed(ours, printed):
    """The module's dict is the printed JSON, its points columns of it."""
    for key, value in printed.items():
        if key in ("output",) and isinstance(value, list):
            for column, values in ours[key].items():
                expected = np.array([np.nan if p[column] is None else p[column] for p in value],
                                    dtype=np.float32)
                np.testing.assert_array_equal(values, expected, err_msg=column)
        elif isinstance(value, dict) and isinstance(ours[key], dict):
            same_as_printed(ours[key], value)
        else:
            assert ours[key] == value, key


@pytest.mark.parametrize("band", [{}, {"from_hz": 1000, "to_hz": 1e6}, {"to_hz": 1e9}],
                         ids=repr)
def test_jitter_is_the_command_for_a_file_and_for_its_points(program, band):
    words = ["jitter", "--profile", VCO, "--carrier", "200000000"]
    for name, option in (("from_hz", "--from"), ("to_hz", "--to")):
        if name in band:
            words += [option, word(band[name])]
    status, out, err = program.run(*words, "--json")
    assert status == 0, err
    printed = json.loads(out)
    assert morva.jitter(VCO, carrier=200e6, **band) == printed
    given = points(VCO)
    for profile in (given, given.T, (list(given[:, 0]), list(given[:, 1]))):
        ours = morva.jitter(profile, carrier=200e6, **band)
        assert {k: v for k, v in ours.items() if k != "profile"} == \
               {k: v for k, v in printed.items() if k != "profile"}


def test_jitter_refuses_as_the_command(program, tmp_path):
    bad = tmp_path / "one.txt"
    bad.write_text("1000, -100\n")
    for words, call in [
        (["--profile", str(bad), "--carrier", "1000000"], lambda: morva.jitter(bad, carrier=1e6)),
        (["--profile", VCO], lambda: morva.jitter(VCO)),
        (["--profile", VCO, "--carrier", "nan"], lambda: morva.jitter(VCO, carrier=float("nan"))),
    ]:
        status, _, err = program.run("jitter", *words, "--json")
        assert status == 2
        with pytest.raises(ValueError) as refused:
            call()
        assert str(refused.value) == err
    with pytest.raises(TypeError):
        morva.jitter(np.ones((3, 3)), carrier=1e6)


NOISES = [
    dict(ref_noise=REFERENCE, vco_noise=VCO),
    dict(vco_noise=VCO, floor=-150.0, from_hz=100.0, to_hz=100000.0),
    dict(ref_noise=REFERENCE),
]


@pytest.mark.parametrize("options", NOISES, ids=lambda o: " ".join(sorted(o)))
def test_noise_is_the_command(program, options):
    words = ["noise", *design_words(EXAMPLE)]
    for name, option in (("ref_noise", "--ref-noise"), ("vco_noise", "--vco-noise")):
        if name in options:
            words += [option, options[name]]
    for name, option in (("floor", "--floor"), ("from_hz", "--from"), ("to_hz", "--to")):
        if name in options:
            words += [option, word(options[name])]
    status, out, err = program.run(*words, "--json")
    assert status == 0, err
    printed = json.loads(out)
    ours = morva.noise(morva.analyze(**EXAMPLE), **options)
    assert ours["output"]["total_dbc_per_hz"].dtype == np.float32
    same_as_printed(ours, printed)
    # The profiles as arrays give the same output.
    given = {name: points(path) for name, path in options.items() if name.endswith("_noise")}
    again = morva.noise(EXAMPLE, **dict(options, **given))
    np.testing.assert_array_equal(again["output"]["total_dbc_per_hz"],
                                  ours["output"]["total_dbc_per_hz"])
    assert again["jitter_s"] == ours["jitter_s"]


def test_noise_optimum_is_the_command(program):
    wanted = dict(loop="active", detector=1, bw=10000.0, df=0.707, kv=5e6, kd=0.796, ka=10.0,
                  ko=1e5, n=400.0, fr=500000.0)
    words = ["noise", "--loop", "active"]
    for name in ["detector", "bw", "df", "kv", "kd", "ka", "ko", "n", "fr"]:
        words += ["--" + name, word(wanted[name])]
    status, out, err = program.run(*words, "--ref-noise", REFERENCE, "--vco-noise", VCO,
                                   "--optimum", "--json")
    assert status == 0, err
    ours = morva.noise(wanted, ref_noise=REFERENCE, vco_noise=VCO, optimum=True)
    same_as_printed(ours, json.loads(out))
    assert ours["optimum_jitter_s"] <= ours["jitter_s"]


def test_noise_refuses_and_fails_as_the_command(program):
    status, _, err = program.run("noise", *design_words(dict(EXAMPLE, detector=9)),
                                 "--vco-noise", VCO, "--json")
    assert status == 2
    with pytest.raises(ValueError) as refused:
        morva.noise(dict(EXAMPLE, detector=9), vco_noise=VCO)
    assert str(refused.value) == err
    status, _, err = program.run("noise", *design_words(dict(EXAMPLE, c1=0.0)),
                                 "--vco-noise", VCO, "--json")
    if status == 3:
        with pytest.raises(morva.DesignError) as failure:
            morva.noise(dict(EXAMPLE, c1=0.0), vco_noise=VCO)
        assert str(failure.value) == err
    with pytest.raises(TypeError):
        morva.noise(EXAMPLE, vco_noise=VCO, optimum="yes")


def test_tolerance_with_noise_sources_is_the_command(program):
    options = dict(r_tol=2, c_tol=5, samples=3000, seed=5)
    words = ["tolerance", *design_words(EXAMPLE)]
    for name, value in options.items():
        words += ["--" + name.replace("_", "-"), word(value)]
    status, out, err = program.run(*words, "--ref-noise", REFERENCE, "--vco-noise", VCO,
                                   "--to", "100000", "--json")
    assert status == 0, err
    printed = json.loads(out)
    ours = morva.tolerance(EXAMPLE, **options, ref_noise=REFERENCE, vco_noise=points(VCO),
                           to_hz=1e5)
    assert ours == printed
    assert ours["figures"]["jitter_s"]["median"] > 0
