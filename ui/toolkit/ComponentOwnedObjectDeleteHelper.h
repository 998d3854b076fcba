#pragma once

#include "ui/toolkit/AsyncDeleter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tulmar
{

/** Ties the life of a helper object (a listener, a synchroniser, a controller, a look-and-feel)
    to a component: when the component is deleted, the object is deleted too, at once or later on
    the message thread. The helper owns itself from `attach` on; callers keep no pointer to it.
    Message thread.

    @code
        tulmar::ComponentOwnedObjectDeleteHelper<Synchroniser>::attach (box, std::make_unique<Synchroniser> (box));
    @endcode */
template <typename T>
class ComponentOwnedObjectDeleteHelper : private juce::ComponentListener
{
public:
    /** Told just before the object goes. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void aboutToDeleteObject (juce::Component& component, T* object) = 0;
    };

    /** Hands `object` to `component`: it is deleted when the component is deleted, within the
        component's deletion or, with `deleteAsynchronously`, on a later turn of the message loop.
        Returns the object (owned by the component from now on). */
    static T* attach (juce::Component& component, std::unique_ptr<T> object, bool deleteAsynchronously = false,
                      std::unique_ptr<Listener> listener = {})
    {
        auto* raw = object.get();
        new ComponentOwnedObjectDeleteHelper (component, std::move (object), deleteAsynchronously, std::move (listener));
        return raw;
    }

private:
    ComponentOwnedObjectDeleteHelper (juce::Component& component, std::unique_ptr<T> o, bool async,
                                      std::unique_ptr<Listener> l)
        : deleteAsynchronously (async), object (std::move (o)), listener (std::move (l))
    {
        component.addComponentListener (this);
    }

    ~ComponentOwnedObjectDeleteHelper() override
    {
        listener.reset();
        object.reset();
    }

    void componentBeingDeleted (juce::Component& component) override
    {
        component.removeComponentListener (this);
        if (listener != nullptr)
            listener->aboutToDeleteObject (component, object.get());
        if (deleteAsynchronously)
            AsyncDeleter<T>::deleteLater (std::move (object));
        delete this;
    }

    const bool deleteAsynchronously;
    std::unique_ptr<T> object;
    std::unique_ptr<Listener> listener;
};

} // namespace tulmar
