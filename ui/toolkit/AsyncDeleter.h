#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace tulmar
{

/** Deletes an object later on the message thread: a message that owns the object and deletes
    it with itself once it has been delivered.

    @code
        tulmar::AsyncDeleter<Helper>::deleteLater (std::move (helper));
    @endcode */
template <typename T>
class AsyncDeleter : public juce::Message
{
public:
    explicit AsyncDeleter (std::unique_ptr<T> objectToDelete) : object (std::move (objectToDelete)) {}

    void messageCallback() override {}

    /** Posts the object's deletion. When no message manager exists or it is shutting down (or
        posting fails), the object is deleted at once: it never waits in a queue that no one
        will run. Any thread that may delete a T. */
    static void deleteLater (std::unique_ptr<T> objectToDelete)
    {
        if (objectToDelete == nullptr)
            return;
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm == nullptr || mm->hasStopMessageBeenSent())
            return; // objectToDelete goes now

        // A failed post releases the message at once, and the object with it.
        (new AsyncDeleter (std::move (objectToDelete)))->post();
    }

private:
    std::unique_ptr<T> object;
};

} // namespace tulmar
