// Designs the low-pass filters of the dialogue classifier engine's rate converter (32000, 44100
// and 48000 Hz to 16000 Hz), checks their response and writes the coefficient tables as C++.
//
// Each filter is a Kaiser-windowed sinc (beta 8.6) with the passband gain 0.99; the 44100 Hz
// filter is a prototype at 160 x 44100 Hz whose 160 phases each have that gain. The cut-off of
// each filter puts its half-amplitude point between the 6.5 kHz passband edge and the 8 kHz
// output Nyquist frequency, as far up as the required stopband attenuation allows.
//
// Build and run (standard C++ only):
//   g++ -O2 -std=c++17 tools/DialogueRateFilterDesign.cpp -o /tmp/design
//   /tmp/design > dsp/metering/DialogueClassifierRateFilters.cpp
// The program prints the response check on standard error and returns 1 when a filter misses
// its targets (the tables are then still written, so they can be inspected).

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

struct FilterDesign
{
    const char* name;       // table name in the generated file
    int inputRate;          // Hz
    int upFactor;           // L: the prototype runs at L x inputRate
    int taps;
    double cutoffHz;        // cut-off of the ideal low-pass
    double passbandGain;    // gain of one phase
    // Targets of the response (relative to the passband gain, in dB of attenuation).
    double halfAmplitudeHz;
    double attenuationAt8kHz;
};

constexpr double pi = 3.14159265358979323846;
constexpr double kaiserBeta = 8.6;
constexpr double passbandEdgeHz = 6500.0;
constexpr double passbandTolerance = 0.0002;    // 0.02 % of the passband gain
constexpr double stopbandEdgeHz = 8200.0;
constexpr double stopbandAttenuation = 85.0;    // dB from the stopband edge up

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 500; ++k)
    {
        const double t = x / (2.0 * k);
        term *= t * t;
        sum += term;
        if (term < sum * 1e-21)
            break;
    }
    return sum;
}

std::vector<float> design (const FilterDesign& d)
{
    const double prototypeRate = (double) d.inputRate * d.upFactor;
    const double fc = 2.0 * d.cutoffHz / prototypeRate;    // cut-off as a fraction of Nyquist
    const double centre = (d.taps - 1) / 2.0;
    const double gain = d.passbandGain * d.upFactor;
    const double windowNorm = besselI0 (kaiserBeta);

    std::vector<float> h ((size_t) d.taps);
    for (int n = 0; n < d.taps; ++n)
    {
        const double m = n - centre;
        const double x = fc * m;
        const double sinc = m == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
        const double r = m / centre;
        const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / windowNorm;
        h[(size_t) n] = (float) (gain * fc * sinc * window);
    }
    return h;
}

// Amplitude of the linear-phase response at f Hz, per phase (divided by the up factor).
double amplitude (const std::vector<float>& h, const FilterDesign& d, double f)
{
    const double prototypeRate = (double) d.inputRate * d.upFactor;
    const double w = 2.0 * pi * f / prototypeRate;
    const int c = (int) (h.size() - 1) / 2;
    double a = h[(size_t) c];
    for (int m = 1; m <= c; ++m)
        a += 2.0 * (double) h[(size_t) (c + m)] * std::cos (w * m);
    return a / d.upFactor;
}

double attenuationDb (const std::vector<float>& h, const FilterDesign& d, double f)
{
    return -20.0 * std::log10 (std::max (1e-300, std::fabs (amplitude (h, d, f))) / d.passbandGain);
}

