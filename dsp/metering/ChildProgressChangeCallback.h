#pragma once

#include "dsp/metering/ProgressChangeCallback.h"

namespace tulmar::Metering
{

/** Maps the 0..1 progress of a nested operation into a share of its parent's progress.

    Every report writes `*target = progress * scale + offset`, where offset is the value of
    `*target` when the adapter was made, and forwards the new value to the parent (if any).
    Neither the parent nor the target is owned; both must outlive the adapter. */
class ChildProgressChangeCallback : public ProgressChangeCallback
{
public:
    ChildProgressChangeCallback (ProgressChangeCallback* parent, float* target, float scale);

    void progressChanged (float progress) override;

private:
    ProgressChangeCallback* parent;
    float* target;
    float scale;
    float offset;
};

} // namespace tulmar::Metering
