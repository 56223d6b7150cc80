/*
 * Supplies the help texts of the Python module, one function returning each text as a C string;
 * AddCommands, for one, passes SynthesizeDoc and ToleranceDoc to pybind11 when it registers its
 * functions. The texts are fixed literals except that of analyze, which is put together at run
 * time because it includes a table of figures. FigureList builds that table from the design
 * catalogue and takes the unit names from UnitOf, so a new figure appears there by itself.
 * Everything else, such as defaults, key names and ranges, is written by hand and must be changed
 * along with the code it describes.
 */
#include "python/docstrings.h"

#include <string>

#include "design/figures.h"

namespace morva::python {

namespace {

// The unit of a value as the results hold it: its base unit, KV in Hz/V.
const char* UnitOf(UnitKind kind) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a unit kind added without a name here.
  switch (kind) {
    case UnitKind::None:
      // FigureList prints "(no unit)" in place of this empty text, so that the column is not left
      // blank.
      return "";
    case UnitKind::Frequency:
      return "Hz";
    case UnitKind::Time:
      return "s";
    case UnitKind::Resistance:
      return "ohms";
    case UnitKind::Capacitance:
      return "F";
    case UnitKind::Ratio:
      return "ratio";
    case UnitKind::VcoGain:
      return "Hz/V";
    case UnitKind::DetectorGain:
      return "V/rad";
    case UnitKind::Decibels:
      return "dB";
    case UnitKind::Degrees:
      return "degrees";
    case UnitKind::PerSecond:
      return "1/s";
    case UnitKind::RadiansPerSecond:
      return "rad/s";
  }
  // Reached only by a value outside the enumerators listed above; without it the function could
  // end with no return value.
  return "";
}

// Builds one line per figure in catalogue order: four spaces and the name, the unit from column
// 22, and from column 32 a note for figures that are not computed every time.
std::string FigureList() {
  std::string text;
  for (const FigureInfo& f : FigureCatalogue()) {
    std::string line = "    " + std::string(f.name);
    // Pads to the unit column, but resize also cuts. With the indent of 4, a name of 17 characters
    // still leaves one space before the unit, one of 18 touches it and a longer one loses its end.
    // "F3" makes 6 characters and gets 16 spaces.
    line.resize(22, ' ');
    line += f.unit == UnitKind::None ? "(no unit)" : UnitOf(f.unit);
    if (f.computed != WhenComputed::Always) {
      // The unit column is 10 wide. The longest entry, "(no unit)", takes 9 and leaves one space
      // before the note, so a longer unit name needs a wider column here.
      line.resize(32, ' ');
      line += "None after a failed pull-in test";
    }
    // The last line ends in a newline too, so the "\n" that opens the next part of AnalyzeDoc
    // shows as an empty line.
    text += line + "\n";
  }
  return text;
}

}  // namespace

const char* ModuleDoc() {
  // Adjacent literals are joined with nothing between them, so each piece carries its own line
  // end. The function names repeat what the Add functions of bindings.h register and need a new
  // entry when one is added there.
  return "MORVA's design engine: the loop filter of a second-order phase-locked loop.\n\n"
         "The figures are those of the batch commands (`morva analyze --json` and the\n"
         "others), computed by the same code: every design quantity is a 32-bit float.\n"
         "A single design gives Python floats, each the number the command's JSON holds;\n"
         "numpy arrays give float32 arrays of the same values.\n\n"
         "Functions: analyze, synthesize, tolerance, bode, step, jitter, noise,\n"
         "acquire. Bad arguments raise ValueError with the batch command's line; a\n"
         "run-time failure of the engine raises DesignError with its number in .code.";
}

