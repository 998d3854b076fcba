/*
 * Tests the two sources that connect JUCE values to a profile: one reads and edits a target or an
 * end of its tolerance band, the other switches an optional value on and off. Both work directly
 * on the profile they are given, so edits are checked in the profile itself. The direct calls
 * readValue, applyValue, readState and applyState show failures as exceptions, whereas getValue
 * and setValue, which JUCE calls, keep them in.
 */
#include "profiles/ProcessingValueStateValueSource.h"
#include "profiles/ProcessingValueValueSource.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using Processing::ProcessingValueValueSource;
using Mode = ProcessingValueValueSource::Mode;

namespace
{
const RealtimeParameterIdentifier integrated (juce::StringArray { "Integrated Loudness", "Integrated", "IL" });
const RealtimeParameterIdentifier dialogue (juce::StringArray { "Dialog Loudness", "Dialog", "DL" });
const RealtimeParameterIdentifier range (juce::StringArray { "Loudness Range", "LRA" });

// The dialogue value starts with another target and no band of its own, so it shows when a linked
// edit reaches it. The range is optional and starts switched off.
Processing::Profile profileWithTarget()
{
    Processing::Profile profile;
    Processing::Value target (integrated, Processing::Value::mandatory, -23.0f, {}, {});
    target.tolerance = { -1.0f, 1.0f };
    profile.addValue (target);
    profile.addValue (Processing::Value (dialogue, Processing::Value::mandatory, -20.0f, {}, {}));
    profile.addValue (Processing::Value (range, Processing::Value::optional, 20.0f, {}, {}));
    return profile;
}

// Start and end are offsets from the value, not levels: -23 with -1 and 1 means the band from -24
// to -22.
struct Band
{
    float value, start, end;
};

Band bandOf (const Processing::Profile& p, const RealtimeParameterIdentifier& id)
{
    const auto& v = p.getValue (id);
    return { v.value, v.tolerance.getStart(), v.tolerance.getEnd() };
}
} // namespace

TEST (ProfileValueSources, ReadTheValueOrAnEndOfItsBand)
{
    auto profile = profileWithTarget();
    // The bounds are read as levels: -23 + 1 = -22 for the upper and -23 - 1 = -24 for the lower.
    for (const auto& [mode, expected] : { std::pair { Mode::value, -23.0 }, std::pair { Mode::upperBound, -22.0 },
                                          std::pair { Mode::lowerBound, -24.0 } })
    {
        ProcessingValueValueSource source (integrated, profile, mode, {}, { -40.0f, 0.0f });
        EXPECT_EQ (source.readValue(), expected);
        EXPECT_EQ ((double) source.getValue(), expected);
    }
}

TEST (ProfileValueSources, EditsStayInsideTheLimits)
{
    struct Case
    {
        Mode mode;
        double input;
        Band expected;
        // Used by each case that names no start of its own.
        Band start = { -23.0f, -1.0f, 1.0f };
    };
    // Moving the value carries the band along, so 5 stops at -1, where -1 + 1 reaches the limit 0.
    // Moving a bound changes its offset alone: -30 - (-23) = -7. In the last case the end drops to
    // 0, below the start of 0.5, and pulls the start down with it.
    for (const auto& c : { Case { Mode::value, 5.0, { -1.0f, -1.0f, 1.0f } },      // the band's top stops at 0
                           Case { Mode::value, -45.0, { -39.0f, -1.0f, 1.0f } },   // and its bottom at -40
                           Case { Mode::lowerBound, -30.0, { -23.0f, -7.0f, 1.0f } },
                           Case { Mode::lowerBound, -10.0, { -23.0f, 0.0f, 1.0f } }, // not above the value
                           Case { Mode::upperBound, -30.0, { -23.0f, -1.0f, 0.0f } },
                           Case { Mode::upperBound, -30.0, { -23.0f, 0.0f, 0.0f }, { -23.0f, 0.5f, 2.0f } } })
    {
        auto profile = profileWithTarget();
        // Points into the profile, so the starting values are written in place before the source
        // is used.
        auto* edited = profile.findValue (integrated);
        edited->value = c.start.value;
        edited->tolerance = { c.start.start, c.start.end };

        ProcessingValueValueSource source (integrated, profile, c.mode, { dialogue }, { -40.0f, 0.0f });
        source.applyValue (c.input);
        const auto band = bandOf (profile, integrated);
        EXPECT_FLOAT_EQ (band.value, c.expected.value) << c.input;
        EXPECT_FLOAT_EQ (band.start, c.expected.start) << c.input;
        EXPECT_FLOAT_EQ (band.end, c.expected.end) << c.input;

        // The target and both ends are copied to the linked value, not just the part that was
        // edited.
        const auto linked = bandOf (profile, dialogue); // linked values follow
        EXPECT_FLOAT_EQ (linked.value, band.value);
        EXPECT_FLOAT_EQ (linked.start, band.start);
        EXPECT_FLOAT_EQ (linked.end, band.end);
    }
}

