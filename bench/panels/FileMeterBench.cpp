// Wall time and real-time factor of measuring an audio file in the dropped-file window, with the
// window open on the display and its history repainting as it does for a user. Prints the
// window's file information at the end.
//
//   orvala_bench_file_meter FILE [PROFILE]      (needs a display: xvfb-run, file_meter_hour.sh)

#include "panels/FileMeterComponent.h"
#include "support/GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>

namespace
{
/** The editor stand-in the window covers: a desktop window of the editor's usual size. */
struct Editor : juce::Component, FileMeterComponent::Host
{
    juce::Component& getFileMeterParent() override { return *this; }
    juce::ValueTree getFileMeterSettings() override { return settings; }
    juce::ValueTree settings { "UI" };
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: orvala_bench_file_meter FILE [PROFILE]\n");
        return 2;
    }
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    const juce::String profile = argc > 2 ? juce::String::fromUTF8 (argv[2]) : juce::String ("EBU R128 ('20)");

    // The atoms JUCE looks up without creating them, for a display without a window manager.
    orvala::test::prepareDisplayForTests();
    juce::ScopedJuceInitialiser_GUI juce;
    int status = 0;
    {
        Editor editor;
        editor.setSize (1200, 600);
        editor.addToDesktop (0);
        editor.setVisible (true);

        const auto start = std::chrono::steady_clock::now();
        juce::Component::SafePointer<FileMeterComponent> window (FileMeterComponent::openFile (file, editor));
        window->getProcessor().getEngine().getProfileManager().activeProfileId = profile;
        while (window != nullptr && ! window->isMeasuringFinished())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        const auto info = window->getFileInfo();
        std::printf ("%s\n", window->getInfoLines().joinIntoString ("\n").toRawUTF8());
        if (info.error.isNotEmpty() || ! (info.progress >= 1.0f))
        {
            std::fprintf (stderr, "the file was not measured\n");
            status = 1;
        }
        else
        {
            const double seconds = (double) (info.range.end.samples - info.range.start.samples) / info.range.end.sampleRate;
            std::printf ("file meter window, %.0f s, %d channels, %.0f Hz: wall time %.2f s, real-time factor %.0fx (goal: at least 300x)\n",
                         seconds, info.layout.size(), info.range.end.sampleRate, wall, seconds / wall);
        }
        delete window.getComponent();
    }
    return status;
}
