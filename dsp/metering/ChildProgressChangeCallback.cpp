/*
 * Rescales progress from a start value read once at construction, so reports replace each other
 * instead of adding up: start 0.5 and scale 0.25 turn 1.0 into 0.75.
 */
#include "dsp/metering/ChildProgressChangeCallback.h"

namespace tulmar::Metering
{

ChildProgressChangeCallback::ChildProgressChangeCallback (ProgressChangeCallback* parentToUse, float* targetToUse,
                                                          float scaleToUse)
    : parent (parentToUse), target (targetToUse), scale (scaleToUse), offset (*targetToUse)
{
}

void ChildProgressChangeCallback::progressChanged (float progress)
{
    *target = progress * scale + offset;

    if (parent != nullptr)
        parent->progressChanged (*target);
}

} // namespace tulmar::Metering
