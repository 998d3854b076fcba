// main() of the test programs of the JUCE layers: JUCE starts before the first test, on the
// main thread (the message thread), and shuts down after the last, before static destruction.

#include "support/GuiTestSupport.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // JUCE wakes its message loop by writing to a socket pair. A thread that posts a message while
    // the loop is being torn down at the end of the run must not kill the program with SIGPIPE
    // after every test has passed: the write then simply fails.
    std::signal (SIGPIPE, SIG_IGN);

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
