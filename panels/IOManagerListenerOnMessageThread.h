#pragma once

#include "engine/interface/IOManager.h"

/** An `Audio::IOManager::Listener` for components: the manager may report a change on the thread
    on which the host changed the buses; this passes it on on the message thread (posted when it
    came from another thread, and dropped when the listener is gone by then). Registers with the
    manager when made and leaves it when destroyed; both on the message thread. */
class IOManagerListenerOnMessageThread : public Audio::IOManager::Listener
{
public:
    explicit IOManagerListenerOnMessageThread (Audio::IOManager& manager);
    ~IOManagerListenerOnMessageThread() override;

    void connectionChanged() final;

protected:
    /** The change, on the message thread. */
    virtual void connectionChangedOnMessageThread() = 0;

    Audio::IOManager& ioManager;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (IOManagerListenerOnMessageThread)
    /** Made here, on the message thread, so that another thread only copies it. */
    const juce::WeakReference<IOManagerListenerOnMessageThread> self { this };

    JUCE_DECLARE_NON_COPYABLE (IOManagerListenerOnMessageThread)
};
