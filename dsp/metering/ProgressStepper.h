#pragma once

#include "dsp/metering/ProgressChangeCallback.h"

namespace tulmar::Metering
{

/** Advances a progress value by fixed steps of total / numberOfSteps and reports each new value
    to an optional listener.

    The value may be shared with other steppers or adapters (pass a pointer to it); with a null
    pointer the stepper keeps a value of its own, starting at 0. Not copyable. */
class ProgressStepper
{
public:
    ProgressStepper (ProgressChangeCallback* parent, int numberOfSteps, float* value, float total);
    ~ProgressStepper();

    ProgressStepper (const ProgressStepper&) = delete;
    ProgressStepper& operator= (const ProgressStepper&) = delete;

    /** Adds `steps` steps to the value (clamped to 1 when asked) and reports it. */
    void advance (int steps, bool clampToOne);

    float getValue() const noexcept { return *value; }

private:
    ProgressChangeCallback* parent;
    float* value;
    bool ownsValue;
    float step;
};

} // namespace tulmar::Metering
