/*
 * Checks how a Processing::Value is written to a juce::ValueTree and read back, and which band
 * follows from its value and tolerance. makeValue builds a filled-in sample, saved writes a value
 * into a fresh tree, and restored reads a tree into a new Value, so what a test compares has
 * passed through the stored form alone. The tests of damaged input alter the tree between saving
 * and restoring, or start from an empty one.
 */
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "profiles/ProfileKeys.h"
#include "profiles/Value.h"

#include <gtest/gtest.h>

using Processing::Value;
namespace Keys = Processing::Keys;

namespace
{
Value makeValue()
{
    tulmar::ScaleDescription scale ({ { -77.0f, 0.0f }, { -23.0f, 0.7f }, { -5.0f, 1.0f } }, "LUFS");
    return { ParameterIdentifiers::maxShortTermLoudness(), -23.0f, juce::Range<float> (-0.5f, 0.5f), scale, { -23.0f, "LU" } };
}

juce::ValueTree saved (Value value)
{
    juce::ValueTree tree ("value");
    value.save (tree);
    return tree;
}

Value restored (const juce::ValueTree& tree)
{
    Value value;
    value.restore (tree, juce::dontSendNotification);
    return value;
}
} // namespace

TEST (ProfileValue, SaveAndRestoreKeepEveryField)
{
    auto value = makeValue();
    // An empty tree restores to mandatory, so only another type shows that the type was really
    // stored.
    value.type = Value::optional;
    const auto back = restored (saved (value));
    EXPECT_EQ (back.identifier, value.identifier);
    // Checked separately, because equal identifiers only need equal text forms, which do not tell
    // names from applied modifiers.
    EXPECT_EQ (back.identifier.getModifiers(), value.identifier.getModifiers());
    EXPECT_EQ (back.type, Value::optional);
    EXPECT_EQ (back.value, -23.0f);
    EXPECT_EQ (back.tolerance, value.tolerance);
    EXPECT_EQ (back.scale, value.scale);
    EXPECT_EQ (back.scaleRelative.value, -23.0f);
    EXPECT_EQ (back.scaleRelative.unitLabel, "LU");
}

TEST (ProfileValue, StoredFormUsesTheDocumentedKeysAndTypes)
{
    const auto tree = saved (makeValue());
    // These are the seven keys checked below, so an additional property fails here.
    EXPECT_EQ (tree.getNumProperties(), 7);
    EXPECT_TRUE (tree.getProperty (Keys::identifier).isArray());
    EXPECT_TRUE (tree.getProperty (Keys::type).isInt());
    EXPECT_TRUE (tree.getProperty (Keys::value).isDouble());
    EXPECT_TRUE (tree.getProperty (Keys::tolerance)[1].isDouble());
    EXPECT_TRUE (tree.getProperty (Keys::scaleRelativeValue).isDouble());
    EXPECT_TRUE (tree.getProperty (Keys::scaleRelativeUnitLabel).isString());
    EXPECT_EQ (tree.getProperty (Keys::scale).size(), 4); // three points and the text
}

TEST (ProfileValue, ToleranceIsReadFromWhatIsStored)
{
    struct Case
    {
        const char* label;
        juce::var stored;
        float start, end;
    };
    // The start is the first element and the end the last: -1, 7, 1 gives -1 to 1. An end below
    // the start is raised to it, so 2, 1 gives 2 to 2.
    const Case cases[] = {
        { "one element", juce::Array<juce::var> { 0.75 }, 0.75f, 0.75f },
        { "empty array", juce::Array<juce::var>(), 0.0f, 0.0f },
        { "not an array", "0.5", 0.0f, 0.0f },
        { "end below start", juce::Array<juce::var> { 2.0, 1.0 }, 2.0f, 2.0f },
        { "three elements", juce::Array<juce::var> { -1.0, 7.0, 1.0 }, -1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto tree = saved (makeValue());
        tree.setProperty (Keys::tolerance, c.stored, nullptr);
        const auto back = restored (tree);
        EXPECT_EQ (back.tolerance.getStart(), c.start) << c.label;
        EXPECT_EQ (back.tolerance.getEnd(), c.end) << c.label;
    }
}

TEST (ProfileValue, BandRunsFromLowerToUpperBound)
{
    auto value = makeValue();
    EXPECT_FLOAT_EQ (value.getLowerBound(), -23.5f);
    EXPECT_FLOAT_EQ (value.getUpperBound(), -22.5f);

    // A tolerance need not contain 0: here the band shrinks to the single point -23 + 1 = -22,
    // above the value itself.
    value.tolerance = juce::Range<float> (1.0f, 1.0f);
    EXPECT_FLOAT_EQ (value.getLowerBound(), -22.0f);
    EXPECT_FLOAT_EQ (value.getUpperBound(), -22.0f);
}

TEST (ProfileValue, ScalePointsOutsideTheScaleAreNotStored)
{
    auto value = makeValue();
    tulmar::ScaleDescription scale;
    scale.addPoint ({ -60.0f, 0.0f });
    scale.addPoint ({ 0.0f, 1.0f });
    value.scale = scale;
    auto tree = saved (value);
    // A damaged stored point at position 1.2 is dropped on reading as well.
    auto stored = tree.getProperty (Keys::scale);
    // Copies of a juce::var share their array, so this insert already reaches the array held by
    // the tree.
    stored.getArray()->insert (2, juce::Array<juce::var> { 10.0, 1.2 });
    tree.setProperty (Keys::scale, stored, nullptr);
    EXPECT_EQ (restored (tree).scale, scale);
}

TEST (ProfileValue, EmptyOrIllTypedTreeGivesZerosAndEmptyTexts)
{
    const auto empty = restored (juce::ValueTree ("value"));
    EXPECT_TRUE (empty.identifier.getNames().isEmpty());
    EXPECT_EQ (empty.type, Value::mandatory);
    EXPECT_EQ (empty.value, 0.0f);
    EXPECT_TRUE (empty.scale.getPoints().empty());
    EXPECT_TRUE (empty.scaleRelative.unitLabel.empty());

    juce::ValueTree garbled ("value");
    garbled.setProperty (Keys::type, 1e300, nullptr);
    garbled.setProperty (Keys::value, juce::Array<juce::var> { 1, 2 }, nullptr);
    // This fits a double but not a float, so it comes back as an infinity, not as 0 like the type
    // above.
    garbled.setProperty (Keys::scaleRelativeValue, -1e300, nullptr);
    garbled.setProperty (Keys::scale, 17, nullptr);
    const auto back = restored (garbled);
    EXPECT_EQ ((int) back.type, 0);
    EXPECT_EQ (back.value, 0.0f);
    EXPECT_TRUE (std::isinf (back.scaleRelative.value));
    EXPECT_TRUE (back.scale.getPoints().empty());
}
