/*
 * Exercises a scale made of value/position points plus a text: how points are admitted, how values
 * map to positions, how denser scales are derived, and how a scale travels through juce::var.
 * Points enter one at a time through addPoint, which filters and sorts them, or as a whole list
 * through the constructor. The two routes differ once a scale has three points, so each test has
 * to pick the one that suits its data.
 */
#include "ui/toolkit/base/ScaleDescription.h"
#include "ui/toolkit/base/ScaleDescriptionVariantConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tulmar::ScaleDescription;

namespace
{
// Feeds the points through addPoint in the order given. From the fourth point on, a value outside
// the ends reached so far is dropped, so longer lists that rise in value need the constructor
// instead.
ScaleDescription scaleOf (std::initializer_list<ScaleDescription::Point> points, std::string text = {})
{
    ScaleDescription scale;
    for (const auto& p : points)
        scale.addPoint (p);
    scale.setText (std::move (text));
    return scale;
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (ScaleDescription, AddPointAcceptsOnlyPositionsWithinTheScale)
{
    ScaleDescription scale;
    // NaN compares false with both limits, so a check that only asks whether a position is too low
    // or too high would let it in.
    for (float position : { -0.1f, 1.5f, notANumber })
        scale.addPoint ({ 0.0f, position });
    EXPECT_TRUE (scale.getPoints().empty());

    scale.addPoint ({ -60.0f, 0.0f });
    scale.addPoint ({ 0.0f, 1.0f });
    ASSERT_EQ (scale.getPoints().size(), 2u);

    // With fewer than three points any value is accepted, even beyond the ends.
    scale.addPoint ({ 10.0f, 0.5f });
    EXPECT_EQ (scale.getPoints().size(), 3u);
}

TEST (ScaleDescription, AddPointKeepsValuesWithinTheEndsOnceThreePointsExist)
{
    auto scale = scaleOf ({ { -60, 0 }, { -23, 0.7f }, { 0, 1 } });
    // The position 0.8 is fine; the point is refused because its value 10 lies above the end value
    // 0.
    scale.addPoint ({ 10.0f, 0.8f });
    EXPECT_EQ (scale.getPoints().size(), 3u);

    scale.addPoint ({ -30.0f, 0.5f });
    ASSERT_EQ (scale.getPoints().size(), 4u);
    EXPECT_FLOAT_EQ (scale.getPoints()[1].value, -30.0f); // sorted by position, between the first two
    EXPECT_FLOAT_EQ (scale.getPoints()[2].value, -23.0f);
}

TEST (ScaleDescription, InterpolateMapsAndExtrapolates)
{
    struct Case
    {
        ScaleDescription scale;
        float value;
        float expected;
    };
    // Position moves by 1 per 60 units here, and the line goes on past both ends: -90 lies 30
    // below the start and gives -0.5, 6 gives 1.1.
    const auto linear = scaleOf ({ { -60, 0 }, { 0, 1 } });
    const auto bent = scaleOf ({ { -60, 0 }, { -20, 0.5f }, { 0, 1 } });
    // Value 10 has two positions, and the lookup gives the lower, 0.4. Above the jump it starts
    // from 0.6, so 15 gives 0.6 + 0.5 * 0.4 = 0.8. Built by the constructor because addPoint would
    // refuse 20 as a fourth point.
    const ScaleDescription stepped ({ { 0, 0 }, { 10, 0.4f }, { 10, 0.6f }, { 20, 1 } }, {});
    const Case cases[] = {
        { linear, -30.0f, 0.5f }, { linear, -90.0f, -0.5f }, { linear, 6.0f, 1.1f },
        { bent, 10.0f, 1.5f },    { bent, -80.0f, -0.25f },
        { stepped, 10.0f, 0.4f }, { stepped, 15.0f, 0.8f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.scale.interpolate (c.value), c.expected, 1e-6f) << "value " << c.value;

    EXPECT_TRUE (std::isnan (linear.interpolate (notANumber)));
    // Without points there is no segment to follow, and the result is 0.
    EXPECT_EQ (ScaleDescription().interpolate (3.0f), 0.0f);
}

TEST (ScaleDescription, WithReferenceAndStepSpacesPointsEvenlyAroundTheReference)
{
    const auto scale = scaleOf ({ { -60, 0 }, { 0, 1 } }).withReferenceAndStep ({ -23.0f, 0.7f }, 1.0f);
    const auto& points = scale.getPoints();
    ASSERT_EQ (points.size(), 54u);

    // The lower end lies 37 steps below the reference and fixes the spacing. Above it, 0.3 / d is
    // about 15.9, so 15 whole steps fit, up to -8 at 0.7 + 15 * d = 0.98378. That makes 53 points
    // from -60 to -8, and the kept end at 0 is the 54th.
    const float d = 0.7f / 37.0f;
    EXPECT_FLOAT_EQ (points.front().value, -60.0f);
    EXPECT_FLOAT_EQ (points.back().value, 0.0f);
    EXPECT_FLOAT_EQ (points[1].value, -59.0f);
    EXPECT_FLOAT_EQ (points[points.size() - 2].value, -8.0f);
    EXPECT_NEAR (points[points.size() - 2].position, 0.98378f, 1e-5f);
    // The bounds leave out the last gap, from -8 to 0, which is shorter than d.
    for (std::size_t i = 1; i + 2 < points.size(); ++i)
        EXPECT_NEAR (points[i + 1].position - points[i].position, d, 1e-5f);
}

TEST (ScaleDescription, WithReferenceAndStepDropsInnerPointsAndText)
{
    const auto scale = scaleOf ({ { -60, 0 }, { -30, 0.2f }, { 0, 1 } }, "LUFS").withReferenceAndStep ({ -30.0f, 0.5f }, 10.0f);
    EXPECT_TRUE (scale.getText().empty());
    std::vector<float> values;
    for (const auto& p : scale.getPoints())
        values.push_back (p.value);
    // The third step up from -30 lands on the upper end, which still appears only once.
    EXPECT_EQ (values, (std::vector<float> { -60, -50, -40, -30, -20, -10, 0 }));

    // A step that gives no whole step adds only the reference; a zero step must not loop.
    EXPECT_EQ (scaleOf ({ { -60, 0 }, { 0, 1 } }).withReferenceAndStep ({ -30.0f, 0.5f }, 0.0f).getPoints().size(), 3u);
}

TEST (ScaleDescription, SubdividedAddsEvenlySpacedPoints)
{
    const auto scale = scaleOf ({ { -60, 0 }, { 0, 1 } });
    const auto once = scale.subdivided (1);
    ASSERT_EQ (once.getPoints().size(), 3u);
    EXPECT_FLOAT_EQ (once.getPoints()[1].value, -30.0f);
    EXPECT_FLOAT_EQ (once.getPoints()[1].position, 0.5f);

    EXPECT_EQ (scale.subdivided (0), scale);
    // The argument counts the points inserted between the two ends, so 3 gives 2 + 3 = 5.
    EXPECT_EQ (scale.subdivided (3).getPoints().size(), 5u);
}

TEST (ScaleDescription, EqualityComparesPointsAndText)
{
    EXPECT_EQ (scaleOf ({ { -60, 0 }, { 0, 1 } }, "LU"), scaleOf ({ { -60, 0 }, { 0, 1 } }, "LU"));
    EXPECT_NE (scaleOf ({ { -60, 0 }, { 0, 1 } }, "LU"), scaleOf ({ { -60, 0 }, { 0, 1 } }, "LUFS"));
    EXPECT_NE (scaleOf ({ { -60, 0 }, { 0, 1 } }), scaleOf ({ { -60, 0 }, { 0, 0.9f } }));
    const auto withNan = scaleOf ({ { notANumber, 0 } });
    // NaN never equals itself, so a scale that holds one differs even from itself.
    EXPECT_NE (withNan, withNan);
}

TEST (ScaleDescriptionVariantConverter, RoundTripsPointsAndText)
{
    using Converter = juce::VariantConverter<ScaleDescription>;
    // Four points rising in value: replaying them through addPoint would drop the last one.
    const ScaleDescription scale ({ { -60, 0 }, { -30, 0.5f }, { -20, 0.7f }, { 0, 1 } }, "LUFS");
    const auto stored = Converter::toVar (scale);
    // One entry for each of the four points, then the text as the last element.
    ASSERT_EQ (stored.size(), 5);
    EXPECT_EQ (stored[4].toString(), "LUFS");
    EXPECT_TRUE (stored[0][0].isDouble());
    EXPECT_EQ (Converter::fromVar (stored), scale);
}

TEST (ScaleDescriptionVariantConverter, ReadsDamagedFormsWithoutFailing)
{
    using Converter = juce::VariantConverter<ScaleDescription>;
    EXPECT_EQ (Converter::fromVar ({}), ScaleDescription());
    // A bare string is not taken as the scale's text.
    EXPECT_EQ (Converter::fromVar ("text only"), ScaleDescription());

    juce::Array<juce::var> damaged {
        juce::Array<juce::var> { 1.0, (double) notANumber },          // position not a number: skipped
        juce::Array<juce::var> { 5.0 },               // not a pair: skipped
        "stray text",                                 // not last: skipped
        juce::Array<juce::var> { 1e300, 0.25 },       // value beyond float: infinity
        juce::Array<juce::var> { 10.0, 1.0 },
        juce::Array<juce::var> { 0.0, 0.0 },          // out of order: sorted by position
    };
    const auto scale = Converter::fromVar (damaged);
    ASSERT_EQ (scale.getPoints().size(), 3u);
    EXPECT_FLOAT_EQ (scale.getPoints()[0].position, 0.0f);
    EXPECT_TRUE (std::isinf (scale.getPoints()[1].value));
    EXPECT_FLOAT_EQ (scale.getPoints()[2].value, 10.0f);
    // The last element is a pair and not a string, so no text is read.
    EXPECT_TRUE (scale.getText().empty());
}
