#!/usr/bin/env python3
"""Designs the two 96-tap prototype low-pass filters of the fixed-latency polyphase upsampler
(CSimpleUpsampleWithFixedLatency, 4x and 6x), checks their response figures and prints them as
the C++ source dsp/framework/UpsamplerPrototypes.cpp.

    tools/upsampler_prototype.py            design, check, print the source to stdout
    tools/upsampler_prototype.py --write    design, check, write dsp/framework/UpsamplerPrototypes.cpp
    tools/upsampler_prototype.py --check    check the table that is in the source now

Standard library only. The exit code is 1 when a check fails.

How the table is made, per factor f (frequencies in units of the input sample rate fs):

1. Reference design: a trapezoid (1 up to the pass edge, linear to 0 at the stop edge, 0 above),
   sampled on a 2048-point grid at the output rate, inverse transformed, delayed by 47.5 output
   samples, cut to 96 taps and scaled by f. This is the filter the upsampler was specified with:
   it gives the published coefficients to about 1e-13 and the published per-phase sums.
2. The published figures hold for that filter only on a 0.05 fs grid; between the grid points it
   ripples above them. So the taps are refined by a constrained minimax design (Lawson's
   iteratively reweighted least squares) that keeps the published taps (0..3 and 46, 47 with
   their mirror images), the per-phase sums and the value at fs / 2 exactly, and spreads the
   error evenly over the pass band and the stop bands, each measured against its figure.
3. With those taps kept, no symmetric 96-tap filter meets all five 4x figures at once (a linear
   program over the same grid shows it). The 4x design therefore favours the pass band (the
   accuracy of every true-peak reading) and keeps it inside its figure; the stop-band figures
   are then missed by a fraction of a decibel. The 6x design meets every figure with margin.
"""

import math
import operator
import os
import re
import sys

NUM_TAPS = 96
HALF = NUM_TAPS // 2
CENTRE = (NUM_TAPS - 1) / 2.0  # 47.5 output samples
GRID_POINTS = 2048
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dsp", "framework",
                      "UpsamplerPrototypes.cpp")

# Published figures, per factor. Band edges and limits in fs and dB relative to DC.
FIGURES = {
    4: {
        "trapezoid": (0.46, 0.54),
        "pass": (0.45, 0.06),                      # within +-0.06 dB up to 0.45 fs
        "half": (-6.0, 0.05),                      # -6.0 dB at 0.5 fs (to one decimal)
        "stop": [(0.55, 0.60, -43.0), (0.60, 0.75, -46.0), (0.75, 2.0, -61.0)],
        "taps": {0: -0.000537212312850025, 1: -0.00188722437950775, 2: -0.00252097351116202,
                 3: -0.00132550839659717, 46: 0.783052148833054, 47: 0.974334972996265},
        "sums": [0.999593, 0.999059, 0.999059, 0.999593],
    },
    6: {
        "trapezoid": (0.42, 0.57),
        "pass": (0.40, 0.10),
        "half": (-6.7, 0.05),
        "stop": [(0.60, 0.75, -37.0), (0.75, 3.0, -49.0)],
        "taps": {0: 0.00292299430488599, 1: 0.00470413406911518, 2: 0.00491296519498195,
                 3: 0.0037385809366161, 46: 0.891152782444209, 47: 0.978702504534071},
        "sums": [1.001905, 1.00457, 1.00614, 1.00614, 1.00457, 1.001905],
    },
}

# Weight of the pass band against the stop bands in the minimax design (errors are divided by
# weight x figure). Below 1 the pass band ends up inside its figure while the stop bands carry the
# rest of the error the pinned taps force.
PASS_WEIGHT = {4: 0.965, 6: 1.0}
# How far a stop-band peak may lie above its figure: what the pinned taps force on the 4x design
# (a linear program over the design grid puts the least possible excess, with the pass band kept
# inside its figure, at 0.23 dB).
STOP_EXCESS_ALLOWED = {4: 0.35, 6: 0.0}
DESIGN_STEP = 0.0005   # fs, design grid
CHECK_STEP = 0.0001    # fs, grid of the final checks
ITERATIONS = 400


