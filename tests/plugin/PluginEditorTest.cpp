// The built plug-ins open their editors: through JUCE's hosting classes (VST3 and LV2), in a real
// LV2 host with a user interface (jalv on a JACK dummy back-end) and in the Standalone, which
// then quits cleanly when asked as from a terminal. Each editor is found on the X server and must
// show its own surface. Needs a display (Xvfb).

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "support/X11Windows.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace orvala::test;

/** The editor's background and its head bar. */
const juce::Colour editorBackground { 0xff1b2028 }, headBar { 0xff171b21 };
/** The smallest editor: the main panel, the history and the true-peak panel. */
constexpr int minimumWidth = 600, minimumHeight = 500;

/** Writes what a window shows as a PNG; returns whether it shows an editor surface: mostly the
    editor's background, and its head bar across the upper part. */
bool showsEditor (unsigned long window, const juce::String& name)
{
    const auto image = readWindowImage (window);
    if (! image.isValid())
        return false;
    writePng (image, name);

    // The head bar is a row of the upper part (hosts may put a title or a banner above it).
    const int width = image.getWidth(), height = image.getHeight();
    bool headBarSeen = false;
    for (int y = 0; y < height / 3 && ! headBarSeen; ++y)
        headBarSeen = countPixels (image, { 0, y, width, 1 }, headBar, 6) > width / 2;
    return headBarSeen && countPixels (image, image.getBounds(), editorBackground, 6) > width * height / 5;
}

/** The window of the plug-in editor's OpenGL context inside the host's `window`: a window of the
    editor's size that the plug-in's connection to the X server made inside one of its own
    windows (its editor's); 0 when there is none. */
unsigned long contextWindowIn (unsigned long window)
{
    std::function<unsigned long (const XWindow&)> search = [&] (const XWindow& w) -> unsigned long {
        for (const auto& child : w.children)
        {
            if (! madeBySameConnection (w.id, window) && madeBySameConnection (child.id, w.id) && child.width >= minimumWidth
                && child.height >= minimumHeight)
                return child.id;
            if (const auto found = search (child))
                return found;
        }
        return 0;
    };
    return search (describeWindow (window));
}

/** The largest child window of `window` (depth first), for hosts that put the editor inside. */
const XWindow* largestDescendant (const XWindow& window)
{
    const XWindow* best = nullptr;
    for (const auto& child : window.children)
    {
        for (const auto* candidate : { &child, largestDescendant (child) })
            if (candidate != nullptr && (best == nullptr || candidate->width * candidate->height > best->width * best->height))
                best = candidate;
    }
    return best;
}

/** A child process, killed and reaped when it goes out of scope. */
struct ChildProcess
{
    explicit ChildProcess (std::vector<std::string> arguments)
    {
        pid = fork();
        if (pid == 0)
        {
            // A test program that ends abnormally takes its host along, rather than leaving it
            // running (and holding the test runner's output open).
            prctl (PR_SET_PDEATHSIG, SIGKILL);
            std::vector<char*> argv;
            for (auto& a : arguments)
                argv.push_back (a.data());
            argv.push_back (nullptr);
            execvp (argv[0], argv.data());
            _exit (127);
        }
    }

    ~ChildProcess() { stop (SIGTERM); }

    /** Sends `signal` and waits up to 10 s (then kills); returns the wait status. */
    int stop (int signal)
    {
        if (pid <= 0)
            return status;
        kill (pid, signal);
        for (int i = 0; i < 200; ++i)
        {
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = 0;
                return status;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        kill (pid, SIGKILL);
        waitpid (pid, &status, 0);
        pid = 0;
        return status;
    }

    bool isRunning()
    {
        return pid > 0 && waitpid (pid, &status, WNOHANG) == 0;
    }

    pid_t pid = -1;
    int status = 0;
};

/** The windows titled `title` that may hold the editor: a host may put it into a window of its
    own inside, JUCE draws it directly; at least the smallest editor's size. */
std::vector<XWindow> editorCandidates (const std::string& title)
{
    std::vector<XWindow> candidates;
    for (const auto& w : findWindowsTitled (title))
        for (const auto* candidate : { largestDescendant (w), &w })
            if (candidate != nullptr && candidate->width >= minimumWidth && candidate->height >= minimumHeight)
                candidates.push_back (*candidate);
    return candidates;
}

/** Whether a window of another process titled `title` shows the editor within `seconds`: it
    paints when its host gets round to it, and its windows may change meanwhile (the editor's
    renderer settling, a host re-parenting it), so they are looked up afresh each time. */
bool editorShownWithin (const std::string& title, const juce::String& name, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);
    for (;;)
    {
        for (const auto& candidate : editorCandidates (title))
            if (showsEditor (candidate.id, name))
                return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
    }
}

