#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace orvala::test
{

/** A path under the system's temporary folder that no other test process uses: ctest runs the
    tests of one program in parallel processes, so a name that merely does not exist yet is not
    enough. Nothing is created. */
inline juce::File uniqueTempPath (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (prefix + "-" + juce::String (getpid()) + "-"
                       + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

/** An empty folder of its own, removed with its content (read-only parts included). */
class ScratchFolder
{
public:
    explicit ScratchFolder (const juce::String& prefix = "orvala-test")
        : folder (uniqueTempPath (prefix))
    {
        folder.createDirectory();
    }

    ~ScratchFolder()
    {
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    const juce::File& get() const noexcept { return folder; }

    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};

} // namespace orvala::test
