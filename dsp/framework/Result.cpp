/*
 * Keeps a success flag and a message list that is created on demand; text enters the list through
 * append, which leaves the flag alone, so the callers decide whether a message means failure.
 */
#include "dsp/framework/Result.h"

namespace tulmar
{

Result::Result (bool ok, const std::string& message) : ok (ok)
{
    if (! message.empty())
        append (message);
}

Result::Result (bool ok, const char* message) : ok (ok)
{
    if (message != nullptr && *message != '\0')
        append (message);
}

// Copies the list itself, so later messages in one Result do not show up in the other.
Result::Result (const Result& other)
    : ok (other.ok),
      messages (other.messages != nullptr ? std::make_unique<std::vector<std::string>> (*other.messages) : nullptr)
{
}

Result& Result::operator= (const Result& other)
{
    if (this != &other)
    {
        // The copy is made before any member changes, so running out of memory leaves this Result
        // as it was.
        auto copy = other.messages != nullptr ? std::make_unique<std::vector<std::string>> (*other.messages) : nullptr;
        ok = other.ok;
        messages = std::move (copy);
    }
    return *this;
}

void Result::append (std::string message)
{
    if (messages == nullptr)
        messages = std::make_unique<std::vector<std::string>>();
    messages->push_back (std::move (message));
}

void Result::addError (const std::string& message)
{
    append (message);
    ok = false;
}

void Result::merge (const Result& other)
{
    // Comes before the early return, so a failed other without messages still makes this Result
    // fail.
    ok = ok && other.ok;
    if (other.messages == nullptr)
        return;
    // Appending to the list being iterated could reallocate it and invalidate the loop. Merging a
    // Result of two messages with itself ends with four.
    const auto copy = *other.messages; // other may be this Result
    for (const auto& message : copy)
        append (message);
}

void Result::mergeWithPrefix (const std::string& prefix, const Result& other)
{
    ok = ok && other.ok;
    if (other.messages == nullptr)
        return;
    const auto copy = *other.messages; // other may be this Result
    for (const auto& message : copy)
        append (prefix + ": " + message);
}

std::string Result::getMessage() const
{
    std::string joined;
    if (messages == nullptr)
        return joined;
    for (std::size_t i = 0; i < messages->size(); ++i)
    {
        if (i > 0)
            joined += "; ";
        joined += (*messages)[i];
    }
    return joined;
}

const std::vector<std::string>& Result::getMessages() const noexcept
{
    // Gives callers without a list something to refer to that outlives the Result.
    static const std::vector<std::string> none;
    return messages != nullptr ? *messages : none;
}

} // namespace tulmar
