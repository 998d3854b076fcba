/*
 * Checks which colour a ColoredScaleDescription gives for a value, and how a description is stored
 * as a juce::var and read back. A parameterised table covers the lookup. The other tests send
 * descriptions and colour lists through the converters, feed them malformed input, and bind a
 * description to a ValueTree property through juce::CachedValue. They share constant descriptions
 * defined at namespace scope, so a test that needs a variant changes a copy.
 */
#include "ui/controllers/ColoredScaleDescription.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Defined ahead of the descriptions that use them, since globals in one file are initialised in
// order of definition.
const juce::Colour green { 0xff008000 }, yellow { 0xffffff00 }, red { 0xffff0000 };

tulmar::ScaleDescription scaleOf (std::vector<tulmar::ScaleDescription::Point> points, std::string text = {})
{
    return tulmar::ScaleDescription (std::move (points), std::move (text));
}

// Four points make three ranges with one colour each: -70 to -31 green, -31 to -23 yellow, -23 to
// -13 red. The second number of a point is its position along the scale, from 0 to 1.
const ColoredScaleDescription loudnessBands (scaleOf ({ { -70, 0.0f }, { -31, 0.5f }, { -23, 0.8f }, { -13, 1.0f } }, "LUFS"),
                                             { green, yellow, red });

struct LookupCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    ColoredScaleDescription description;
    float value;
    juce::Colour expected;
};

class ColourLookup : public testing::TestWithParam<LookupCase> {};

TEST_P (ColourLookup, GivesTheColourOfTheRangeHoldingTheValue)
{
    EXPECT_EQ (GetParam().description.getColourForValue (GetParam().value), GetParam().expected);
}

// The two points at -30 enclose an empty range that owns yellow, so -30 itself belongs to the
// range above and gives red.
const ColoredScaleDescription equalInnerValues (scaleOf ({ { -60, 0.0f }, { -30, 0.4f }, { -30, 0.6f }, { 0, 1.0f } }),
                                                { green, yellow, red });
// Two ranges but one colour: -10 lies in the second range and takes the last colour there is.
const ColoredScaleDescription oneColour (scaleOf ({ { -60, 0.0f }, { -20, 0.5f }, { 0, 1.0f } }), { yellow });
const ColoredScaleDescription noColours (scaleOf ({ { -60, 0.0f }, { 0, 1.0f } }), {});
// Colours without a range to apply to, the counterpart of noColours.
const ColoredScaleDescription noPoints (scaleOf ({}), { green, red });

