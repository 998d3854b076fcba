/*
 * Turns the exception in flight into text and writes it to standard error once for each pair of
 * place and text. The set of pairs already seen is shared by all threads under a mutex and lasts
 * as long as the process.
 */
#include "ui/toolkit/base/CallbackFailure.h"

#include <exception>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

namespace tulmar
{

namespace
{
std::string describeCurrentException()
{
    try
    {
        // Rethrows the current exception to learn its type; with none in flight this would
        // terminate the process.
        throw;
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (const char* text)
    {
        return text != nullptr ? text : "";
    }
    catch (...)
    {
        return "unknown failure";
    }
}
} // namespace

void reportCallbackFailure (const char* where) noexcept
{
    try
    {
        const std::string text = describeCurrentException();
        // The line break keeps place and text apart, so "ab" with "c" and "a" with "bc" give
        // different keys.
        const std::string key = std::string (where != nullptr ? where : "") + '\n' + text;

        static std::mutex mutex;
        static std::set<std::string> reported;
        {
            // The lock covers the lookup only, not the slower output.
            const std::lock_guard<std::mutex> guard (mutex);
            if (! reported.insert (key).second)
                return;
        }
        std::cerr << "ORVALA: " << (where != nullptr ? where : "callback") << " failed: " << text << "\n" << std::flush;
    }
    catch (...)
    {
        // Out of memory while reporting: nothing more can be said.
    }
}

} // namespace tulmar
