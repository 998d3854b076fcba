/*
 * Turns the number of a control into an edit of a profile value and its tolerance band. The
 * tolerance is stored as offsets from the value, so a band end is shown as a sum and an edited end
 * is turned back into an offset. Reads and writes look the value up again through findEdited, so
 * no pointer into the profile outlives a call.
 */
#include "profiles/ProcessingValueValueSource.h"

#include "engine/base/FailureReport.h"

namespace Processing
{

namespace
{
/** a when n < a, else the smaller of b and n. */
float clampFrom (float a, float b, float n)
{
    // The test against a comes first, so crossed bounds still give a result: a = 5, b = 3 gives 5
    // for n = 4 and 3 for n = 6.
    return n < a ? a : std::min (b, n);
}
} // namespace

ProcessingValueValueSource::ProcessingValueValueSource (RealtimeParameterIdentifier id, Profile& p, Mode m,
                                                        std::vector<RealtimeParameterIdentifier> linked,
                                                        std::pair<float, float> l)
    : identifier (std::move (id)), profile (p), limits (l), linkedIdentifiers (std::move (linked)), mode (m)
{
}

juce::Value ProcessingValueValueSource::createValue (const RealtimeParameterIdentifier& id, Profile& p, Mode m,
                                                     const std::vector<RealtimeParameterIdentifier>& linked,
                                                     std::pair<float, float> l)
{
    return juce::Value (new ProcessingValueValueSource (id, p, m, linked, l));
}

Value& ProcessingValueValueSource::findEdited (const RealtimeParameterIdentifier& id) const
{
    if (auto* found = profile.findValue (id))
        return *found;
    throw Profile::valueNotFoundText;
}

double ProcessingValueValueSource::readValue() const
{
    const auto& edited = findEdited (identifier);
    const float v = edited.value, s = edited.tolerance.getStart(), e = edited.tolerance.getEnd();
    switch (mode)
    {
        case Mode::upperBound: return (double) std::max (v + s, v + e);
        case Mode::lowerBound: return (double) (v + s);
        case Mode::value: break;
    }
    return (double) v;
}

void ProcessingValueValueSource::applyValue (const juce::var& x)
{
    if (x == juce::var (readValue()))
        return;

    auto& edited = findEdited (identifier);
    const float n = (float) (double) x;
    const auto [lo, hi] = limits;
    float v = edited.value, s = edited.tolerance.getStart(), e = edited.tolerance.getEnd();

    switch (mode)
    {
        case Mode::lowerBound:
            // With lo <= v the offset cannot rise above 0: for lo = -77 and v = -23, n = -24 gives
            // s = -1, while n = -20 gives s = 0.
            s = clampFrom (lo, v, n) - v;
            e = std::max (e, s);
            break;
        case Mode::upperBound:
            e = clampFrom (v, hi, n) - v;
            // juce::Range lifts an end that lies below its start, so the start comes down here;
            // otherwise the upper end just set would move.
            s = std::min (s, e);
            break;
        case Mode::value:
            // The whole band has to fit, not just the value: limits -77 to -5 with offsets -1 and
            // +1 keep v within -76 to -6. If the band is wider than the limits, the inner max
            // makes both bounds lo - s, so the lower end sits on lo.
            v = clampFrom (lo - s, std::max (lo - s, hi - e), n);
            break;
    }
    edited.value = v;
    edited.tolerance = { s, e };

    for (const auto& linked : linkedIdentifiers)
    {
        auto& other = findEdited (linked);
        other.value = edited.value;
        other.tolerance = edited.tolerance;
    }

    sendChangeMessage (false);
}

juce::var ProcessingValueValueSource::getValue() const
{
    try
    {
        return readValue();
    }
    catch (...)
    {
        Audio::reportFailureOnce ("profile value control");
        return {};
    }
}

void ProcessingValueValueSource::setValue (const juce::var& newValue)
{
    Audio::guardedOnce ("profile value control", [&] { applyValue (newValue); });
}

} // namespace Processing
