#pragma once

#include <utility>

namespace tulmar
{

/** Call only inside a catch block: writes the failure in flight, at the callback boundary named
    `where` (a timer, a listener, a paint), as one line to standard error. A failure with the
    same place and text as one reported before is not written again, so a callback that fails on
    every tick of a timer reports once. Any thread. */
void reportCallbackFailure (const char* where) noexcept;

/** Runs `f`; an exception it throws is reported (see `reportCallbackFailure`) instead of reaching
    the caller. For the JUCE callbacks through which nothing may escape into the host. */
template <typename Function>
void callCatchingFailures (const char* where, Function&& f) noexcept
{
    try
    {
        std::forward<Function> (f)();
    }
    catch (...)
    {
        reportCallbackFailure (where);
    }
}

} // namespace tulmar
