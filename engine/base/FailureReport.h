#pragma once

#include <exception>

namespace Audio
{

/** Call only inside a catch block: writes the failure in flight, of the handler or callback named
    `what`, as one line to standard error. For callbacks whose exceptions no caller could catch
    (host callbacks, timers, property and profile handlers, component and mouse callbacks). */
void reportFailure (const char* what) noexcept;

/** Writes a failure caught elsewhere (for example by `Events::Event::notifyCatching`) the same way. */
void reportFailure (const char* what, std::exception_ptr failure) noexcept;

/** Like `reportFailure`, but a failure whose line (place and text) was written before is not
    written again: for callbacks that run on every tick of a timer or every paint. Any thread. */
void reportFailureOnce (const char* what) noexcept;
void reportFailureOnce (const char* what, std::exception_ptr failure) noexcept;

/** Runs a callback; whatever it throws ends here, written to standard error by reportFailure.
    Returns whether it ran to its end. */
template <typename Function>
bool guarded (const char* what, Function&& function) noexcept
{
    try
    {
        function();
        return true;
    }
    catch (...)
    {
        reportFailure (what);
        return false;
    }
}

/** `guarded` for callbacks that run again and again: a failure is written once
    (`reportFailureOnce`). */
template <typename Function>
bool guardedOnce (const char* what, Function&& function) noexcept
{
    try
    {
        function();
        return true;
    }
    catch (...)
    {
        reportFailureOnce (what);
        return false;
    }
}

} // namespace Audio
