/*
 * Adds multiples of a precomputed step to a float and reports each result after storing it, so a
 * listener that reads the value sees the reported one.
 */
#include "dsp/metering/ProgressStepper.h"

namespace tulmar::Metering
{

ProgressStepper::ProgressStepper (ProgressChangeCallback* parentToUse, int numberOfSteps, float* valueToUse, float total)
    : parent (parentToUse),
      value (valueToUse != nullptr ? valueToUse : new float (0.0f)),
      ownsValue (valueToUse == nullptr),
      step (total / (float) numberOfSteps)
{
}

ProgressStepper::~ProgressStepper()
{
    // A value passed in belongs to the caller and must outlive the stepper.
    if (ownsValue)
        delete value;
}

void ProgressStepper::advance (int steps, bool clampToOne)
{
    float v = (float) steps * step + *value;

    if (clampToOne && v > 1.0f)
        v = 1.0f;

    *value = v;

    if (parent != nullptr)
        parent->progressChanged (v);
}

} // namespace tulmar::Metering