TEST (ProfileValueSources, ChangeMessagesOnlyForRealEdits)
{
    // Change messages are delivered asynchronously, so JUCE has to run and the loop has to be
    // pumped.
    orvala::test::ensureJuceStarted();
    auto profile = profileWithTarget();
    auto value = ProcessingValueValueSource::createValue (integrated, profile, Mode::value, {}, { -40.0f, 0.0f });

    struct Counter : juce::Value::Listener
    {
        void valueChanged (juce::Value&) override { ++count; }
        int count = 0;
    } counter;
    value.addListener (&counter);

    value.setValue (-23.0); // what it shows already
    // Gives a wrongly sent message time to arrive; checking at once would pass in either case.
    orvala::test::pumpMessages (30);
    EXPECT_EQ (counter.count, 0);
    value.setValue (-18.0);
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return counter.count == 1; }));
    EXPECT_FLOAT_EQ (profile.getValue (integrated).value, -18.0f);
    // The counter is declared after the value and destroyed before it, so it has to be removed
    // first or the value would keep a dangling pointer.
    value.removeListener (&counter);
}

TEST (ProfileValueSources, AMissingValueRaisesAfterTheEditAndControlsCarryOn)
{
    auto profile = profileWithTarget();
    const RealtimeParameterIdentifier missing (juce::StringArray { "Missing" });
    // The missing identifier comes last in the links, so the edit has passed the other two when it
    // fails.
    ProcessingValueValueSource source (integrated, profile, Mode::value, { dialogue, missing }, { -40.0f, 0.0f });

    // Nothing is rolled back: the value and the dialogue link keep -30 although the call throws.
    EXPECT_THROW (source.applyValue (-30.0), const char*);
    EXPECT_FLOAT_EQ (profile.getValue (integrated).value, -30.0f); // changed before the miss
    EXPECT_FLOAT_EQ (profile.getValue (dialogue).value, -30.0f);

    // Through JUCE's entry points the failure is reported, never thrown into the control.
    EXPECT_NO_THROW (source.setValue (-31.0));
    ProcessingValueValueSource orphan (missing, profile, Mode::value, {}, { -40.0f, 0.0f });
    EXPECT_THROW (orphan.readValue(), const char*);
    // With no value to show, the control receives a void var instead of an exception.
    EXPECT_TRUE (orphan.getValue().isVoid());
}

TEST (ProfileValueSources, StateSourceSwitchesOptionalValues)
{
    orvala::test::ensureJuceStarted();
    auto profile = profileWithTarget();
    Processing::ProcessingValueStateValueSource optional (range, profile);
    EXPECT_FALSE (optional.readState());
    optional.setValue (true);
    EXPECT_TRUE (profile.isValueEnabled (range));
    EXPECT_TRUE ((bool) optional.getValue());

    Processing::ProcessingValueStateValueSource missing (RealtimeParameterIdentifier (juce::StringArray { "Missing" }), profile);
    // A value the profile lacks makes the direct call throw, while through getValue it reads as
    // switched off.
    EXPECT_THROW (missing.applyState (true), const char*);
    EXPECT_NO_THROW (missing.setValue (true));
    EXPECT_FALSE ((bool) missing.getValue());
}
