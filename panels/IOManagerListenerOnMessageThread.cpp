/*
 * Passes channel configuration changes on to the message thread, directly when already there and
 * as a posted call otherwise.
 */
#include "panels/IOManagerListenerOnMessageThread.h"

#include "engine/base/FailureReport.h"

IOManagerListenerOnMessageThread::IOManagerListenerOnMessageThread (Audio::IOManager& manager) : ioManager (manager)
{
    ioManager.addListener (this);
}

IOManagerListenerOnMessageThread::~IOManagerListenerOnMessageThread()
{
    ioManager.removeListener (this);
}

void IOManagerListenerOnMessageThread::connectionChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        Audio::guarded ("following the channel configuration", [this] { connectionChangedOnMessageThread(); });
        return;
    }

    // Captures a copy of the weak reference instead of `this`, because the listener may be
    // destroyed before the posted call runs.
    juce::MessageManager::callAsync ([self = self] {
        if (auto* listener = self.get())
            Audio::guarded ("following the channel configuration", [listener] { listener->connectionChangedOnMessageThread(); });
    });
}