const char* AnalyzeDoc() {
  // Static because the text is made at run time and the caller gets a bare pointer into it. It is
  // built once, on the first call, and not at program start, so it does not depend on the order in
  // which the globals of other files are set up.
  static const std::string doc =
      "analyze(*, loop='active', detector=1, r1, c1, r2, kv, kd, ka, ko=1, n, fr,\n"
      "        threads=None) -> dict\n\n"
      "Analyse a loop from its components, as `morva analyze` (old design entry):\n"
      "every figure of the results screen.\n\n"
      "Arguments (any number may be a numpy array or a list; arrays are broadcast\n"
      "together, and loop may be an array of words too):\n"
      "    loop      'active' (Type II, op-amp integrator) or 'passive' (Type I, lag-lead)\n"
      "    detector  1 analog sinewave, 2 analog triangular, 3 analog sawtooth, 4 EX-OR,\n"
      "              5 JK flip-flop P/F, 6 tri-state P/F\n"
      "    r1, r2    filter resistors, ohms\n"
      "    c1        filter capacitor, farads\n"
      "    kv        VCO tuning sensitivity, Hz/V\n"
      "    kd        phase-detector sensitivity, V/rad\n"
      "    ka        gain after the detector (ratio)\n"
      "    ko        op-amp open-loop gain (ratio; the passive loop has none)\n"
      "    n         frequency division (ratio)\n"
      "    fr        reference frequency, Hz\n"
      "    threads   how many cores analyse arrays (None: all of them)\n\n"
      "Returns a dict with the names of `morva analyze --json`: 'loop', 'detector',\n"
      "each figure below in its unit (None where the program did not compute it) and\n"
      "'warnings', the texts of the design warnings the program showed:\n\n" +
      FigureList() +
      "\nWith arrays every figure is a float32 array of the broadcast shape (NaN where\n"
      "not computed), 'warnings' a dict of bool arrays under each warning's text, and\n"
      "'error' an int32 array: a design that fails is not raised but has its error's\n"
      "number there (0 for none) and NaN figures. The designs are analysed on every\n"
      "core.\n\n"
      "Raises ValueError with the command's line for refused arguments (a number that\n"
      "is not finite, a detector outside 1..6, a missing component), DesignError for\n"
      "a single design's run-time failure.\n\n"
      "Example:\n"
      "    >>> d = morva.analyze(loop='active', detector=1, r1=15000, c1=0.047e-6,\n"
      "    ...                   r2=1000, kv=5e6, kd=0.796, ka=10, ko=1e5, n=400,\n"
      "    ...                   fr=500000)\n"
      "    >>> d['F3'], d['PhaseMargin']\n"
      "    (9709.66, 65.14586)\n";
  // The pointer stays good until the program exits, since the string is const and is not destroyed
  // before then.
  return doc.c_str();
}

const char* SynthesizeDoc() {
  // The signature shows ko=1 and r2=1000, though AddCommands registers None for both; the numbers
  // here are text alone, and nothing checks them. bw and df stand without a default because the
  // caller has to give them, although None is registered for them as well.
  return "synthesize(*, loop='active', detector=1, bw, df, kv, kd, ka, ko=1, n, fr,\n"
         "           r2=1000, adjust_gains=False, series=None, c_series=None) -> dict\n\n"
         "Design the loop filter for a wanted bandwidth and damping, as `morva\n"
         "synthesize` (new design entry), then analyse it.\n\n"
         "    bw            wanted 3 dB loop bandwidth, Hz\n"
         "    df            wanted damping factor\n"
         "    r2            R2 as chosen in the R2 selection, ohms\n"
         "    adjust_gains  answer each gain-margin warning by raising KO or KA to\n"
         "                  reach 20 dB, as F10 does (Enter otherwise)\n"
         "    series        'E6', 'E12', 'E24', 'E48', 'E96' or 'E192': R1, C1 and R2\n"
         "                  replaced by the nearest standard values of this series for\n"
         "                  the resistors, the result then holds 'standard' too\n"
         "    c_series      the series for C1 (E12 by default)\n"
         "The other arguments and their units are those of analyze.\n\n"
         "Returns the dict of `morva synthesize --json`: the figures of analyze with\n"
         "'synthesis' (K 1/s, WN rad/s, T1 s, T2 s, GainMarginLO dB, GainMarginHI dB\n"
         "as the synthesis stored them), and with a series 'standard': the standard\n"
         "design's figures, the series and 'change_percent'.";
}

