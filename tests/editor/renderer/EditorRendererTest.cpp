// What paints the editor in a host's component on the screen: an OpenGL context attached to that
// component, or JUCE's software renderer. The program runs once per value of
// ORVALA_EDITOR_RENDERER (tests/CMakeLists.txt), each run with the suites of its value: the
// switch is read once per process. What the window shows is read back from the X server (an
// OpenGL context draws into a window of its own, which is not in a component's snapshot) and
// compared with the editor's own rendering. Needs a display (Xvfb, where Mesa renders OpenGL).

#include "editor/Peer.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "support/Signals.h"
#include "support/TestPlayHead.h"
#include "support/X11Windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace orvala::test;
using Choice = EditorOpenGLContext::Choice;

unsigned long nativeWindowOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

/** Whether `shown` shows the editor as the editor's own rendering `own` does: at the points of a
    grid where `own` is flat (a 5 x 5 neighbourhood of one colour, so that the renderers'
    antialiasing cannot differ), `shown` has the same colour. */
::testing::AssertionResult showsEditor (const juce::Image& shown, const juce::Image& own)
{
    if (! shown.isValid() || shown.getWidth() < own.getWidth() || shown.getHeight() < own.getHeight())
        return ::testing::AssertionFailure() << "nothing of the editor's size read back";
    int flat = 0, same = 0;
    juce::String misses;
    for (int y = 2; y < own.getHeight() - 2; y += 12)
        for (int x = 2; x < own.getWidth() - 2; x += 12)
        {
            const auto colour = own.getPixelAt (x, y);
            if (countPixels (own, { x - 2, y - 2, 5, 5 }, colour, 0) != 25)
                continue;
            ++flat;
            if (coloursClose (pixelAt (shown, { x, y }), colour))
                ++same;
            else if (misses.length() < 300)
                misses << " (" << x << ", " << y << ")";
        }
    if (flat > 500 && same >= flat * 99 / 100)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << same << " of " << flat << " flat points as the editor draws them; unlike at" << misses;
}

/** The number of pixels in which two images of one size differ. */
int countPixelsUnlikeImage (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != pixelAt (b, { x, y }) ? 1 : 0;
    return count;
}

/** An editor put into a host's component on the screen, as a plug-in host's wrapper does. */
struct HostedEditor : ::testing::Test
{
    HostedEditor() { ensureJuceStarted(); }

    ~HostedEditor() override
    {
        editor.reset();
        window.reset();
        processor.releaseResources();
        pumpMessages (20);
    }

    void open()
    {
        editor = std::make_unique<Peer> (processor);
        host.setSize (editor->getWidth(), editor->getHeight());
        window = std::make_unique<ScopedDesktopWindow> (host, juce::Point<int> (0, 0));
        host.addAndMakeVisible (*editor);
        host.setSize (editor->getWidth(), editor->getHeight());
    }

    EditorOpenGLContext& openGL() { return editor->getOpenGLContext(); }

    /** Measures 20 s of a -20 dBFS stereo tone, fed offline: every view then shows a value. */
    void measureTone()
    {
        constexpr double fs = 48000.0;
        constexpr int blockSize = 512;
        head.playing = true;
        processor.setPlayHead (&head);
        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (fs, blockSize);
        processor.prepareToPlay (fs, blockSize);
        processor.getEngine().getState().setProperty (Audio::EngineKeys::shouldMeasure, true, nullptr);
        feedStereo (processor, head, sine (fs, 20.0, 1000.0, -20.0), blockSize);
    }

    /** The windows the X server has inside the host's window: an OpenGL context's. */
    std::vector<XWindow> childWindows() { return describeWindow (nativeWindowOf (host)).children; }

    /** Waits until the editor has settled (its rendering the same for a quarter of a second: the
        history's threads have delivered) and `window` shows it as it renders itself; writes what
        the window shows as `<Test>-<name>.png`. */
    void expectWindowShowsEditor (unsigned long window, const juce::String& name)
    {
        juce::Image shown, own;
        const bool shows = pumpUntil ([&] {
            auto before = render (*editor);
            pumpMessages (250);
            own = render (*editor);
            shown = readWindowImage (window);
            return countPixelsUnlikeImage (before, own) == 0 && showsEditor (shown, own);
        }, 60000);
        writePng (shown, name);
        EXPECT_TRUE (shows) << showsEditor (shown, own).message();
    }

