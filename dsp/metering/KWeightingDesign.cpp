#include "dsp/metering/KWeightingDesign.h"

#include <cmath>

namespace tulmar::Metering
{

namespace
{
    // pi times the shelf corner (about 1681.97 Hz) and the shelf's Q and gains.
    constexpr double shelfPiTimesFrequency = 5284.0787256905105;
    constexpr double shelfQ = 0.7071752369554196;
    constexpr double shelfVh = 1.584864701130855;
    constexpr double shelfVb = 1.258720930232562;

    // pi times the high-pass corner (about 38.135 Hz) and its Q.
    constexpr double highPassPiTimesFrequency = 119.80611847921479;
    constexpr double highPassQ = 0.5003270373238773;

    constexpr float tableRate = 48000.0f;

    constexpr KWeightingStage shelfAt48k { 1.5351248979568481f, -2.6916961669921875f, 1.1983928680419922f,
                                           1.0f, -1.6906592845916748f, 0.7324807643890381f };
    constexpr KWeightingStage highPassAt48k { 1.0f, -2.0f, 1.0f, 1.0f, -1.9900474548339844f, 0.9900722503662109f };
} // namespace

// The operations below are written in the order that decides the last bit of the float results;
// do not regroup them.

KWeightingStage designKWeightingShelf (float sampleRate)
{
    if (sampleRate == tableRate)
        return shelfAt48k;

    const double fs = (double) sampleRate;
    const double K = std::tan (shelfPiTimesFrequency / fs);
    const double c = K * K;
    const double KQ = K / shelfQ;
    const double VbKQ = (K * shelfVb) / shelfQ;
    const double d = (c + KQ) + 1.0;

    const double b0 = ((c + VbKQ) + shelfVh) / d;
    const double tb = c + (-shelfVh);
    const double b1 = (tb + tb) / d;
    const double b2 = ((c - VbKQ) + shelfVh) / d;
    const double ta = -1.0 + c;
    const double a1 = (ta + ta) / d;
    const double a2 = ((c - KQ) + 1.0) / d;

    return { (float) b0, (float) b1, (float) b2, 1.0f, (float) a1, (float) a2 };
}

KWeightingStage designKWeightingHighPass (float sampleRate)
{
    if (sampleRate == tableRate)
        return highPassAt48k;

    const double fs = (double) sampleRate;
    const double K = std::tan (highPassPiTimesFrequency / fs);
    const double c = K * K;
    const double d = (c + K / highPassQ) + 1.0;
    const double t = -1.0 + c;
    const double a1 = (t + t) / d;
    const double a2 = ((c - K / highPassQ) + 1.0) / d;

    return { 1.0f, -2.0f, 1.0f, 1.0f, (float) a1, (float) a2 };
}

} // namespace tulmar::Metering
