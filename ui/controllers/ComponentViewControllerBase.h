#pragma once

#include "ui/toolkit/base/ValueTreePropertyListener.h"
#include "ui/views/ComponentView.h"

#include <vector>

/** The base of the controllers that restyle a group of views (scales, colours, compliance): it
    holds its views weakly, listens to settings properties, remembers which property changed
    last, and funnels every trigger into one `update` that receives the live views. Views may be
    deleted before their controller; dead ones are dropped at the next notification.
    Message thread only. */
class ComponentViewControllerBase
{
public:
    using ViewList = std::vector<juce::WeakReference<juce::Component>>;

    ComponentViewControllerBase();
    virtual ~ComponentViewControllerBase();

    /** Appends the view (a view added twice is listed twice) and styles it at once: `update` runs
        with a list holding only this view. */
    void addView (ComponentView* view);

    /** Restyles all live views whenever the property changes, later on the message thread. */
    void listenTo (const ValueTreeProperty& property);

    /** The same for the tree and property of a cached value. */
    template <typename Type>
    void listenTo (juce::CachedValue<Type>& value)
    {
        listenTo (ValueTreeProperty { value.getValueTree(), value.getPropertyID() });
    }

    /** Drops the references to deleted views (keeping the order) and returns the list. */
    ViewList& getViews();

    /** The current value of a listened property, or `fallback`. */
    juce::var getPropertyValue (const juce::Identifier& name, const juce::var& fallback) const;

    /** The property whose change caused the current `update`; "undefined" before the first. */
    const juce::Identifier& getLastChangedProperty() const noexcept { return lastChangedProperty; }

protected:
    /** Restyles `views` (the whole live list, or one newly added view). References may be null:
        skip them. */
    virtual void update (ViewList& views) = 0;

private:
    void propertyChanged (const juce::Identifier& name);

    ViewList views;
    juce::Identifier lastChangedProperty { "undefined" };
    ValueTreePropertyListener propertyListener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ComponentViewControllerBase)
    JUCE_DECLARE_NON_COPYABLE (ComponentViewControllerBase)
};