def reference_design(factor):
    """The frequency-sampled trapezoid: 96 taps, symmetric, gain `factor`."""
    pass_edge, stop_edge = (e / factor for e in FIGURES[factor]["trapezoid"])  # cycles/sample
    samples = []
    for k in range(-GRID_POINTS // 2, GRID_POINTS // 2):
        f = abs(k) / GRID_POINTS
        samples.append(1.0 if f <= pass_edge else 0.0 if f >= stop_edge
                       else (stop_edge - f) / (stop_edge - pass_edge))
    taps = []
    for m in range(NUM_TAPS):
        x = m - CENTRE
        s = sum(a * math.cos(2.0 * math.pi * k * x / GRID_POINTS)
                for a, k in zip(samples, range(-GRID_POINTS // 2, GRID_POINTS // 2)) if a != 0.0)
        taps.append(factor * s / GRID_POINTS)
    return taps


def taps_from_half(b):
    return list(reversed(b)) + list(b)


def amplitude(taps, factor, x):
    """Real amplitude of the symmetric prototype at x fs (phase of the 47.5-sample delay removed)."""
    w = 2.0 * math.pi * x / factor
    return sum(2.0 * taps[HALF + k] * math.cos(w * (k + 0.5)) for k in range(HALF))


def solve(matrix, rhs):
    """Gaussian elimination with partial pivoting (small dense systems)."""
    n = len(rhs)
    a = [row[:] + [rhs[i]] for i, row in enumerate(matrix)]
    for i in range(n):
        pivot = max(range(i, n), key=lambda r: abs(a[r][i]))
        a[i], a[pivot] = a[pivot], a[i]
        for r in range(i + 1, n):
            factor = a[r][i] / a[i][i]
            if factor != 0.0:
                row, top = a[r], a[i]
                for c in range(i, n + 1):
                    row[c] -= factor * top[c]
    x = [0.0] * n
    for i in range(n - 1, -1, -1):
        x[i] = (a[i][n] - sum(a[i][c] * x[c] for c in range(i + 1, n))) / a[i][i]
    return x


def half_index(m):
    return m - HALF if m >= HALF else HALF - 1 - m


def refine(factor, reference):
    """Constrained minimax refinement of the reference taps (see the module comment)."""
    fig = FIGURES[factor]
    b0 = reference[HALF:]
    total = sum(reference)
    omega = 2.0 * math.pi / factor

    # Design grid: (x, desired amplitude / total, tolerance).
    pass_edge, pass_db = fig["pass"]
    pass_tol = (1.0 - 10.0 ** (-pass_db / 20.0)) * PASS_WEIGHT[factor]
    grid = [(i * DESIGN_STEP, 1.0, pass_tol) for i in range(int(round(pass_edge / DESIGN_STEP)) + 1)]
    for lo, hi, db in fig["stop"]:
        n0, n1 = int(round(lo / DESIGN_STEP)), int(round(hi / DESIGN_STEP))
        grid += [(i * DESIGN_STEP, 0.0, 10.0 ** (db / 20.0)) for i in range(n0, n1 + 1)]
    xs = [g[0] for g in grid]
    scale = [1.0 / (total * g[2]) for g in grid]
    passband = [j for j, g in enumerate(grid) if g[1] != 0.0]

    # cos (n omega x) for n = 0 .. 95 (Gram matrix by product-to-sum) and cos ((k + 1/2) omega x).
    cos_int = [[math.cos(n * omega * x) for x in xs] for n in range(NUM_TAPS)]
    cos_half = [[2.0 * math.cos((k + 0.5) * omega * x) for x in xs] for k in range(HALF)]

    # Equality constraints on b: pinned taps, per-phase sums, value at fs / 2.
    rows, values = [], []
    for m, value in fig["taps"].items():
        r = [0.0] * HALF
        r[half_index(m)] = 1.0
        rows.append(r)
        values.append(value)
    for p in range(factor // 2):
        r = [0.0] * HALF
        for m in range(p, NUM_TAPS, factor):
            r[half_index(m)] += 1.0
        rows.append(r)
        values.append(sum(c * v for c, v in zip(r, b0)))
    rows.append([2.0 * math.cos((k + 0.5) * omega * 0.5) for k in range(HALF)])
    values.append(amplitude(reference, factor, 0.5))
    nc = len(rows)

    weights = [1.0 / len(grid)] * len(grid)
    best = (float("inf"), b0)
    for iteration in range(ITERATIONS):
        v = [w * s * s for w, s in zip(weights, scale)]
        u = [sum(map(operator.mul, v, c)) for c in cos_int]
        u.append(0.0)
        gram = [[2.0 * (u[abs(k - l)] + u[k + l + 1]) for l in range(HALF)] for k in range(HALF)]
        rhs = [total * sum(v[j] * c[j] for j in passband) for c in cos_half]
        kkt = [gram[k] + [rows[i][k] for i in range(nc)] for k in range(HALF)]
        kkt += [rows[i] + [0.0] * nc for i in range(nc)]
        b = solve(kkt, rhs + values)[:HALF]
        for m, value in fig["taps"].items():
            b[half_index(m)] = value  # exactly, not to the solver's rounding
        amps = [sum(map(operator.mul, b, col)) for col in zip(*cos_half)]
        errors = [abs(a - total * g[1]) * s for a, g, s in zip(amps, grid, scale)]
        worst = max(errors)
        if worst < best[0]:
            best = (worst, b)
        weights = [w * e for w, e in zip(weights, errors)]
        norm = sum(weights)
        weights = [w / norm for w in weights]
        if iteration % 50 == 0:
            print("  %dx iteration %d: worst error %.4f of the figures" % (factor, iteration, worst),
                  file=sys.stderr)
    return taps_from_half(best[1])


def check(factor, taps, label):
    """Prints every figure with its margin; returns False when a published value is not
    reproduced or a figure is missed (a stop band by more than STOP_EXCESS_ALLOWED)."""
    fig = FIGURES[factor]
    ok = True
    lines = []
    dc = sum(taps)

    def db(x):
        a = abs(amplitude(taps, factor, x)) / dc
        return 20.0 * math.log10(a) if a > 0.0 else -400.0

    symmetric = all(taps[m] == taps[NUM_TAPS - 1 - m] for m in range(HALF))
    ok &= symmetric
    lines.append("symmetric: %s" % ("yes" if symmetric else "NO"))

    worst_tap = max(abs(taps[m] - v) / abs(v) for m, v in fig["taps"].items())
    tap_ok = worst_tap < 1e-12 or (label.startswith("table as float") and worst_tap < 1e-7)
    ok &= tap_ok
    lines.append("published taps 0..3, 46, 47: largest relative difference %.1e %s"
                 % (worst_tap, "" if tap_ok else "(NOT REPRODUCED)"))

    sums = [sum(taps[p::factor]) for p in range(factor)]
    sums_ok = all(abs(s - t) <= 6e-6 for s, t in zip(sums, fig["sums"]))
    ok &= sums_ok
    lines.append("per-phase sums: %s %s" % (" ".join("%.6f" % s for s in sums),
                                             "" if sums_ok else "(DIFFER FROM PUBLISHED)"))

    pass_edge, pass_db = fig["pass"]
    n = int(round(pass_edge / CHECK_STEP))
    dev = max(abs(db(i * CHECK_STEP)) for i in range(n + 1))
    ok &= dev <= pass_db
    lines.append("pass band up to %.2f fs: within %.4f dB (figure %.2f dB, margin %+.4f dB)"
                 % (pass_edge, dev, pass_db, pass_db - dev))

    half_db, half_tol = fig["half"]
    h = db(0.5)
    ok &= abs(h - half_db) <= half_tol
    lines.append("at 0.5 fs: %.4f dB (figure %.1f dB)" % (h, half_db))

    for lo, hi, limit in fig["stop"]:
        n0, n1 = int(round(lo / CHECK_STEP)), int(round(hi / CHECK_STEP))
        peak = max(db(i * CHECK_STEP) for i in range(n0, n1 + 1))
        ok &= peak < limit + STOP_EXCESS_ALLOWED[factor]
        lines.append("stop band %.2f..%.2f fs: peak %.3f dB (figure %.0f dB, margin %+.3f dB)%s"
                     % (lo, hi, peak, limit, limit - peak, "" if peak < limit else "  MISSED"))
    print("%s, %dx:\n    %s" % (label, factor, "\n    ".join(lines)))
    return ok


def cpp_source(tables):
    out = ["// Generated by tools/upsampler_prototype.py: do not edit by hand; re-run the tool.",
           "// The 96-tap symmetric prototype low-pass filters of the 4x and 6x upsampler, as",
           "// designed and checked there (coefficient m goes to phase m mod factor, position",
           "// m div factor).",
           "",
           '#include "dsp/framework/UpsamplerPrototypes.h"',
           "",
           "namespace tulmar::UpsamplerPrototypes",
           "{",
           ""]
    for factor in (4, 6):
        out.append("const std::array<double, numTaps> factor%d {" % factor)
        taps = tables[factor]
        for i in range(0, NUM_TAPS, 3):
            out.append("    " + " ".join("%.17g," % t for t in taps[i:i + 3]))
        out.append("};")
        out.append("")
    out.append("} // namespace tulmar::UpsamplerPrototypes")
    return "\n".join(out) + "\n"


def read_source():
    with open(SOURCE) as f:
        text = f.read()
    tables = {}
    for factor in (4, 6):
        body = re.search(r"factor%d \{(.*?)\};" % factor, text, re.S).group(1)
        tables[factor] = [float(v) for v in body.replace("\n", " ").split(",") if v.strip()]
    return tables


def main():
    if "--check" in sys.argv:
        tables = read_source()
        ok = all(check(f, tables[f], "table in source") for f in (4, 6))
        ok &= all(check(f, [float(_to_float(t)) for t in tables[f]], "table as float") for f in (4, 6))
        return 0 if ok else 1

    tables = {}
    ok = True
    for factor in (4, 6):
        reference = reference_design(factor)
        check(factor, reference, "reference (frequency-sampled) design, for comparison")
        tables[factor] = refine(factor, reference)
        ok &= check(factor, tables[factor], "refined table")
    source = cpp_source(tables)
    if "--write" in sys.argv:
        with open(SOURCE, "w") as f:
            f.write(source)
        print("wrote", os.path.normpath(SOURCE))
    else:
        print(source)
    return 0 if ok else 1


def _to_float(x):
    """Rounds a double to the nearest single-precision value (the upsampler converts at init)."""
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


if __name__ == "__main__":
    sys.exit(main())
