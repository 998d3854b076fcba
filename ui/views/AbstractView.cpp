/*
 * Keeps a view's values and tells the view about real changes. setValue filters by registered
 * identifier, compares and stores under the lock, then either calls valueChanged or queues the
 * identifier while a NotificationHold is alive; the last hold to end delivers the queue.
 */
#include "ui/views/AbstractView.h"

#include "engine/base/FailureReport.h"

#include <algorithm>

AbstractView::~AbstractView() = default;

void AbstractView::setValue (ViewValueIdentifier id, const juce::var& value)
{
    if (! acceptsValue (id))
        return;

    const juce::ScopedLock sl (lock);
    // A first setValue creates a void entry here. Setting a void value then makes hasValue true,
    // yet by default announces nothing, as void equals void.
    auto& entry = values[id];

    if (! valueDiffers (id, entry, value))
        return;

    // Stored before the announcement, so that valueChanged reads the new value through getValue;
    // the recursive lock permits that call.
    entry = value;

    if (holdDepth > 0)
    {
        if (std::find (queuedIDs.begin(), queuedIDs.end(), id) == queuedIDs.end())
            queuedIDs.push_back (id);
        return;
    }

    valueChanged (id);
}

juce::var AbstractView::getValue (ViewValueIdentifier id, const juce::var& fallback) const
{
    const juce::ScopedLock sl (lock);
    const auto found = values.find (id);
    return found != values.end() ? found->second : fallback;
}

bool AbstractView::hasValue (ViewValueIdentifier id) const
{
    const juce::ScopedLock sl (lock);
    return values.count (id) != 0;
}

bool AbstractView::acceptsValue (ViewValueIdentifier id) const
{
    // Reads the list without the lock, which requires registration to be finished before other
    // threads set values.
    return std::find (registeredIDs.begin(), registeredIDs.end(), id) != registeredIDs.end();
}

void AbstractView::setOrientation (Orientation newOrientation)
{
    orientation = newOrientation;
    orientationChanged (newOrientation);
}

bool AbstractView::valueDiffers (ViewValueIdentifier, const juce::var& stored, const juce::var& incoming)
{
    return stored != incoming;
}

void AbstractView::addViewableIDs (std::initializer_list<ViewValueIdentifier> ids)
{
    for (auto id : ids)
        if (! acceptsValue (id))
            registeredIDs.push_back (id);
}

//==============================================================================
AbstractView::NotificationHold::NotificationHold (AbstractView& v) : view (v)
{
    const juce::ScopedLock sl (view.lock);
    ++view.holdDepth;
}

AbstractView::NotificationHold::~NotificationHold()
{
    std::vector<ViewValueIdentifier> delivered;
    {
        const juce::ScopedLock sl (view.lock);
        if (--view.holdDepth > 0)
            return;
        // Emptied under the lock but delivered after its release, so a setValue made by
        // valueChanged announces at once.
        delivered.swap (view.queuedIDs);
    }

    for (auto id : delivered)
        Audio::guardedOnce ("view notification", [this, id] { view.valueChanged (id); });
}
