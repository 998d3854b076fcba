/*
 * Checks two transforms that stand between a value set on a view and the value displayed: one adds
 * a reference and rounds to tenths, the other picks a parameter name that fits the view's width.
 * Both are mostly tried on their own through appliesTo and transform. One test puts them into a
 * view's chain, where the rounding also decides whether a new number counts as a change.
 */
#include "ui/controllers/ApplyReferenceAndRoundTransformation.h"
#include "ui/controllers/ParameterNameTransform.h"
#include "ui/views/SmallNumericView.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier referenceTime ("referenceTime");
}

TEST (ApplyReferenceAndRoundTransformation, RoundsToTenthsHalvesToEven)
{
    // The list names the values this transform keeps away from; an empty list excludes nothing.
    const ApplyReferenceAndRoundTransformation round (0.0f, { referenceTime });
    const ViewValueIdentifier number (BaseNumericView::numberDisplayID);
    struct Case
    {
        double in, out;
    };
    // -23.45 is -234.5 tenths and goes to the even -234; 0.25 is 2.5 tenths and goes to 2.
    for (const auto& c : { Case { -23.46, -23.5 }, Case { -23.44, -23.4 }, Case { -23.45, -23.4 }, Case { 0.25, 0.2 },
                           Case { -0.04, 0.0 } })
    {
        const auto result = round.transform (number, c.in);
        ASSERT_TRUE (result.isDouble());
        // The expected value takes the same single-precision route, a whole number of tenths times
        // 0.1f, so the comparison can be exact.
        EXPECT_EQ ((double) result, (double) (float) ((float) std::lrint (c.out * 10.0) * 0.1f)) << c.in;
    }
    EXPECT_EQ ((double) round.transform (number, -23.44), -23.399999618530273); // single precision

    // Integers, texts and values that cannot be rounded pass unchanged.
    EXPECT_TRUE (round.transform (number, 5).isInt());
    EXPECT_EQ (round.transform (number, "x").toString(), "x");
    EXPECT_TRUE (std::isnan ((double) round.transform (number, std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ ((double) round.transform (number, -std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
    // Far beyond the range of float and of a whole number of tenths, so it has to be passed on
    // before any conversion.
    EXPECT_EQ ((double) round.transform (number, 1.0e300), 1.0e300);

    EXPECT_TRUE (round.appliesTo (number));
    EXPECT_FALSE (round.appliesTo (ViewValueIdentifier (referenceTime)));
    EXPECT_TRUE (ApplyReferenceAndRoundTransformation (0.0f, {}).appliesTo (ViewValueIdentifier (referenceTime)));

    ApplyReferenceAndRoundTransformation relative (23.0f, {});
    // -23.04 + 23 = -0.04, which rounds to 0. With the reference back at 0 the same input gives
    // -23.0.
    EXPECT_FLOAT_EQ ((float) (double) relative.transform (number, -23.04), 0.0f);
    relative.setReference (0.0f);
    EXPECT_FLOAT_EQ ((float) (double) relative.transform (number, -23.04), -23.0f);
}

TEST (ApplyReferenceAndRoundTransformation, HidesChangesThatRoundAlikeAndIsFoundInTheChain)
{
    SmallNumericView view;
    EXPECT_EQ (ApplyReferenceAndRoundTransformation::findIn (view), nullptr);
    // Placed in front, so that findIn has to walk past a transform of another type.
    view.addValueTransform (std::make_unique<ParameterNameTransform> (view, std::vector<RealtimeParameterIdentifier>(), ""));
    view.addValueTransform (std::make_unique<ApplyReferenceAndRoundTransformation> (0.0f, std::vector<juce::Identifier>()));
    ASSERT_NE (ApplyReferenceAndRoundTransformation::findIn (view), nullptr);

    view.setValue (BaseNumericView::numberDisplayID, 23.04);
    view.setValue (BaseNumericView::numberDisplayID, 23.01);
    // 23.04 and 23.01 both display as 23.0, so the second is not taken over, and getValue returns
    // the first number as it was set, unrounded.
    EXPECT_EQ ((double) view.getValue (BaseNumericView::numberDisplayID), 23.04);
}

TEST (ParameterNameTransform, FitsTheFirstNameToTheWidthAndAppendsShortNames)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    const RealtimeParameterIdentifier integrated (juce::StringArray { "Integrated Loudness", "Integrated", "IL" });
    const RealtimeParameterIdentifier shortTerm (juce::StringArray { "Short Term Loudness", "Short Term", "S" });
    const juce::Font font ("lato", "medium", 16.0f);
    // Rounded up, because a component's width is a whole number of pixels and the text must fit
    // into it.
    const auto width = [&font] (const juce::String& s) { return (int) std::ceil (font.getStringWidthFloat (s)); };

    juce::Component view;
    const ParameterNameTransform name (view, { integrated }, "");
    const ViewValueIdentifier id (BaseNumericView::parameterNameID);
    EXPECT_TRUE (name.appliesTo (id));
    EXPECT_FALSE (name.appliesTo (BaseNumericView::numberDisplayID));

    struct Case
    {
        int width;
        const char* expected;
    };
    // The names are tried from the longest to the shortest. At a width of 5 none fits, and the
    // last one is used all the same.
    for (const auto& c : { Case { width ("Integrated Loudness") + 40, "Integrated Loudness" },
                           Case { width ("Integrated") + 2, "Integrated" },
                           Case { 5, "IL" } })
    {
        view.setSize (c.width, 20);
        EXPECT_EQ (name.transform (id, "ignored").toString(), c.expected) << c.width;
    }

    view.setSize (400, 20);
    // Only the first parameter is fitted to the width; the next one is appended by its shortest
    // name.
    EXPECT_EQ (ParameterNameTransform (view, { integrated, shortTerm }, "").transform (id, {}).toString(), "Integrated Loudness + S");
    EXPECT_EQ (ParameterNameTransform (view, { integrated }, "Target").transform (id, {}).toString(), "Target");
    // Without parameters the incoming text passes through, even when a fixed text is given.
    EXPECT_EQ (ParameterNameTransform (view, {}, "Target").transform (id, "as is").toString(), "as is");
}
