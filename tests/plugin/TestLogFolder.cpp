// The plug-ins and the Standalone under test write their constant log into a temporary folder,
// never into the user's documents.

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace
{
const bool logFolderSet = [] {
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("orvala-plugin-tests");
    return setenv ("ORVALA_CONSTANT_LOG_FOLDER", folder.getFullPathName().toRawUTF8(), 1) == 0;
}();
} // namespace
