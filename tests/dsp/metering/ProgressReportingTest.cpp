/*
 * Checks how progress from nested operations reaches one listener. A stepper turns counted steps
 * into a running value, and an adapter maps a child's 0 to 1 onto a share of its parent's range.
 * Both can keep their value in a shared float, and since the adapter is itself a listener, a
 * stepper can report into it.
 */
#include "dsp/metering/ChildProgressChangeCallback.h"
#include "dsp/metering/ProgressStepper.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace tulmar::Metering;

struct RecordingListener : ProgressChangeCallback
{
    std::vector<float> reports;
    void progressChanged (float progress) override { reports.push_back (progress); }
};

TEST (ProgressReporting, ChildAdapterMapsIntoItsShareAndForwards)
{
    RecordingListener parent;
    float target = 0.75f;
    // Maps p to 0.75 + 0.25 p, the base staying at the target's starting value: 0.5 gives 0.875.
    ChildProgressChangeCallback child (&parent, &target, 0.25f);

    child.progressChanged (0.0f);
    child.progressChanged (0.5f);
    child.progressChanged (1.0f);

    EXPECT_EQ (parent.reports, (std::vector<float> { 0.75f, 0.875f, 1.0f }));
    EXPECT_FLOAT_EQ (target, 1.0f);
}

TEST (ProgressReporting, StepperAdvancesBySharedStepsAndClampsOnlyWhenAsked)
{
    RecordingListener parent;
    float value = 0.0f;
    ProgressStepper stepper (&parent, 3, &value, 0.75f);

    stepper.advance (1, false);
    stepper.advance (1, false);
    stepper.advance (1, false);
    EXPECT_EQ (parent.reports, (std::vector<float> { 0.25f, 0.5f, 0.75f }));
    EXPECT_FLOAT_EQ (value, 0.75f);

    // Two more steps of 0.75 / 3 = 0.25 go past 1; without the flag 1.25 is reported as it is.
    stepper.advance (2, false);
    EXPECT_FLOAT_EQ (parent.reports.back(), 1.25f);

    // Would reach 1.5, which the flag limits to 1.
    stepper.advance (1, true);
    EXPECT_FLOAT_EQ (parent.reports.back(), 1.0f);
}

TEST (ProgressReporting, WithoutListenerTheValueStillMoves)
{
    ProgressStepper ownValue (nullptr, 4, nullptr, 1.0f);
    ownValue.advance (3, false);
    EXPECT_FLOAT_EQ (ownValue.getValue(), 0.75f);

    float target = 0.5f;
    ChildProgressChangeCallback child (nullptr, &target, 0.5f);
    child.progressChanged (1.0f);
    EXPECT_FLOAT_EQ (target, 1.0f);
}

TEST (ProgressReporting, NestedAdapterAndStepperShareOneValue)
{
    // The restore of a meter: three outer steps to 0.75, then the inner operation covers the rest.
    RecordingListener parent;
    float progress = 0.0f;
    ProgressStepper outer (&parent, 3, &progress, 0.75f);
    outer.advance (1, false);
    outer.advance (1, false);
    outer.advance (1, false);

    // Built once the outer steps have left 0.75 in progress, which becomes the base of its share.
    ChildProgressChangeCallback inner (&parent, &progress, 0.25f);
    ProgressStepper innerSteps (&inner, 2, nullptr, 1.0f);
    innerSteps.advance (1, true);
    innerSteps.advance (1, true);

    EXPECT_EQ (parent.reports, (std::vector<float> { 0.25f, 0.5f, 0.75f, 0.875f, 1.0f }));
}

} // namespace
