// The built plug-ins open their editors: through JUCE's hosting classes (VST3 and LV2), in a real
// LV2 host with a user interface (jalv on a JACK dummy back-end) and in the Standalone, which
// then quits cleanly when asked as from a terminal. Each editor is found on the X server and must
// show its own surface. Needs a display (Xvfb).

#include "X11Windows.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace orvala::test;

/** The editor's background and its head bar. */
constexpr std::uint32_t editorBackground = 0x1b2028, headBar = 0x171b21;
/** The smallest editor: the main panel, the history and the true-peak panel. */
constexpr int minimumWidth = 600, minimumHeight = 500;

/** Writes what a window shows as a PNG; returns whether it shows an editor surface: mostly the
    editor's background, and its head bar across the upper part. */
bool showsEditor (unsigned long window, const juce::String& name)
{
    int width = 0, height = 0;
    const auto pixels = readWindowPixels (window, width, height);
    if (pixels.empty())
        return false;

    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (y * width + x)])));
    writePng (image, name);

    // The head bar is a row of the upper part (hosts may put a title or a banner above it).
    bool headBarSeen = false;
    for (int y = 0; y < height / 3 && ! headBarSeen; ++y)
    {
        const std::vector<std::uint32_t> row (pixels.begin() + width * y, pixels.begin() + width * (y + 1));
        headBarSeen = countPixelsNear (row, headBar) > width / 2;
    }
    return headBarSeen && countPixelsNear (pixels, editorBackground) > width * height / 5;
}

/** Whether the window of another process shows the editor within `seconds` (it paints when its
    host gets round to it). */
bool showsEditorWithin (unsigned long window, const juce::String& name, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);
    for (;;)
    {
        if (showsEditor (window, name))
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
    }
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

/** Waits up to `seconds` for a mapped window of that title of at least the editor's size, or with
    a child of that size; returns the child, else the window. */
const XWindow* waitForEditorWindow (const std::string& title, int seconds, std::vector<XWindow>& holder)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        holder = findWindowsTitled (title);
        for (const auto& w : holder)
        {
            // A host may put the editor into a window of its own inside; JUCE draws it directly.
            const auto* inner = largestDescendant (w);
            for (const auto* candidate : { inner, &w })
                if (candidate != nullptr && candidate->width >= minimumWidth && candidate->height >= minimumHeight)
                    return candidate;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }
    return nullptr;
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
        // The plug-in paints its first frames from its own timers: on a busy machine that takes a while.
        const auto window = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
        EXPECT_TRUE (pumpUntil ([&] {
            pumpMessages (200);
            return showsEditor (window, GetParam().name);
        }, 20000));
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
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    ASSERT_TRUE (jack.isRunning()) << "jackd did not start";

    ChildProcess jalv ({ "jalv.gtk3", ORVALA_LV2_URI });
    std::vector<XWindow> windows;
    const auto* editor = waitForEditorWindow ("ORVALA", 30, windows);
    ASSERT_NE (editor, nullptr) << "no jalv window with the editor";
    EXPECT_TRUE (showsEditorWithin (editor->id, "jalv", 20));
    EXPECT_TRUE (jalv.isRunning());
}

TEST (PluginEditorHosts, TheStandaloneShowsTheEditorAndQuitsCleanly)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display (run the suite under xvfb-run)";
    ensureJuceStarted();

    ScopedDisplayLock display;
    ChildProcess standalone ({ ORVALA_STANDALONE_PATH });
    std::vector<XWindow> windows;
    const auto* editor = waitForEditorWindow ("ORVALA", 30, windows);
    ASSERT_NE (editor, nullptr) << "no Standalone window with the editor";
    EXPECT_TRUE (showsEditorWithin (editor->id, "Standalone", 20));
    ASSERT_TRUE (standalone.isRunning()) << "the Standalone exited during start-up";

    // Asked to quit as from a terminal, it quits cleanly.
    const int status = standalone.stop (SIGINT);
    ASSERT_TRUE (WIFEXITED (status)) << "ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    EXPECT_EQ (WEXITSTATUS (status), 0);
}

} // namespace