// A range includes its lower end but not its upper: -23.5 is still yellow and -23 is red. Values
// off either end take the nearest range's colour. NaN compares false with every point, so its row
// pins down the result explicitly.
INSTANTIATE_TEST_SUITE_P (
    Table, ColourLookup,
    testing::Values (
        LookupCase { "belowFirstPoint", loudnessBands, -80.0f, green },
        LookupCase { "insideFirstRange", loudnessBands, -40.0f, green },
        LookupCase { "onInnerPointTakesTheRangeStartingThere", loudnessBands, -31.0f, yellow },
        LookupCase { "justBelowInnerPoint", loudnessBands, -23.5f, yellow },
        LookupCase { "onTarget", loudnessBands, -23.0f, red },
        LookupCase { "onLastPoint", loudnessBands, -13.0f, red },
        LookupCase { "aboveLastPoint", loudnessBands, 0.0f, red },
        LookupCase { "notANumberTakesTheLastColour", loudnessBands, std::numeric_limits<float>::quiet_NaN(), red },
        LookupCase { "equalValuesSkipTheEmptyRange", equalInnerValues, -30.0f, red },
        LookupCase { "fewerColoursRepeatTheLast", oneColour, -10.0f, yellow },
        LookupCase { "fewerColoursBelowTheFirst", oneColour, -90.0f, yellow },
        LookupCase { "noColoursGivesTheFallback", noColours, -30.0f, ColoredScaleDescription::fallbackColour },
        LookupCase { "noPointsGivesTheFallback", noPoints, -30.0f, ColoredScaleDescription::fallbackColour },
        LookupCase { "emptyGivesTheFallback", ColoredScaleDescription(), 0.0f, ColoredScaleDescription::fallbackColour }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ColoredScaleDescription, ColourListStoredFormIsArgbInts)
{
    // The cast matters: 0xff008000 does not fit a signed 32-bit int and is stored as the negative
    // number -16744448.
    EXPECT_EQ (ColoredScaleDescription::coloursToVar ({ green }), juce::var (juce::Array<juce::var> { (int) 0xff008000u }));
    EXPECT_EQ (ColoredScaleDescription::coloursToVar ({}).size(), 0);
    // A void var has size 0 too, so the size alone would not show that an empty list is stored as
    // an array.
    EXPECT_TRUE (ColoredScaleDescription::coloursToVar ({}).isArray());

    // The transparent last entry shows that a stored 0 is read as a colour and not as a missing
    // value.
    const std::vector<juce::Colour> colours { green, yellow, red, juce::Colour (0x00000000) };
    EXPECT_EQ (ColoredScaleDescription::coloursFromVar (ColoredScaleDescription::coloursToVar (colours)), colours);
    EXPECT_TRUE (ColoredScaleDescription::coloursFromVar (juce::var (5)).empty());
    // A JSON round trip turns large ARGB values into 64-bit ints.
    EXPECT_EQ (ColoredScaleDescription::coloursFromVar (juce::Array<juce::var> { (juce::int64) 0xffff0000u }),
               std::vector<juce::Colour> { red });
}

TEST (ColoredScaleDescription, StoredFormRoundTripsAndDropsPointsOffTheScale)
{
    using Converter = juce::VariantConverter<ColoredScaleDescription>;
    EXPECT_EQ (Converter::fromVar (Converter::toVar (loudnessBands)), loudnessBands);

    const auto stored = Converter::toVar (loudnessBands);
    // The outer array holds the scale, then the colours. Within the scale the text follows the
    // points, so its index depends on their number.
    ASSERT_EQ (stored.size(), 2);
    EXPECT_EQ (stored[0].size(), 5); // four points and the text
    EXPECT_EQ (stored[0][4].toString(), "LUFS");
    EXPECT_EQ (stored[1][2], juce::var ((int) 0xffff0000u));

    // The middle point has position 1.5, beyond the scale's end at 1, and is the one to be
    // dropped.
    juce::var offScale = juce::Array<juce::var> {
        juce::Array<juce::var> { juce::Array<juce::var> { -60.0, 0.0 }, juce::Array<juce::var> { 3.0, 1.5 },
                                 juce::Array<juce::var> { 0.0, 1.0 }, "dB" },
        ColoredScaleDescription::coloursToVar ({ green }) };
    const auto read = Converter::fromVar (offScale);
    ASSERT_EQ (read.scale.getPoints().size(), 2u);
    // Value 0 at index 1 shows that the middle point went and the last one stayed.
    EXPECT_EQ (read.scale.getPoints()[1].value, 0.0f);
    EXPECT_EQ (read.scale.getText(), "dB");
}

TEST (ColoredScaleDescription, MalformedStoredFormsReadAsEmptyParts)
{
    using Converter = juce::VariantConverter<ColoredScaleDescription>;
    const auto good = Converter::toVar (loudnessBands);

    EXPECT_EQ (Converter::fromVar ({}), ColoredScaleDescription());
    EXPECT_EQ (Converter::fromVar ("text"), ColoredScaleDescription());
    // The first two elements are valid, but a third makes the whole form unreadable instead of
    // being ignored.
    EXPECT_EQ (Converter::fromVar (juce::Array<juce::var> { good[0], good[1], good[1] }), ColoredScaleDescription());

    // The two halves are read independently: a bad colour list leaves the scale intact, and the
    // next case shows the reverse.
    const auto noColourList = Converter::fromVar (juce::Array<juce::var> { good[0], 7 });
    EXPECT_EQ (noColourList.scale, loudnessBands.scale);
    EXPECT_TRUE (noColourList.colours.empty());

    const auto noScale = Converter::fromVar (juce::Array<juce::var> { 7, good[1] });
    EXPECT_TRUE (noScale.scale.getPoints().empty());
    EXPECT_EQ (noScale.colours, loudnessBands.colours);

    // A point that is not a [value, position] pair is left out.
    const auto badPoint = Converter::fromVar (juce::Array<juce::var> {
        juce::Array<juce::var> { juce::Array<juce::var> { 1, 2, 3 }, juce::Array<juce::var> { -60.0, 0.0 }, "" }, good[1] });
    // Only the three-element entry is lost; the valid pair after it is still read.
    ASSERT_EQ (badPoint.scale.getPoints().size(), 1u);
    EXPECT_EQ (badPoint.scale.getPoints()[0].value, -60.0f);
}

TEST (ColoredScaleDescription, CachedValueWritesOnlyChangedDescriptions)
{
    juce::ValueTree tree ("UI");
    const juce::Identifier key ("bands");
    juce::CachedValue<ColoredScaleDescription> cached (tree, key, nullptr);
    // Without the property in the tree, the cached value is a default-constructed description.
    EXPECT_EQ (cached.get(), ColoredScaleDescription());

    cached = loudnessBands;
    EXPECT_TRUE (tree.hasProperty (key));

    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    } counter;
    // Added after the first write, so the count starts at 0 and covers only the assignments below.
    tree.addListener (&counter);

    // CachedValue compares before it writes, so an equal description must not reach the tree's
    // listeners. This rests on the description's comparison covering its contents.
    cached = loudnessBands;
    EXPECT_EQ (counter.changes, 0);

    auto other = loudnessBands;
    // Changing one colour, with the scale untouched, must be enough to count as a different
    // description.
    other.colours.back() = yellow;
    cached = other;
    EXPECT_EQ (counter.changes, 1);

    // Writes past the cached value, straight into the tree; it must notice the change and convert
    // the stored form back.
    tree.setProperty (key, juce::VariantConverter<ColoredScaleDescription>::toVar (loudnessBands), nullptr);
    EXPECT_EQ (cached.get(), loudnessBands);
    // The tree keeps a plain pointer to the counter, which is destroyed before the tree.
    tree.removeListener (&counter);
}

} // namespace
