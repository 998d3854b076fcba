#include "engine/base/FailureReport.h"

#include <exception>
#include <iostream>

namespace Audio
{

void reportFailure (const char* what) noexcept
{
    try
    {
        throw;
    }
    catch (const std::exception& e)
    {
        std::cerr << "ORVALA: " << what << " failed: " << e.what() << "\n" << std::flush;
    }
    catch (const char* text)
    {
        std::cerr << "ORVALA: " << what << " failed: " << (text != nullptr ? text : "") << "\n" << std::flush;
    }
    catch (...)
    {
        std::cerr << "ORVALA: " << what << " failed\n" << std::flush;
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

} // namespace Audio