const char* ToleranceDoc() {
  // The defaults shown for samples, seed, kv_tol and kd_tol are also the fallbacks in Tolerance,
  // so a change has to reach both places. The paragraph on 'raw' describes the keys that
  // RawSamples writes; its last case is an outcome that is neither kDesignAnalysed nor positive.
  return "tolerance(design, *, r_tol, c_tol, kv_tol=0, kd_tol=0, samples=10000,\n"
         "          seed=1, threads=None, raw=False, ref_noise=None, vco_noise=None,\n"
         "          floor=None, from_hz=None, to_hz=None) -> dict\n\n"
         "Draw many designs with R1, C1, R2, KV and KD uniformly within their\n"
         "tolerances around `design`, analyse each, and give the spread of the figures,\n"
         "as `morva tolerance --json`.\n\n"
         "    design         a result of analyze or synthesize, or a dict of analyze's\n"
         "                   arguments\n"
         "    r_tol, c_tol   tolerance of R1 and R2, of C1, percent (0 to below 100)\n"
         "    kv_tol, kd_tol tolerance of KV, of KD, percent\n"
         "    samples        how many designs (1 to 10000000)\n"
         "    seed           the seed of the draws; the same seed gives the same spread\n"
         "    threads        how many cores (None: all); the result is the same for any\n"
         "    ref_noise, vco_noise, floor, from_hz, to_hz\n"
         "                   with noise sources (profiles as for noise), each design's\n"
         "                   RMS jitter over the band joins the spread's figures\n\n"
         "Returns the dict of the command's JSON: 'figures' maps each figure to its\n"
         "'nominal', 'min', 'p1', 'median', 'p99' and 'max' (in the figure's unit, see\n"
         "analyze), with the counts of designs analysed and failed. With raw=True it\n"
         "holds 'raw' too: float32 arrays of every drawn design's parts ('R1', 'C1',\n"
         "'R2', 'KV' in Hz/V, 'KD') and of the spread's figures (NaN where a design\n"
         "was not analysed), 'passed' (bool: the design's figures are in the spread)\n"
         "and 'error' (the run-time error's number, 0 for none; a design neither\n"
         "passed nor in error failed the pull-in test). The raw designs hold no\n"
         "jitter.";
}

const char* BodeDoc() {
  // 481 samples make 480 intervals, on average 120 to each of the four decades. Since PHI runs
  // from -90 to 0, the phase-margin curve lies between 0 and 90 degrees: a PHI of -30 gives 60.
  return "bode(design, f=None, *, decade=None) -> dict\n\n"
         "The curves of the Bode plot of `design` (a result of analyze or synthesize, or\n"
         "a dict of analyze's arguments), as `morva plot bode ... -o FILE.csv` gives\n"
         "them: numpy float32 arrays\n"
         "    frequency_hz      the frequencies, Hz: the plot's 481 samples over four\n"
         "                      decades (the decade exponent of the bandwidth, or\n"
         "                      `decade`, -1..9), or the frequencies `f` given\n"
         "    filter_db         loop filter |F|, dB\n"
         "    closed_loop_db    closed loop |H| (the high-gain form), dB\n"
         "    error_db          error response |E|, dB\n"
         "    phase_margin_deg  the phase-margin curve, 90 + PHI, degrees\n"
         "    open_loop_db      open loop |G|, dB\n"
         "    filter_phase_deg  the filter phase PHI, degrees (-90..0)\n"
         "and 'markers' (fn, f1, f2, fx, fr: bool arrays, the samples the plot marks),\n"
         "'warnings' (the texts the drawing showed). A failure of a sample raises\n"
         "DesignError.";
}

const char* StepDoc() {
  // With WN at 1000 rad/s a time constant is 1 ms and the plot ends at 10 ms. The curves are for a
  // unit step and are scaled back by the caller: a frequency step of 500 rad/s at that WN
  // multiplies frequency_step_deg by 0.5.
  return "step(design, t=None) -> dict\n\n"
         "The step responses of `design`, as `morva plot step ... -o FILE.csv` gives\n"
         "them: numpy float32 arrays\n"
         "    time_s              time, s: the plot's 481 samples over ten time\n"
         "                        constants 1/WN, or the times `t` given\n"
         "    time_constants      the same times in time constants, WN*t\n"
         "    frequency_step_deg  phase error after a frequency step, divided by\n"
         "                        (the step)/WN, in degrees (times DEG)\n"
         "    phase_step_deg      phase error after a phase step, divided by the step,\n"
         "                        in degrees";
}