//==============================================================================
struct FormatCase
{
    const char* name;
    bool lv2;
    friend void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }
};

class PluginEditor : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display (run the suite under xvfb-run)";
        ensureJuceStarted();
    }
};

TEST_P (PluginEditor, OpensThroughJuceHostingClasses)
{
    const bool lv2 = GetParam().lv2;
    std::unique_ptr<juce::AudioPluginFormat> format;
    if (lv2)
        format = std::make_unique<juce::LV2PluginFormat>();
    else
        format = std::make_unique<juce::VST3PluginFormat>();
    const juce::String identifier = lv2 ? juce::String (ORVALA_LV2_URI) : juce::String (ORVALA_VST3_PATH);
    if (lv2)
        format->searchPathsForPlugins (juce::FileSearchPath (juce::File (ORVALA_LV2_PATH).getParentDirectory().getFullPathName()), true);
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, identifier);
    ASSERT_FALSE (found.isEmpty());
    juce::String error;
    auto plugin = format->createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 512);

    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        ScopedDisplayLock display;
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() >= minimumWidth && editor->getHeight() >= minimumHeight; }))
            << editor->getWidth() << " x " << editor->getHeight();
        ASSERT_NE (editor->getPeer(), nullptr);
        // The plug-in reads ORVALA_EDITOR_RENDERER in this process; tests/plugin/CMakeLists.txt
        // runs these tests once more with each forced choice.
        const auto renderer = juce::SystemStats::getEnvironmentVariable ("ORVALA_EDITOR_RENDERER", {});
        const auto imageName = GetParam().name + (renderer.isEmpty() ? juce::String() : "-" + renderer);
        // The plug-in paints its first frames from its own timers: on a busy machine that takes a while.
        const auto window = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
        EXPECT_TRUE (pumpUntil ([&] {
            pumpMessages (200);
            return showsEditor (window, imageName);
        }, 20000));
        if (renderer == "opengl")
        {
            EXPECT_TRUE (pumpUntil ([&] {
                pumpMessages (100);
                const auto context = contextWindowIn (window);
                return context != 0 && showsEditor (context, imageName + "-context");
            }, 20000)) << "no OpenGL context's window shows the editor";
        }
        else if (renderer == "software")
        {
            EXPECT_EQ (contextWindowIn (window), 0u) << "an OpenGL context's window, though the software renderer is chosen";
        }
        editor.reset();
    }
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginEditor, ::testing::Values (FormatCase { "VST3", false }, FormatCase { "LV2", true }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (PluginEditorHosts, JalvShowsTheLv2Editor)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display (run the suite under xvfb-run)";
    ensureJuceStarted();

    // A JACK server of our own, with the dummy back-end: no sound card and no other client.
    const auto server = "orvala_test_" + std::to_string (getpid());
    setenv ("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv ("LV2_PATH", juce::File (ORVALA_LV2_PATH).getParentDirectory().getFullPathName().toRawUTF8(), 1);

    ScopedDisplayLock display;
    ChildProcess jack ({ "jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "512" });
    ASSERT_EQ (std::system ("jack_wait --wait --timeout 60 > /dev/null"), 0) << "jackd did not start";
    ASSERT_TRUE (jack.isRunning()) << "jackd did not start";

    ChildProcess jalv ({ "jalv.gtk3", ORVALA_LV2_URI });
    EXPECT_TRUE (editorShownWithin ("ORVALA", "jalv", 60)) << "no jalv window shows the editor";
    EXPECT_TRUE (jalv.isRunning());
}

TEST (PluginEditorHosts, TheStandaloneShowsTheEditorAndQuitsCleanly)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display (run the suite under xvfb-run)";
    ensureJuceStarted();

    ScopedDisplayLock display;
    ChildProcess standalone ({ ORVALA_STANDALONE_PATH });
    EXPECT_TRUE (editorShownWithin ("ORVALA", "Standalone", 60)) << "no Standalone window shows the editor";
    ASSERT_TRUE (standalone.isRunning()) << "the Standalone exited during start-up";

    // Asked to quit as from a terminal, it quits cleanly.
    const int status = standalone.stop (SIGINT);
    ASSERT_TRUE (WIFEXITED (status)) << "ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    EXPECT_EQ (WEXITSTATUS (status), 0);
}

} // namespace
