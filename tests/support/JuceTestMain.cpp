// main() of the test programs of the JUCE layers: JUCE starts before the first test, on the
// main thread (the message thread), and shuts down after the last, before static destruction.

#include "support/GuiTestSupport.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Every processor built by a test (and every plug-in it loads) writes its constant log
    // into a scratch folder, never into the user's documents.
    const auto logFolder = orvala::test::uniqueTempPath ("orvala-test-logs");
    const bool ownLogFolder = ::getenv ("ORVALA_CONSTANT_LOG_FOLDER") == nullptr;

    if (ownLogFolder)
        ::setenv ("ORVALA_CONSTANT_LOG_FOLDER", logFolder.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    orvala::test::prepareDisplayForTests();
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    orvala::test::finishDisplayForTests();

    if (ownLogFolder)
        logFolder.deleteRecursively();

    return result;
}