    /** The context is attached to the host's component and paints the editor into its window. */
    void expectPaintsOnTheContext()
    {
        EXPECT_EQ (openGL().getTarget(), &host);
        EXPECT_TRUE (openGL().isAttached());
        EXPECT_FALSE (openGL().paintsWithSoftware());
        EXPECT_NE (juce::OpenGLContext::getContextAttachedTo (host), nullptr);
        const auto children = childWindows();
        ASSERT_EQ (children.size(), 1u) << "the context's window inside the host's";
        EXPECT_GE (children[0].width, editor->getWidth());
        EXPECT_GE (children[0].height, editor->getHeight());
        expectWindowShowsEditor (children[0].id, "opengl");
    }

    /** No context, and JUCE's software renderer paints the editor into the host's window. */
    void expectPaintsWithSoftware()
    {
        EXPECT_TRUE (openGL().paintsWithSoftware());
        EXPECT_EQ (openGL().getTarget(), nullptr);
        EXPECT_EQ (juce::OpenGLContext::getContextAttachedTo (host), nullptr);
        EXPECT_TRUE (childWindows().empty()) << "a context's window is left inside the host's";
        expectWindowShowsEditor (nativeWindowOf (host), "software");
    }

    TestPlayHead head;
    Audio::PluginProcessor processor { false };
    juce::Component host;
    std::unique_ptr<ScopedDesktopWindow> window;
    std::unique_ptr<Peer> editor;
};

/** Notes, when the first of the components it watches goes, whether a context was still attached
    to `host` then. */
struct FirstDeletionWatcher : juce::ComponentListener
{
    explicit FirstDeletionWatcher (juce::Component& h) : host (h) {}
    ~FirstDeletionWatcher() override
    {
        for (auto& c : watched)
            if (c != nullptr)
                c->removeComponentListener (this);
    }

    void watchWithDescendants (juce::Component& c)
    {
        c.addComponentListener (this);
        watched.emplace_back (&c);
        for (auto* child : c.getChildren())
            watchWithDescendants (*child);
    }

    void componentBeingDeleted (juce::Component&) override
    {
        if (seen)
            return;
        seen = true;
        contextWasAttached = juce::OpenGLContext::getContextAttachedTo (host) != nullptr;
    }

    juce::Component& host;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    bool seen = false, contextWasAttached = false;
};
} // namespace

//==============================================================================
TEST (EditorRendererChoice, TheSwitchForcesOpenGLOrSoftwareAndIsElseAutomatic)
{
    const std::pair<const char*, Choice> cases[] = {
        { "opengl", Choice::openGL },     { "OpenGL", Choice::openGL },   { " opengl\n", Choice::openGL },
        { "software", Choice::software }, { "SOFTWARE", Choice::software }, { "", Choice::automatic },
        { "automatic", Choice::automatic }, { "gl", Choice::automatic },  { "software,opengl", Choice::automatic },
    };
    for (const auto& [text, choice] : cases)
        EXPECT_EQ (EditorOpenGLContext::parseChoice (text), choice) << '"' << text << '"';
}