bool check (const std::vector<float>& h, const FilterDesign& d)
{
    bool ok = true;
    const double nyquist = d.inputRate * d.upFactor / 2.0;

    double worstPass = 0.0;
    for (double f = 0.0; f <= passbandEdgeHz; f += 5.0)
        worstPass = std::max (worstPass, std::fabs (amplitude (h, d, f) / d.passbandGain - 1.0));

    // Half amplitude: bisection between the passband and the stopband edge.
    double lo = passbandEdgeHz, hi = stopbandEdgeHz;
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (amplitude (h, d, mid) > 0.5 * d.passbandGain ? lo : hi) = mid;
    }
    const double halfHz = 0.5 * (lo + hi);
    const double at8k = attenuationDb (h, d, 8000.0);

    // Stopband: a fine grid near the edge, a coarser one further up (the lobes narrow with the
    // filter length: one lobe is about prototypeRate / taps wide).
    const double lobe = d.inputRate * d.upFactor / (double) d.taps;
    double worstStop = 1e9, worstStopHz = 0.0;
    for (double f = stopbandEdgeHz; f <= nyquist; f += lobe / 16.0)
    {
        const double a = attenuationDb (h, d, f);
        if (a < worstStop)
        {
            worstStop = a;
            worstStopHz = f;
        }
    }

    double sum = 0.0;
    for (float v : h)
        sum += v;

    std::fprintf (stderr, "%s: %d taps, coefficient sum %.6f, centre %.8g, first %.8g\n", d.name, d.taps, sum,
                  (double) h[h.size() / 2], (double) h[0]);
    std::fprintf (stderr, "  passband 0..%.0f Hz: largest deviation %.5f %% (limit %.3f %%)\n", passbandEdgeHz,
                  worstPass * 100.0, passbandTolerance * 100.0);
    std::fprintf (stderr, "  half amplitude at %.1f Hz (target %.0f Hz)\n", halfHz, d.halfAmplitudeHz);
    std::fprintf (stderr, "  attenuation at 8 kHz %.1f dB (target %.0f dB)\n", at8k, d.attenuationAt8kHz);
    std::fprintf (stderr, "  stopband from %.0f Hz: at least %.1f dB (at %.0f Hz; limit %.0f dB)\n", stopbandEdgeHz,
                  worstStop, worstStopHz, stopbandAttenuation);

    ok = ok && worstPass <= passbandTolerance;
    ok = ok && std::fabs (halfHz - d.halfAmplitudeHz) <= 10.0;
    ok = ok && std::fabs (at8k - d.attenuationAt8kHz) <= 1.5;
    ok = ok && worstStop >= stopbandAttenuation;
    if (! ok)
        std::fprintf (stderr, "  MISSES ITS TARGETS\n");
    return ok;
}

void writeTable (const std::vector<float>& h, const FilterDesign& d)
{
    // The filters are symmetric: the first half and the centre are stored, the rest is mirrored
    // when the table is built.
    const size_t half = h.size() / 2 + 1;
    std::printf ("\n// %d Hz: %d taps, prototype rate %d Hz, cut-off %.4f Hz.\n", d.inputRate, d.taps,
                 d.inputRate * d.upFactor, d.cutoffHz);
    std::printf ("constexpr float %sHalf[%zu] = {", d.name, half);
    for (size_t i = 0; i < half; ++i)
        std::printf ("%s%.9g%s", i % 6 == 0 ? "\n    " : " ", (double) h[i], i + 1 < half ? "," : "");
    std::printf ("\n};\n");
}

} // namespace

int main()
{
    // The cut-offs place the half-amplitude points at 7.17, 7.40 and 7.45 kHz; the attenuation
    // at 8 kHz follows from them and the filter lengths.
    const FilterDesign designs[] = {
        { "rate32000", 32000, 1, 129, 7171.8505, 0.99, 7170.0, 88.0 },
        { "rate44100", 44100, 160, 28225, 7399.0748, 0.99, 7400.0, 56.0 },
        { "rate48000", 48000, 1, 193, 7447.9001, 0.99, 7450.0, 47.0 },
    };

    std::printf ("// Generated by tools/DialogueRateFilterDesign.cpp: do not edit by hand.\n");
    std::printf ("// Low-pass filters of the dialogue classifier engine's rate converter (first half and\n");
    std::printf ("// centre of each symmetric filter).\n\n");
    std::printf ("#include \"dsp/metering/DialogueClassifierRateFilters.h\"\n\n");
    std::printf ("namespace tulmar::Metering::DialogueClassifierRateFilters\n{\nnamespace\n{\n");

    bool ok = true;
    for (const auto& d : designs)
    {
        const auto h = design (d);
        ok = check (h, d) && ok;
        writeTable (h, d);
    }

    std::printf ("\n} // namespace\n\n");
    std::printf ("const std::array<float, rate32000Taps> rate32000 = mirror<rate32000Taps> (rate32000Half);\n");
    std::printf ("const std::array<float, rate44100Taps> rate44100 = mirror<rate44100Taps> (rate44100Half);\n");
    std::printf ("const std::array<float, rate48000Taps> rate48000 = mirror<rate48000Taps> (rate48000Half);\n\n");
    std::printf ("} // namespace tulmar::Metering::DialogueClassifierRateFilters\n");
    return ok ? 0 : 1;
}
