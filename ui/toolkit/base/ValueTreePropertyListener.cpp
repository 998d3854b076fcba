/*
 * Turns value tree property changes into deferred callbacks. A change on a registered tree reaches
 * recordChange, which notes it in the pending list and triggers one asynchronous update;
 * handleAsyncUpdate later reads the current values and calls the matching entries. The outer class
 * forwards to an Impl that keeps both lists without a lock, so registration, changes and delivery
 * have to share the message thread.
 */
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include "engine/base/FailureReport.h"

#include <vector>

/** Listens on its own copies of the registered trees and delivers the recorded changes later. */
class ValueTreePropertyListener::Impl : public juce::ValueTree::Listener,
                                        public juce::AsyncUpdater
{
public:
    Impl() = default;

    ~Impl() override
    {
        // Unregistering comes first, so that no tree can trigger another update after the cancel.
        stopListening();
        cancelPendingUpdate();
    }

    void addEntry (const ValueTreeProperty& property, Callback callback, InvokeType invokeType)
    {
        for (const auto& entry : entries)
            if (entry->property.refersToSameAs (property))
                return;

        // Entries live on the heap: a juce::ValueTree remembers the address of the copy that a
        // listener was added to.
        auto entry = std::make_unique<Entry> (Entry { property, std::move (callback) });
        entry->property.tree.addListener (this);
        entries.push_back (std::move (entry));

        // The entry must be in the list by now, because recordChange triggers an update only when
        // some entry names the property.
        if (invokeType != whenChanged)
            recordChange (property.tree, property.property);
    }

    void stopListening()
    {
        for (auto& entry : entries)
            entry->property.tree.removeListener (this);
        entries.clear();
    }

    juce::var getPropertyValue (const juce::Identifier& property, const juce::var& defaultValue) const
    {
        for (const auto& entry : entries)
        {
            // The first entry with this identifier decides, even when its tree lacks the property
            // and a later entry of another tree type has it.
            if (entry->property.property != property)
                continue;
            const auto& tree = entry->property.tree;
            return tree.isValid() && tree.hasProperty (property) ? tree.getProperty (property) : defaultValue;
        }
        return defaultValue;
    }

    // A juce::ValueTree also reports changes in its subtrees, so the tree here can be a descendant
    // of the registered one. With "gain" registered on type A, a change of "gain" in a child of
    // type B triggers an update, but no entry matches it at delivery.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        recordChange (tree, property);
    }

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    void handleAsyncUpdate() override
    {
        const auto numPending = pending.size();
        for (size_t i = 0; i < numPending; ++i)
        {
            // A callback may record further changes, which can move the pending list.
            const ValueTreeProperty change = pending[i];
            // The copied tree shares its reference-counted node, so the property can still be read
            // when the tree's owner has let go of it meanwhile.
            const juce::var value = change.tree.getProperty (change.property);

            const auto numEntries = entries.size();
            // The count taken beforehand keeps entries added by a callback out of the pass for
            // this change, and the second bound covers a list that has become shorter. At most one
            // entry matches, since addEntry refuses equal ones.
            for (size_t e = 0; e < numEntries && e < entries.size(); ++e)
            {
                auto& entry = *entries[e];
                if (! entry.property.refersToSameAs (change))
                    continue;
                invoke (entry, change, value);
            }
        }
        pending.clear();
    }

private:
    struct Entry
    {
        ValueTreeProperty property;
        Callback callback;
    };

    // Changes are merged by tree type and identifier: three changes of one property leave one
    // pending item, which holds the tree recorded first.
    void recordChange (const juce::ValueTree& tree, const juce::Identifier& property)
    {
        const ValueTreeProperty change { tree, property };
        bool alreadyPending = false;
        for (const auto& p : pending)
            if (p.refersToSameAs (change))
                alreadyPending = true;
        if (! alreadyPending)
            pending.push_back (change);

        for (const auto& entry : entries)
        {
            if (entry->property.property == property)
            {
                triggerAsyncUpdate();
                break;
            }
        }
    }

    /** The delivery runs from the message loop, where nobody could catch. */
    static void invoke (Entry& entry, const ValueTreeProperty& change, const juce::var& value)
    {
        // The temporary string lives until the end of this full expression, so the raw pointer
        // stays valid while the callback runs.
        Audio::guarded (
            ("ValueTreePropertyListener: handler of '" + change.property.toString() + "'").toRawUTF8(),
            [&] { entry.callback (change, value); });
    }

    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<ValueTreeProperty> pending;
};

ValueTreePropertyListener::ValueTreePropertyListener() : impl (std::make_unique<Impl>()) {}

ValueTreePropertyListener::ValueTreePropertyListener (const ValueTreeProperty& property, Callback callback,
                                                      InvokeType invokeType)
    : ValueTreePropertyListener()
{
    listenToProperty (property, std::move (callback), invokeType);
}

ValueTreePropertyListener::~ValueTreePropertyListener()
{
    impl->stopListening();
    impl.reset();
}

void ValueTreePropertyListener::listenToProperty (const ValueTreeProperty& property, Callback callback,
                                                  InvokeType invokeType)
{
    impl->addEntry (property, std::move (callback), invokeType);
}

void ValueTreePropertyListener::listenTo (const ValueTreeProperty& property, std::function<void()> f,
                                          InvokeType invokeType)
{
    listenToProperty (
        property, [f = std::move (f)] (const ValueTreeProperty&, const juce::var&) { f(); }, invokeType);
}

juce::var ValueTreePropertyListener::getPropertyValue (const juce::Identifier& property,
                                                       const juce::var& defaultValue) const
{
    return impl->getPropertyValue (property, defaultValue);
}
