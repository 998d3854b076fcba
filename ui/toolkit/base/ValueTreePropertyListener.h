#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

/** Names one property of one value tree. Two of them count as the same when their trees have the
    same type (an invalid tree has the empty type) and their property identifiers are equal; tree
    identity is not compared. */
struct ValueTreeProperty
{
    juce::ValueTree tree;
    juce::Identifier property;

    /** Same tree type and same property identifier. */
    bool refersToSameAs (const ValueTreeProperty& other) const
    {
        return tree.getType() == other.tree.getType() && property == other.property;
    }
};

/** Calls back when a listened property of a `juce::ValueTree` changes.

    Every callback runs later, on the message thread, through one asynchronous update: several
    changes before the delivery give one call per (tree type, property) and the callback receives
    the property's value at delivery time (a void var when the tree no longer has it).

    All operations are for the message thread. Registrations cannot be removed one by one:
    destroying the listener ends them all and cancels a pending delivery; no callback runs once the
    destructor has started. A callback that throws is reported on standard error and the delivery
    goes on with the next one, so nothing escapes into the message loop. */
class ValueTreePropertyListener : public juce::ValueTree::Listener
{
public:
    /** Receives the property that changed (the tree that actually changed) and its current value. */
    using Callback = std::function<void (const ValueTreeProperty&, const juce::var&)>;

    enum InvokeType
    {
        /** Only later changes call back. */
        whenChanged = 0,
        /** In addition, one call follows shortly after the registration with the current value. */
        nowAndWhenChanged = 2
    };

    ValueTreePropertyListener();
    ValueTreePropertyListener (const ValueTreeProperty& property, Callback callback, InvokeType invokeType);
    ~ValueTreePropertyListener() override;

    /** Registers the property with the callback. A property equal to one already registered
        (same tree type, same identifier) is ignored, even with `nowAndWhenChanged`. */
    void listenToProperty (const ValueTreeProperty& property, Callback callback, InvokeType invokeType);

    /** Registers the property with a callback that ignores its arguments and calls `f`. */
    void listenTo (const ValueTreeProperty& property, std::function<void()> f, InvokeType invokeType);

    /** Registers the tree and property the cached value refers to. The cached value refreshes itself
        synchronously when the property changes, so `f` sees the new cached value. */
    template <typename Type>
    void listenTo (juce::CachedValue<Type>& value, std::function<void()> f, InvokeType invokeType)
    {
        listenTo (ValueTreeProperty { value.getValueTree(), value.getPropertyID() }, std::move (f), invokeType);
    }

    /** The value of the first registered entry with this property identifier (whatever its tree),
        or `defaultValue` when no entry names it or its tree lacks it. Records and calls nothing. */
    juce::var getPropertyValue (const juce::Identifier& property, const juce::var& defaultValue) const;

    class Impl;

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (ValueTreePropertyListener)
    JUCE_DECLARE_NON_MOVEABLE (ValueTreePropertyListener)
};