TEST (EditorRendererChoice, SoftwareRasterizersAreToldByTheirNames)
{
    const std::pair<const char*, bool> cases[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
        { "softpipe", true },
        { "Mesa X11 swrast", true },
        { "Software Rasterizer", true },
        { "Apple Software Renderer", true },
        { "zink (llvmpipe (LLVM 15.0.6, 256 bits))", true },
        { "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false },
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
        { "NVIDIA GeForce GTX 1080/PCIe/SSE2", false },
        { "virgl (NVIDIA GeForce RTX 3060)", false },
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ (EditorOpenGLContext::namesSoftwareRasterizer (name), software) << name;
}

//==============================================================================
using ForcedOpenGL = HostedEditor;

TEST_F (ForcedOpenGL, AttachesToTheHostsComponentPaintsAndFollowsItsParent)
{
    ASSERT_EQ (EditorOpenGLContext::environmentChoice(), Choice::openGL) << "run with ORVALA_EDITOR_RENDERER=opengl";
    measureTone();
    open();
    ASSERT_TRUE (pumpUntil ([&] { return openGL().isAttached() && openGL().getRendererName().isNotEmpty(); }, 60000))
        << openGL().describe();
    // Kept even when the renderer is a software one: the switch forces it. The bars, curves and
    // read-outs of the measured tone look as the software renderer draws them.
    expectPaintsOnTheContext();
    EXPECT_TRUE (openGL().describe().startsWith ("OpenGL (" + openGL().getRendererName())) << openGL().describe();

    // Taken out of the host's component: no context, no window of its own left there.
    host.removeChildComponent (editor.get());
    EXPECT_EQ (openGL().getTarget(), nullptr);
    EXPECT_FALSE (openGL().isAttached());
    EXPECT_EQ (juce::OpenGLContext::getContextAttachedTo (host), nullptr);
    EXPECT_TRUE (childWindows().empty());

    // Back in a host's component: attached again.
    host.addAndMakeVisible (*editor);
    EXPECT_EQ (openGL().getTarget(), &host);
    EXPECT_TRUE (pumpUntil ([&] { return openGL().isAttached() && childWindows().size() == 1; }, 60000));
}

TEST_F (ForcedOpenGL, TheContextLetsGoBeforeAnyViewOfTheEditorGoes)
{
    open();
    ASSERT_TRUE (pumpUntil ([&] { return openGL().isAttached() && openGL().getRendererName().isNotEmpty(); }, 60000));
    FirstDeletionWatcher watcher (host);
    watcher.watchWithDescendants (*editor);
    editor.reset(); // closed while it sits in the host's component, as hosts close editors
    ASSERT_TRUE (watcher.seen);
    EXPECT_FALSE (watcher.contextWasAttached) << "a view went while the context could still paint it";
    EXPECT_EQ (juce::OpenGLContext::getContextAttachedTo (host), nullptr);
    EXPECT_TRUE (childWindows().empty());
}

//==============================================================================
using ForcedSoftware = HostedEditor;

TEST_F (ForcedSoftware, NoContextIsAttachedAndTheSoftwareRendererPaints)
{
    ASSERT_EQ (EditorOpenGLContext::environmentChoice(), Choice::software) << "run with ORVALA_EDITOR_RENDERER=software";
    open();
    expectPaintsWithSoftware();
    EXPECT_EQ (openGL().describe(), "software renderer (chosen by ORVALA_EDITOR_RENDERER)");
}

//==============================================================================
using AutomaticRenderer = HostedEditor;

TEST_F (AutomaticRenderer, TheContextStaysOnlyOnAHardwareRenderer)
{
    ASSERT_EQ (EditorOpenGLContext::environmentChoice(), Choice::automatic) << "run without ORVALA_EDITOR_RENDERER";
    if (! EditorOpenGLContext::displayOffersOpenGLContexts())
        GTEST_SKIP() << "this display offers no OpenGL (the suite runs under Xvfb with Mesa)";
    open();
    EXPECT_EQ (openGL().getTarget(), &host) << "a context is tried first";
    ASSERT_TRUE (pumpUntil ([&] { return openGL().getRendererName().isNotEmpty(); }, 60000)) << openGL().describe();
    std::cout << "[ renderer ] " << openGL().getRendererName() << std::endl;
    if (EditorOpenGLContext::namesSoftwareRasterizer (openGL().getRendererName()))
    {
        expectPaintsWithSoftware(); // Mesa under Xvfb
        EXPECT_TRUE (openGL().describe().contains ("a software rasterizer")) << openGL().describe();
        // A parent of its own again: still the software renderer.
        host.removeChildComponent (editor.get());
        host.addAndMakeVisible (*editor);
        EXPECT_EQ (openGL().getTarget(), nullptr);
    }
    else
    {
        expectPaintsOnTheContext();
    }
}

//==============================================================================
// Runs on an X server without GLX (tests/CMakeLists.txt): JUCE cannot make a context there, and a
// try would end the host's process with an X error.
using OpenGLForcedWithoutGlx = HostedEditor;

TEST_F (OpenGLForcedWithoutGlx, TheSoftwareRendererPaints)
{
    ASSERT_EQ (EditorOpenGLContext::environmentChoice(), Choice::openGL);
    ASSERT_FALSE (EditorOpenGLContext::displayOffersOpenGLContexts()) << "run on an X server without GLX";
    open();
    expectPaintsWithSoftware();
    EXPECT_EQ (openGL().describe(), "software renderer (no OpenGL on this display)");
}
