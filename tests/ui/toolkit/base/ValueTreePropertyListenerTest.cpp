/*
 * Checks when and with what value ValueTreePropertyListener calls back. Each test registers
 * callbacks on a juce::ValueTree, and most then change properties and run the message loop before
 * looking at the result. Changes are not reported from inside setProperty, so an expectation
 * placed before the loop has run sees no calls yet. Registrations are told apart by the tree's
 * type and the property's name, which is why the types "Engine" and "UI" matter here.
 */
#include "ui/toolkit/base/ValueTreePropertyListener.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvala::test::drainMessages;
using orvala::test::pumpMessages;

class ValueTreePropertyListenerTest : public ::testing::Test
{
protected:
    // Messages can only be delivered once JUCE is running. The fixture's members are constructed
    // before this, so a listener belongs in the test body.
    void SetUp() override { orvala::test::ensureJuceStarted(); }

    juce::ValueTree tree { "Engine" };
    std::vector<std::pair<juce::String, juce::var>> calls;

    // Logs name and value in delivery order. The lambda holds the fixture's this pointer, so the
    // listener using it must not outlive the fixture; the listeners here are locals of the test
    // bodies.
    ValueTreePropertyListener::Callback recorder()
    {
        return [this] (const ValueTreeProperty& p, const juce::var& v) { calls.emplace_back (p.property.toString(), v); };
    }
};

TEST_F (ValueTreePropertyListenerTest, CoalescesChangesAndDeliversTheValueAtDeliveryInFirstChangeOrder)
{
    ValueTreePropertyListener listener;
    listener.listenToProperty ({ tree, "a" }, recorder(), ValueTreePropertyListener::whenChanged);
    listener.listenToProperty ({ tree, "b" }, recorder(), ValueTreePropertyListener::whenChanged);

    tree.setProperty ("a", 1, nullptr);
    tree.setProperty ("b", 10, nullptr);
    // Changing "a" again after "b" does not move it back in the queue: its single call still comes
    // first, with 3 as the value.
    tree.setProperty ("a", 2, nullptr);
    tree.setProperty ("a", 3, nullptr);
    EXPECT_TRUE (calls.empty()) << "delivery is always asynchronous";

    drainMessages();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].first, "a");
    EXPECT_EQ ((int) calls[0].second, 3);
    EXPECT_EQ (calls[1].first, "b");
    EXPECT_EQ ((int) calls[1].second, 10);
}

TEST_F (ValueTreePropertyListenerTest, InvokeTypeDecidesTheCallAfterRegistration)
{
    // Set before the listener exists, so the registration itself is the only possible cause of the
    // call.
    tree.setProperty ("now", 5, nullptr);
    ValueTreePropertyListener listener;
    listener.listenToProperty ({ tree, "now" }, recorder(), ValueTreePropertyListener::nowAndWhenChanged);
    listener.listenToProperty ({ tree, "later" }, recorder(), ValueTreePropertyListener::whenChanged);
    drainMessages();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].first, "now");
    EXPECT_EQ ((int) calls[0].second, 5);
}

TEST_F (ValueTreePropertyListenerTest, SecondRegistrationOfTheSameTypeAndPropertyIsIgnored)
{
    // Same type and property name as the fixture's tree, though a different tree, so the second
    // registration counts as a duplicate. Even its immediate call is left out.
    juce::ValueTree other { "Engine" };
    int first = 0, second = 0;
    ValueTreePropertyListener listener;
    listener.listenTo (ValueTreeProperty { tree, "x" }, [&] { ++first; }, ValueTreePropertyListener::whenChanged);
    listener.listenTo (ValueTreeProperty { other, "x" }, [&] { ++second; }, ValueTreePropertyListener::nowAndWhenChanged);

    other.setProperty ("x", 1, nullptr); // the second tree is not listened to at all
    tree.setProperty ("x", 1, nullptr);
    drainMessages();
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 0);
}

