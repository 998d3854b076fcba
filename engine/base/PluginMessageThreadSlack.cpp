/*
 * Posts a task to the message thread, which checks there by name whether it is the polling thread
 * before changing its timer slack.
 */
#include "engine/base/PluginMessageThreadSlack.h"

#include "engine/base/FailureReport.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <sys/prctl.h>
#endif

namespace Audio
{

const char* const PluginMessageThreadSlack::pollingThreadName = "JUCE Plugin Message Thread";

void PluginMessageThreadSlack::relaxSoon() noexcept
{
    guarded ("relaxing the message thread", [] { juce::MessageManager::callAsync ([] { relaxThisThread(); }); });
}

bool PluginMessageThreadSlack::relaxThisThread() noexcept
{
    auto* thread = juce::Thread::getCurrentThread();

    // Null on a thread that juce::Thread did not start, so this test must precede the name lookup.
    if (thread == nullptr || thread->getThreadName() != pollingThreadName)
        return false;

#if JUCE_LINUX || JUCE_BSD
    return prctl (PR_SET_TIMERSLACK, (unsigned long) relaxedSlackNs, 0UL, 0UL, 0UL) == 0;
#else
    return false;
#endif
}

} // namespace Audio