const char* JitterDoc() {
  // The carrier has no default because a phase error becomes a time only through it: by the usual
  // relation, phase over 2*pi times the carrier, 0.001 rad at 10 MHz is about 16 ps.
  return "jitter(profile, *, carrier, from_hz=None, to_hz=None) -> dict\n\n"
         "Integrate a measured phase-noise profile over a band, as `morva jitter --json`.\n\n"
         "    profile   a file of offset (Hz), L(f) (dBc/Hz) lines as the command reads\n"
         "              it, or the points themselves: two sequences (offsets, levels)\n"
         "              or rows of two numbers\n"
         "    carrier   the carrier frequency, Hz\n"
         "    from_hz   the band's lower edge, Hz (the profile's first offset)\n"
         "    to_hz     its upper edge, Hz (the profile's last offset)\n\n"
         "Returns the command's JSON: integrated_dbc (dBc), phase_rms_rad,\n"
         "phase_rms_deg, jitter_s (seconds), the band and its notes.";
}

const char* NoiseDoc() {
  // The band's defaults differ from those of jitter, which takes them from the profile's ends:
  // with FR at 500 kHz the band here runs from 10 Hz to 250 kHz. The keys wanted in `design`
  // change with optimum, since the search needs a loop to synthesise and not finished components.
  return "noise(design, *, ref_noise=None, vco_noise=None, floor=None, from_hz=None,\n"
         "      to_hz=None, optimum=False, adjust_gains=False) -> dict\n\n"
         "The phase noise and RMS jitter at the VCO output of a loop as built, as\n"
         "`morva noise --json`.\n\n"
         "    design        a result of analyze, or a dict of analyze's arguments; with\n"
         "                  optimum=True a dict of synthesize's (bw, df, r2, the gains)\n"
         "    ref_noise     the reference's profile, measured at FR (a file, or the\n"
         "                  points as for jitter)\n"
         "    vco_noise     the free-running VCO's profile, at its output\n"
         "    floor         a flat detector and divider floor, dBc/Hz at the detector\n"
         "    from_hz       the band's lower edge, Hz (10 by default)\n"
         "    to_hz         its upper edge, Hz (FR/2 by default)\n"
         "    optimum       search the bandwidth whose synthesised loop has the least\n"
         "                  jitter over the band\n"
         "    adjust_gains  with optimum: answer the gain-margin warnings with F10\n\n"
         "Returns the command's JSON (jitter_s in seconds, integrated_dbc in dBc,\n"
         "phase_rms_deg, each contribution's share, with optimum the optimum_* values),\n"
         "its 'output' points as float32 arrays: offset_hz, and reference_dbc_per_hz,\n"
         "vco_dbc_per_hz, floor_dbc_per_hz, total_dbc_per_hz (dBc/Hz, NaN for a\n"
         "contribution not given).";
}

const char* AcquireDoc() {
  // The offset is counted after the divider: with n=400, an offset of 1 kHz is 400 kHz at the VCO
  // itself. The default follows the loop, so an FP of 100 kHz starts the run 80 kHz away.
  return "acquire(design, *, offset=None, phase=None, duration=None, vmin=None,\n"
         "        vmax=None, limits=False) -> dict\n\n"
         "Simulate the loop's acquisition from a frequency offset, as `morva acquire\n"
         "--json`: whether it locks, the lock time and the cycles slipped, beside FL,\n"
         "FP and FT.\n\n"
         "    design    a result of analyze, or a dict of analyze's arguments\n"
         "    offset    the reference above the free-running VCO's divided frequency,\n"
         "              Hz (0.8*FP by default)\n"
         "    phase     the phase error at the start, degrees (0)\n"
         "    duration  the run's length, s (and with limits the pull-in search's)\n"
         "    vmin, vmax  the control voltage's limits, V\n"
         "    limits    also find the lock-in and pull-in limits by bisection\n\n"
         "Returns the command's JSON (offset_hz, locked, lock_time_s, slips, ... in\n"
         "their units) with 'series': the run's samples as float32 arrays, time_s,\n"
         "theta_rad, freq_error_hz and v_v, as the command's table holds them.";
}

}  // namespace morva::python
