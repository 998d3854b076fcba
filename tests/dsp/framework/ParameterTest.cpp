/*
 * Checks how parameters are described, validated and looked up in a parameter map. Validators hold
 * a condition and its text; a parameter combines a key, a type and a validator, and an optional
 * one adds a default. The lookup tries the key qualified by instance, then by class, then plain,
 * and the result is validated before it is returned. A minimal algorithm with one required
 * parameter shows the same rules at work in canPrepare.
 */
#include "dsp/framework/Algorithm.h"
#include "dsp/framework/Parameter.h"
#include "dsp/framework/SurroundChannelLayout.h"
#include "dsp/framework/Validator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <climits>
#include <sstream>

using namespace tulmar;

namespace
{
const Parameter<float> gainParameter ("gain", IsGreaterThan<float> (0.0f));
const OptionalParameter<unsigned int> resolutionParameter ("resolution", 1u, IsGreaterThan<unsigned int> (0u));
// Its default breaks its own condition. Construction accepts that; the error surfaces when the
// default is actually used.
const OptionalParameter<int> badDefaultParameter ("badDefault", -1, IsGreaterThan<int> (0));

class Probe : public Algorithm<Vector<float>, float>
{
public:
    // Registering the parameter is what makes canPrepare look for "gain" and validate it.
    explicit Probe (std::string instance) : Algorithm ("Probe", std::move (instance)) { registerParameter (gainParameter); }

protected:
    void doProcess (const Vector<float>&, float&) override {}
};

// Layout references have no readable text of their own, so messages show an address. Streaming the
// pointer here gives the same platform-dependent form.
std::string addressOf (const void* p)
{
    std::ostringstream s;
    s << p;
    return s.str();
}
} // namespace

TEST (Validator, DescriptionsAndConditions)
{
    IsGreaterThan<float> positive (0.0f);
    EXPECT_EQ (positive.getDescription(), "> 0");
    EXPECT_FALSE (positive.isValid (0.0f));
    // Any comparison with NaN is false, so NaN fails the condition without a special case.
    EXPECT_FALSE (positive.isValid (std::nanf ("")));
    // Limits are printed with six significant digits, the stream default, which turns a million
    // into exponent form.
    EXPECT_EQ (IsGreaterThan<float> (1000000.0f).getDescription(), "> 1e+06");
    EXPECT_EQ (IsLessThanOrEqual<float> (0.5f).getDescription(), "<= 0.5");

    struct Case
    {
        bool inclusive;
        int value;
        bool valid;
    };
    // The flag affects the upper end alone: 10 passes when inclusive and fails otherwise, while 0
    // passes even when the range is not inclusive. The descriptions show this as "]" or ")".
    for (const auto& c : { Case { true, 10, true }, Case { false, 10, false }, Case { true, -1, false }, Case { false, -1, false }, Case { false, 0, true } })
        EXPECT_EQ (IsInRange<int> (0, 10, c.inclusive).isValid (c.value), c.valid) << c.value << " " << c.inclusive;
    EXPECT_EQ (IsInRange<int> (0, 10, true).getDescription(), "in [0, 10]");
    EXPECT_EQ (IsInRange<float> (0.0f, 1.5f, false).getDescription(), "in [0, 1.5)");
}

TEST (Validator, LayoutValidators)
{
    const MultiChannelLayout none ("none", {});
    const Parameter<ReferenceWrapper<MultiChannelLayout const>> layoutParameter ("layout", IsNoEmptyChannelLayout());
    const auto r = layoutParameter.validate (any (ReferenceWrapper<MultiChannelLayout const> (none)));
    EXPECT_FALSE (r.isOk());
    // The two spaces after the colon are intended by this check: the condition's own text begins
    // with one.
    EXPECT_EQ (r.getMessage(), "value: " + addressOf (&none) + "; violated condition:  is no empty channel layout");
    EXPECT_TRUE (layoutParameter.validate (any (ReferenceWrapper<MultiChannelLayout const> (SurroundChannelLayout::Mono))).isOk());

    Metering::NumChannelsIsGreaterOrEqualThan<SurroundChannelLayout const> twoOrMore (2);
    EXPECT_EQ (twoOrMore.getDescription(), "number of channels >= 2");
    // Mono has one channel and falls short of two; Stereo meets the limit exactly, which >=
    // allows.
    EXPECT_FALSE (twoOrMore.isValid (SurroundChannelLayout::Mono));
    EXPECT_TRUE (twoOrMore.isValid (SurroundChannelLayout::Stereo));
}

