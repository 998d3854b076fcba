#pragma once

namespace tulmar::Metering
{

/** Listener for the progress of a state save or restore, as a fraction from 0 to 1.
    Called synchronously on the thread that saves or restores. Listeners are never owned by the
    code that reports to them. */
class ProgressChangeCallback
{
public:
    virtual ~ProgressChangeCallback() = default;

    virtual void progressChanged (float progress) = 0;
};

} // namespace tulmar::Metering
