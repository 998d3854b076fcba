#pragma once

// Stand-ins for the desktop's tools: a scoped environment variable (PATH, XDG_CACHE_HOME) and a
// script that records the arguments it was started with.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace orvala::test
{

/** Sets an environment variable for the lifetime of the object. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const juce::String& value) : variable (name)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        setenv (name, value.toRawUTF8(), 1);
    }
    ~ScopedEnvironment()
    {
        if (previous.has_value())
            setenv (variable, previous->c_str(), 1);
        else
            unsetenv (variable);
    }

private:
    const char* variable;
    std::optional<std::string> previous;
};

/** A stand-in for a desktop tool: a script in `folder` that writes its arguments, each ended by
    a NUL byte, into "<name>.args" beside it and exits with `exitCode`. */
inline juce::File writeStandInTool (const juce::File& folder, const juce::String& name, int exitCode)
{
    const auto script = folder.getChildFile (name);
    const auto out = folder.getChildFile (name + ".args").getFullPathName();
    script.replaceWithText ("#!/bin/sh\n: > '" + out + "'\n"
                            "for a in \"$@\"; do printf '%s\\0' \"$a\" >> '" + out + "'; done\nexit "
                            + juce::String (exitCode) + "\n",
                            false, false, "\n");
    script.setExecutePermission (true);
    return script;
}

inline juce::StringArray readArguments (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    juce::StringArray arguments;
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t start = 0;
    for (size_t i = 0; i < bytes.getSize(); ++i)
        if (data[i] == 0)
        {
            arguments.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
            start = i + 1;
        }
    return arguments;
}

} // namespace orvala::test