TEST_F (ValueTreePropertyListenerTest, ChildOfAnotherTypeDoesNotCallTheParentsEntry)
{
    juce::ValueTree child { "UI" };
    tree.appendChild (child, nullptr);
    ValueTreePropertyListener listener;
    listener.listenToProperty ({ tree, "x" }, recorder(), ValueTreePropertyListener::whenChanged);
    // JUCE reports a child's change to listeners on the parent as well, so the listener has to
    // compare types to ignore this one.
    child.setProperty ("x", 1, nullptr);
    // A wrong call would arrive through the message loop, so an empty list proves nothing until
    // messages have run.
    pumpMessages (50);
    EXPECT_TRUE (calls.empty());

    tree.setProperty ("x", 2, nullptr);
    drainMessages();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ ((int) calls[0].second, 2);
}

TEST_F (ValueTreePropertyListenerTest, ChangeMadeByACallbackIsNotDeliveredAgain)
{
    ValueTreePropertyListener listener;
    int count = 0;
    // If its own write counted as a change, this callback would trigger itself without end. It
    // runs once and leaves x at 101.
    listener.listenTo (ValueTreeProperty { tree, "x" }, [&] { ++count; tree.setProperty ("x", 100 + count, nullptr); },
                       ValueTreePropertyListener::whenChanged);
    tree.setProperty ("x", 1, nullptr);
    pumpMessages (100);
    EXPECT_EQ (count, 1);
}

TEST_F (ValueTreePropertyListenerTest, DestroyedListenerNeverCallsBack)
{
    int count = 0;
    {
        // The immediate call is queued too: had it been made during registration, count would not
        // be 0 at the end. Destroying the listener discards it together with the change that
        // follows.
        ValueTreePropertyListener listener ({ tree, "x" }, [&] (const ValueTreeProperty&, const juce::var&) { ++count; },
                                            ValueTreePropertyListener::nowAndWhenChanged);
        tree.setProperty ("x", 1, nullptr);
    }
    tree.setProperty ("x", 2, nullptr);
    pumpMessages (50);
    EXPECT_EQ (count, 0);
}

TEST_F (ValueTreePropertyListenerTest, CachedValueIsFreshInTheCallbackAndRemovedPropertyGivesVoid)
{
    juce::CachedValue<float> gain (tree, "gain", nullptr, 0.0f);
    ValueTreePropertyListener listener;
    // Starts at a value that is neither the default 0 nor the -6 set below, so a missing or stale
    // call shows.
    float seen = -1.0f;
    listener.listenTo (gain, [&] { seen = gain.get(); }, ValueTreePropertyListener::whenChanged);
    gain = -6.0f;
    drainMessages();
    EXPECT_FLOAT_EQ (seen, -6.0f);

    listener.listenToProperty ({ tree, "gone" }, recorder(), ValueTreePropertyListener::whenChanged);
    tree.setProperty ("gone", 1, nullptr);
    // Both changes fall into one delivery, and the value is read at that time, when the property
    // is already gone.
    tree.removeProperty ("gone", nullptr);
    drainMessages();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_TRUE (calls[0].second.isVoid());
}

TEST_F (ValueTreePropertyListenerTest, GetPropertyValueFallsBackToTheDefault)
{
    tree.setProperty ("x", 7, nullptr);
    ValueTreePropertyListener listener;
    listener.listenToProperty ({ tree, "x" }, recorder(), ValueTreePropertyListener::whenChanged);
    listener.listenToProperty ({ tree, "missing" }, recorder(), ValueTreePropertyListener::whenChanged);
    EXPECT_EQ ((int) listener.getPropertyValue ("x", 0), 7);
    // "missing" is registered but has no value, "unknown" was never registered; both give the
    // caller's default.
    EXPECT_EQ ((int) listener.getPropertyValue ("missing", 3), 3);
    EXPECT_EQ ((int) listener.getPropertyValue ("unknown", 4), 4);
}

TEST_F (ValueTreePropertyListenerTest, ThrowingCallbackDoesNotStopTheDelivery)
{
    ValueTreePropertyListener listener;
    listener.listenTo (ValueTreeProperty { tree, "a" }, [] { throw std::runtime_error ("boom"); },
                       ValueTreePropertyListener::whenChanged);
    listener.listenToProperty ({ tree, "b" }, recorder(), ValueTreePropertyListener::whenChanged);
    // "a" changes first, so its throwing callback runs before the one for "b" and could cut the
    // delivery short.
    tree.setProperty ("a", 1, nullptr);
    tree.setProperty ("b", 2, nullptr);
    drainMessages();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].first, "b");
}

} // namespace
