// The plug-in wrappers' own message thread sleeps with a longer timer slack; no other thread does.

#include "engine/base/PluginMessageThreadSlack.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <sys/prctl.h>

namespace
{

using Audio::PluginMessageThreadSlack;

std::uint64_t timerSlackOfThisThread()
{
    return (std::uint64_t) prctl (PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
}

/** A JUCE thread of the given name that tries to relax itself once. */
struct NamedThread : juce::Thread
{
    explicit NamedThread (const juce::String& name) : juce::Thread (name) {}

    void run() override
    {
        before = timerSlackOfThisThread();
        relaxed = PluginMessageThreadSlack::relaxThisThread();
        after = timerSlackOfThisThread();
    }

    std::uint64_t before = 0, after = 0;
    bool relaxed = false;
};

TEST (PluginMessageThreadSlack, OnlyTheWrappersMessageThreadIsRelaxed)
{
    struct Case
    {
        const char* name;
        bool relaxed;
    };
    for (const auto& c : { Case { PluginMessageThreadSlack::pollingThreadName, true },
                           Case { "ThreadedAudioProcessing", false }, Case { "JUCE Plugin Message", false } })
    {
        NamedThread thread (c.name);
        ASSERT_TRUE (thread.startThread());
        ASSERT_TRUE (thread.waitForThreadToExit (5000));
        EXPECT_EQ (thread.relaxed, c.relaxed) << c.name;
        EXPECT_EQ (thread.after, c.relaxed ? PluginMessageThreadSlack::relaxedSlackNs : thread.before) << c.name;
    }
}

TEST (PluginMessageThreadSlack, AnotherMessageThreadIsLeftAlone)
{
    // The test program's message thread stands for a host's or the Standalone's.
    orvala::test::ensureJuceStarted();
    const auto before = timerSlackOfThisThread();
    bool ran = false;
    PluginMessageThreadSlack::relaxSoon();
    juce::MessageManager::callAsync ([&ran] { ran = true; });
    ASSERT_TRUE (orvala::test::pumpUntil ([&ran] { return ran; }));
    EXPECT_FALSE (PluginMessageThreadSlack::relaxThisThread());
    EXPECT_EQ (timerSlackOfThisThread(), before);
}

} // namespace
