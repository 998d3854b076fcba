/*
 * Checks the stored form of an animation context, its equality, and the step from relative
 * fractions to a visible sample range. The converter turns a value into an array of five elements
 * and reads damaged input without failing, and TimeLineViewMath applies the fractions to the
 * scroll range. The last test joins these parts in a juce::CachedValue, where equality decides
 * whether an assignment reaches the tree.
 */
#include "engine/base/AnimationContextRel.h"
#include "engine/base/TimeLineViewMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Audio::Time;
using Audio::TimeRange;
using Converter = juce::VariantConverter<AnimationContextRel>;

// The rate is not checked, so tests can build times that the converter has to reject.
juce::var timeVar (juce::int64 position, double rate) { return juce::Array<juce::var> { position, rate }; }
juce::var rangeVar (juce::var a, juce::var b) { return juce::Array<juce::var> { a, b }; }

/** A well-formed stored value whose element `index` is replaced by `element`. */
juce::var storedWith (int index, juce::var element)
{
    // The other elements stay valid, so a deviation in the result comes from the replaced one. The
    // tests use index 0 for the current time, 2 for the content range, 3 for the scroll range and
    // 4 for the fractions.
    AnimationContextRel value;
    value.currentTime = { 5, 100.0 };
    value.contentRange = { { 0, 100.0 }, { 400, 100.0 } };
    value.scrollRange = value.contentRange;
    auto stored = Converter::toVar (value);
    // getArray points at the array inside the var, so this edits the stored value in place. An
    // index past the end would append and change the element count.
    stored.getArray()->set (index, element);
    return stored;
}
} // namespace

// A wrong element count gives the defaults for the whole value, while a bad element inside a
// five-element array resets just that field.
TEST (AnimationContextRel, ReadsEveryStoredFormWithoutFailing)
{
    const AnimationContextRel defaults;
    EXPECT_EQ (Converter::fromVar ({}), defaults);
    EXPECT_EQ (Converter::fromVar (juce::Array<juce::var> { 1, 2, 3, 4 }), defaults) << "four elements";
    EXPECT_EQ (Converter::fromVar (juce::Array<juce::var> { 1, 2, 3, 4, 5, 6 }), defaults) << "six elements";
    EXPECT_EQ (Converter::fromVar ("text"), defaults);

    // A range element: exchanged when its start lies after its end; all zero with an end rate
    // below 1, or when it is not a pair.
    EXPECT_EQ (Converter::fromVar (storedWith (2, rangeVar (timeVar (100, 100.0), timeVar (50, 100.0)))).contentRange,
               (TimeRange { { 50, 100.0 }, { 100, 100.0 } }));
    EXPECT_EQ (Converter::fromVar (storedWith (2, rangeVar (timeVar (0, 100.0), timeVar (50, 0.5)))).contentRange, TimeRange {});
    EXPECT_EQ (Converter::fromVar (storedWith (3, juce::Array<juce::var> { timeVar (0, 100.0) })).scrollRange, TimeRange {});

    // A time element that is not a pair reads as the empty time.
    EXPECT_EQ (Converter::fromVar (storedWith (0, juce::Array<juce::var> { 5 })).currentTime, Time {});

    // A fraction element that is not a pair reads as (0, 0): the detailed range collapses to the
    // start of the scroll range.
    const auto collapsed = Converter::fromVar (storedWith (4, juce::Array<juce::var> { 0.25 }));
    EXPECT_EQ (collapsed.relativeRange.start, 0.0);
    EXPECT_EQ (collapsed.relativeRange.end, 0.0);
    EXPECT_EQ (TimeLineViewMath::getVisibleRange (collapsed), (TimeRange { { 0, 100.0 }, { 0, 100.0 } }));
}

// The fourteen are two for each of the two times, four for each of the two ranges, and two
// fractions.
TEST (AnimationContextRel, EqualityComparesAllFourteenScalars)
{
    AnimationContextRel a, b;
    EXPECT_EQ (a, b);
    b.referenceTime.sampleRate = 48000.0;
    EXPECT_NE (a, b);
    b = a;
    b.relativeRange.end = std::nan ("");
    EXPECT_NE (b, b) << "a NaN field is never equal";
}

TEST (AnimationContextRel, TheDetailedRangeIsThePartOfTheScrollRange)
{
    AnimationContextRel value;
    value.scrollRange = { { 0, 100.0 }, { 400, 100.0 } };

    // Of 400 samples, 0.25 and 0.75 give 100 and 300. The exchanged pair must give the same range,
    // so the order of the fractions does not matter.
    for (const auto fractions : { AnimationContextRel::RelativeRange { 0.25, 0.75 }, AnimationContextRel::RelativeRange { 0.75, 0.25 } })
    {
        value.relativeRange = fractions;
        EXPECT_EQ (TimeLineViewMath::getVisibleRange (value), (TimeRange { { 100, 100.0 }, { 300, 100.0 } }));
    }

    const auto empty = TimeLineViewMath::getVisibleRange (AnimationContextRel {});
    EXPECT_EQ (empty.getLengthInSamples(), 0);
    EXPECT_EQ (empty.start.sampleRate, 0.0) << "nothing to show";
}

TEST (AnimationContextRel, ACachedValueWritesOnlyChangesOrAMissingProperty)
{
    const juce::Identifier property ("animationContext");
    juce::ValueTree ui ("UI");
    juce::CachedValue<AnimationContextRel> state (ui, property, nullptr, AnimationContextRel {});
    EXPECT_EQ (state.get(), AnimationContextRel {}) << "missing: the default";

    // Counts the notifications of the tree, which makes a write visible even when it would store
    // the same content.
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    } counter;
    ui.addListener (&counter);

    AnimationContextRel value;
    value.relativeRange = { 0.25, 0.75 };
    state = value;
    EXPECT_EQ (counter.changes, 1);
    state = value;
    EXPECT_EQ (counter.changes, 1) << "an equal value does not touch the tree";

    ui.removeProperty (property, nullptr);
    state.forceUpdateOfCachedValue();
    EXPECT_EQ (state.get(), AnimationContextRel {});
    // The assigned value equals the cached default, so a comparison alone would skip the write.
    // The missing property is what forces it.
    state = AnimationContextRel {};
    EXPECT_TRUE (ui.hasProperty (property)) << "written again when the property is missing";

    // Another holder of the same property reads what the first one wrote.
    state = value;
    juce::CachedValue<AnimationContextRel> other (ui, property, nullptr, AnimationContextRel {});
    EXPECT_EQ (other.get(), value);
    // The listener is a local object, so it is removed from the tree before it is destroyed.
    ui.removeListener (&counter);
}
