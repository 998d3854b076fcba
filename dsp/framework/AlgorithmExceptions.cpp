/*
 * Assembles the message text of the framework's exceptions and strips type names down to a short
 * form.
 */
#include "dsp/framework/AlgorithmExceptions.h"

namespace tulmar::AlgorithmExceptions
{

namespace
{
void removeAll (std::string& s, const std::string& part)
{
    // Each search restarts at the beginning, so a match formed by an erase is removed too. An
    // empty part would loop forever.
    for (auto pos = s.find (part); pos != std::string::npos; pos = s.find (part))
        s.erase (pos, part.size());
}
} // namespace

Error::Error (const std::string& typeName, const char* text, const std::string& details)
    : std::runtime_error (buildMessage (typeName, text, details))
{
}

std::string Error::cleanTypeName (std::string name)
{
    // Blanks go last, since the two keywords are matched with their trailing blank.
    removeAll (name, "struct ");
    removeAll (name, "class ");
    removeAll (name, "tulmar::");
    removeAll (name, " ");
    return name;
}

std::string Error::buildMessage (const std::string& typeName, const char* text, const std::string& details)
{
    const std::string fixed = text != nullptr ? text : "";
    std::string message;
    if (! typeName.empty())
        message += "[" + typeName + "] ";
    message += fixed;
    if (! fixed.empty() && ! details.empty())
        message += ": ";
    message += details;
    return message;
}

} // namespace tulmar::AlgorithmExceptions
