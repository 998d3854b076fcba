#pragma once

#include "ui/toolkit/RepaintAreaOptimizer.h"
#include "ui/toolkit/base/ScaleDescription.h"
#include "ui/views/AbstractView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A view that is a component: the value store of `AbstractView` joined to a `juce::Component`.
    A change of a value repaints exactly the area that shows it (`getValueArea`), merged with the
    other changes by a 30 Hz repaint optimiser. It carries the view's scale description and an
    optional chain of value transforms through which values pass before they are compared and
    shown. Opaque by default: a derived view paints its whole area or clears the flag.

    A derived view registers its identifiers with `addViewableIDs`, overrides `getValueArea` for
    each identifier whose change repaints part of it, and implements `paintView`. Layout and
    painting run on the message thread; see `AbstractView` for the threads of the values.
    Exceptions from `paintView` are reported and never reach the message loop. */
class ComponentView : public AbstractView,
                      public juce::Component
{
public:
    /** One step of a view's transform chain, owned by the view or by its predecessor. */
    class ValueTransform
    {
    public:
        virtual ~ValueTransform();

        /** Whether this transform changes values of `id`. */
        virtual bool appliesTo (ViewValueIdentifier id) const = 0;
        /** The displayed form of `value`. Runs on the thread that applies the chain. */
        virtual juce::var transform (ViewValueIdentifier id, const juce::var& value) const = 0;

        /** The next transform of the chain, or none. */
        ValueTransform* getNext() const noexcept { return next.get(); }

        /** `value` passed through every transform from `first` on that applies to `id`, in chain
            order; unchanged when `first` is null. */
        static juce::var applyChain (const ValueTransform* first, ViewValueIdentifier id, const juce::var& value);

    private:
        friend class ComponentView;
        std::unique_ptr<ValueTransform> next;
    };

    /** The repaint action of a whole view in the numeric views and the bar meter's hover. */
    static const juce::Identifier allActionId;
    /** The repaint action of a whole view after a change of its size, scale or style. */
    static const juce::Identifier updateAllActionId;

    ComponentView();
    ~ComponentView() override;

    /** Replaces the scale description and runs `scaleDescriptionChanged`, unless it equals the
        current one. Message thread (or under a `juce::MessageManagerLock`). */
    void setScaleDescription (const tulmar::ScaleDescription& description);
    const tulmar::ScaleDescription& getScaleDescription() const noexcept { return scaleDescription; }

    /** Appends `transform` at the end of the chain, then runs `valueTransformChanged`. */
    void addValueTransform (std::unique_ptr<ValueTransform> transform);
    /** The first transform of the chain, or none. */
    ValueTransform* getValueTransform() const noexcept { return valueTransform.get(); }
    /** `value` passed through this view's chain for `id`. */
    juce::var applyValueTransforms (ViewValueIdentifier id, const juce::var& value) const;

    /** Hook run after the chain changed; a controller that changes a transform in place calls it
        afterwards. Does nothing by default. */
    virtual void valueTransformChanged() {}

    tulmar::RepaintAreaOptimizer& getRepaintAreaOptimizer() noexcept { return repaintOptimizer; }

    /** Marks `area` for repaint under `action` (see `tulmar::RepaintAreaOptimizer::markArea`). */
    void markArea (const juce::Identifier& action, juce::Rectangle<int> area);
    /** Marks the whole view under `action`. */
    void markAll (const juce::Identifier& action);

    void resized() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;

protected:
    /** True when the transformed values differ (plain `juce::var` inequality without a chain). */
    bool valueDiffers (ViewValueIdentifier id, const juce::var& stored, const juce::var& incoming) override;

    /** Marks the rounded `getValueArea` of `id` under the action named after it; nothing while
        the view is not showing (a hidden view repaints fully when shown) or when the area is
        smaller than a pixel. */
    void valueChanged (ViewValueIdentifier id) override;

    /** The area, in local coordinates, that shows the value of `id`, or that a change from
        `oldValue` to `newValue` touches. Empty by default. */
    virtual juce::Rectangle<float> getValueArea (ViewValueIdentifier id, const juce::var& oldValue, const juce::var& newValue);

    /** Draws the view. Message thread. */
    virtual void paintView (juce::Graphics& g) = 0;

    virtual void scaleDescriptionChanged() {}
    virtual void afterResized() {}
    virtual void afterLookAndFeelChanged() {}

    /** `area` rounded to whole pixels: left and top to the nearest, right and bottom as the
        rounded sums of left and width, top and height. */
    static juce::Rectangle<int> roundArea (juce::Rectangle<float> area);

private:
    tulmar::RepaintAreaOptimizer repaintOptimizer { *this, 30.0f };
    tulmar::ScaleDescription scaleDescription;
    std::unique_ptr<ValueTransform> valueTransform;
};
