#include "engine/base/FailureReport.h"

#include <exception>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

namespace Audio
{

namespace
{
/** The line that tells of the failure in flight: "ORVALA: <what> failed[: <text>]". */
std::string describeFailureInFlight (const char* what)
{
    const std::string head = std::string ("ORVALA: ") + (what != nullptr ? what : "callback") + " failed";
    try
    {
        throw;
    }
    catch (const std::exception& e)
    {
        return head + ": " + e.what();
    }
    catch (const char* text)
    {
        return head + ": " + (text != nullptr ? text : "");
    }
    catch (...)
    {
        return head;
    }
}

void write (const std::string& line)
{
    std::cerr << line << "\n" << std::flush;
}
} // namespace

void reportFailure (const char* what) noexcept
{
    try
    {
        write (describeFailureInFlight (what));
    }
    catch (...)
    {
        // Out of memory while reporting: nothing more can be said.
    }
}

void reportFailure (const char* what, std::exception_ptr failure) noexcept
{
    if (failure == nullptr)
        return;
    try
    {
        std::rethrow_exception (failure);
    }
    catch (...)
    {
        reportFailure (what);
    }
}

void reportFailureOnce (const char* what) noexcept
{
    try
    {
        const auto line = describeFailureInFlight (what);
        static std::mutex mutex;
        static std::set<std::string> written;
        {
            const std::lock_guard<std::mutex> guard (mutex);
            if (! written.insert (line).second)
                return;
        }
        write (line);
    }
    catch (...)
    {
        // Out of memory while reporting: nothing more can be said.
    }
}

void reportFailureOnce (const char* what, std::exception_ptr failure) noexcept
{
    if (failure == nullptr)
        return;
    try
    {
        std::rethrow_exception (failure);
    }
    catch (...)
    {
        reportFailureOnce (what);
    }
}

} // namespace Audio
