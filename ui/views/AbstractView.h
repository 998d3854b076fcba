#pragma once

#include "ui/views/ViewValueIdentifier.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <map>
#include <vector>

/** The value store of every view: values arrive as `juce::var` under the identifiers the view
    registered, are compared with the stored ones and, when they differ, stored and announced to
    the view through `valueChanged`.

    Threads: `setValue` and `getValue` may be called from any thread; a recursive lock with
    priority inheritance guards the values. `valueChanged` runs synchronously on the thread that
    called `setValue`, with the lock held, and usually touches the component: a caller other than
    the message thread must hold a `juce::MessageManagerLock`. Everything else is for the message
    thread. */
class AbstractView
{
public:
    /** The direction in which the view's scale grows. */
    enum class Orientation : juce::int32
    {
        bottomToTop = 0,
        topToBottom = 1,
        leftToRight = 2,
        rightToLeft = 3
    };

    virtual ~AbstractView();

    /** Stores `value` under `id` when it differs from the stored one (`valueDiffers`) and
        announces the change, at once or, while notifications are held, at the end of the hold.
        An identifier the view did not register is ignored. An exception from `valueDiffers` or
        `valueChanged` reaches the caller after the lock has been released. Any thread. */
    void setValue (ViewValueIdentifier id, const juce::var& value);

    /** A copy of the stored value, or of `fallback` when `id` has no entry. Any thread. */
    juce::var getValue (ViewValueIdentifier id, const juce::var& fallback = {}) const;

    /** True once `id` has an entry (from its first `setValue` on, void values included). */
    bool hasValue (ViewValueIdentifier id) const;

    /** True when `id` is one of the identifiers this view accepts. */
    bool acceptsValue (ViewValueIdentifier id) const;

    void setOrientation (Orientation newOrientation);
    Orientation getOrientation() const noexcept { return orientation; }

    /** While alive, holds back the view's change notifications; at its end each identifier that
        changed meanwhile is announced once, in the order of its first change. Holds nest: the
        outermost one delivers. Message thread. An exception from a delivery is reported and the
        remaining deliveries still run. */
    class NotificationHold
    {
    public:
        explicit NotificationHold (AbstractView& view);
        ~NotificationHold();

    private:
        AbstractView& view;
        JUCE_DECLARE_NON_COPYABLE (NotificationHold)
    };

protected:
    AbstractView() = default;

    /** Whether `incoming` differs from `stored`; by default `juce::var` inequality (the stored
        value's type decides). Runs on the setting thread under the lock. */
    virtual bool valueDiffers (ViewValueIdentifier id, const juce::var& stored, const juce::var& incoming);

    /** Run by `setOrientation`; does nothing by default. */
    virtual void orientationChanged (Orientation) {}

    /** The stored value of `id` changed. Runs on the setting thread under the lock. */
    virtual void valueChanged (ViewValueIdentifier id) = 0;

    /** Called by view constructors before any value is set; appends the identifiers not yet
        registered, in order. */
    void addViewableIDs (std::initializer_list<ViewValueIdentifier> ids);

    /** The lock that guards the values, for reading several of them as one consistent set. */
    const juce::CriticalSection& getValueLock() const noexcept { return lock; }

private:
    Orientation orientation = Orientation::bottomToTop;
    std::map<ViewValueIdentifier, juce::var> values;
    std::vector<ViewValueIdentifier> registeredIDs;
    int holdDepth = 0;
    std::vector<ViewValueIdentifier> queuedIDs;
    juce::CriticalSection lock; // recursive, priority-inheriting

    JUCE_DECLARE_NON_COPYABLE (AbstractView)
};