TEST (Parameter, ValidateReportsTypeAndCondition)
{
    EXPECT_TRUE (gainParameter.isRequired());
    EXPECT_FALSE (resolutionParameter.isRequired());
    EXPECT_EQ (gainParameter.getConstraintDescription(), "> 0");

    EXPECT_TRUE (gainParameter.validate (any (1.0f)).isOk());
    EXPECT_EQ (gainParameter.validate (any (0.0f)).getMessage(), "value: 0; violated condition: > 0");
    // Types must match exactly. 1.0f would fit an unsigned int, but no conversion is tried. Type
    // names vary between compilers, so the expected text is built from typeid.
    EXPECT_EQ (resolutionParameter.validate (any (1.0f)).getMessage(),
               std::string ("invalid type: ") + typeid (float).name() + "; expected: " + typeid (unsigned int).name());
    // An empty any reports its type as void, so it fails as a type error and not as a missing
    // value.
    EXPECT_EQ (gainParameter.validate (any()).getMessage(),
               std::string ("invalid type: ") + typeid (void).name() + "; expected: " + typeid (float).name());
}

TEST (Parameter, ValueTexts)
{
    EXPECT_EQ (valueText (true), "1");
    EXPECT_EQ (valueText (0.000012f), "1.2e-05");
    EXPECT_EQ (valueText (123456789LL), "123456789");
    // A type with no text form yields a placeholder, so an error message can still be composed.
    EXPECT_EQ (valueText (std::vector<int> { 1 }), "<unknown>");
    using Factory = int* (*) ();
    EXPECT_EQ (valueText (Factory (nullptr)), "0");
    EXPECT_EQ (valueText (Range<float> (optional<float>(), optional<float> (2.0f))), "[" + valueText (FLT_MIN) + ", 2]");
    EXPECT_EQ (valueText (optional<Range<int>>()), "<not set>");
    // A range built without bounds covers everything a 32-bit int can hold.
    EXPECT_EQ (valueText (optional<Range<int>> (Range<int>())), "[-2147483648, 2147483647]");
    EXPECT_EQ (valueText (optional<Range<double>> (Range<double> (1.0, 2.5))), "[1, 2.5]");
}

TEST (Parameter, MostSpecificKeyWinsAndOtherTypesArePassedOver)
{
    // Instance and class names differ only in the case of the first letter, so the keys below also
    // show that the lookup is case-sensitive.
    Probe probe ("probe");
    ParameterMap map;
    map["gain"] = 2.0f;
    map["Probe::gain"] = 3.0f;
    map["probe::gain"] = 1.0f;
    EXPECT_EQ (getParameterValue (map, gainParameter, &probe), 1.0f);

    map.erase ("probe::gain");
    EXPECT_EQ (getParameterValue (map, gainParameter, &probe), 3.0f);

    map.erase ("Probe::gain");
    // The class key is gone, so the typed lookup skips this int and falls through to the plain
    // 2.0. canPrepare takes the most specific key whatever its type and rejects it.
    map["probe::gain"] = 7; // an int: passed over by the typed lookup, reported by validation
    EXPECT_EQ (getParameterValue (map, gainParameter, &probe), 2.0f);
    const auto r = probe.canPrepare (map);
    EXPECT_FALSE (r.isOk());
    EXPECT_NE (r.getMessage().find ("invalid type: "), std::string::npos);
    EXPECT_EQ (r.getMessage().rfind ("[Probe] probe: ", 0), 0u);

    // With no algorithm there are no qualified names to try, so the plain key is used.
    EXPECT_EQ (findParameterValue (map, "gain", nullptr)->first, "gain");
    // Asking for an int finds nothing, since "gain" holds a float.
    EXPECT_EQ (findParameterValue<int> (map, "gain", nullptr), nullptr);
}

TEST (Parameter, DefaultsMissingValuesAndInvalidValues)
{
    Probe probe ("p");
    ParameterMap map;
    EXPECT_EQ (getParameterValue (map, resolutionParameter, &probe), 1u);

    // The same gap is a failed result from canPrepare but an exception from getParameterValue,
    // which has no value to return.
    const auto missing = probe.canPrepare (map);
    EXPECT_EQ (missing.getMessage(), "[Probe] p: Missing required parameter: gain");
    EXPECT_THROW (getParameterValue (map, gainParameter, &probe), AlgorithmExceptions::MissingRequiredParameter);

    // A default is checked like any other value.
    try
    {
        getParameterValue (map, badDefaultParameter, &probe);
        FAIL();
    }
    catch (const AlgorithmExceptions::InvalidParameterValue& e)
    {
        // This message names the algorithm by its typeid, unlike canPrepare, which prints the
        // class and instance names.
        EXPECT_EQ (std::string (e.what()), "[" + std::string (typeid (Probe).name())
                                               + "] Invalid parameter value: key: badDefault; value: -1; violated condition: > 0");
    }

    // setValue stores under the plain key, so any algorithm that reads "gain" from this map can
    // see it.
    gainParameter.setValue (map, 0.5f);
    EXPECT_EQ (any_cast<float> (map.at ("gain")), 0.5f);
    EXPECT_TRUE (probe.canPrepare (map).isOk());
}
