#pragma once

// Helpers for tests that draw: render a component into a PNG that a person can look at, probe
// pixels of the rendering at coordinates the test computes, drive the mouse through a real
// window under Xvfb, and draw text in the embedded Lato faces.
//
// No golden images: fonts and rasterisers differ between machines, so tests check colours at
// computed points (with a tolerance) and take text widths from the font.
//
// @code
//     orvala::test::ScopedLatoLookAndFeel lato;
//     MyComponent c;
//     c.setBounds (0, 0, 200, 100);
//     const auto image = orvala::test::renderToPng (c);          // <build>/test-output/<Suite>/<Test>.png
//     EXPECT_TRUE (orvala::test::pixelIs (image, { 10, 10 }, juce::Colour (0xff1b2028)));
// @endcode

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>

namespace orvala::test
{

//==============================================================================
// PNG output

/** The folder that holds the images of the running test's suite, `<build>/test-output/<Suite>`
    (created when missing). Message thread or test thread. */
juce::File testOutputFolder();

/** Writes an image as PNG into testOutputFolder(), named `<Test>.png` or `<Test>-<name>.png`,
    prints the path and returns the file. Fails the test (non-fatally) when it cannot write. */
juce::File writePng (const juce::Image& image, const juce::String& name = {});

/** Paints the component (with its children) into an ARGB image of its own size at the given
    scale. The component need not be on the desktop. Message thread. */
juce::Image render (juce::Component& component, float scale = 1.0f);

/** render() followed by writePng(); returns the image for probing. */
juce::Image renderToPng (juce::Component& component, const juce::String& name = {}, float scale = 1.0f);

//==============================================================================
// Pixel probes

/** The colour of a pixel; transparent black outside the image. */
juce::Colour pixelAt (const juce::Image& image, juce::Point<int> position);

/** True when every channel (alpha included) of the two colours differs by at most `tolerance`. */
bool coloursClose (juce::Colour a, juce::Colour b, int tolerance = 8);

/** Assertion: the pixel at `position` is `expected` within `tolerance`; on failure the message
    names the position and both colours. */
::testing::AssertionResult pixelIs (const juce::Image& image, juce::Point<int> position,
                                    juce::Colour expected, int tolerance = 8);

/** Assertion: the pixel at `position` is NOT `unexpected` (differs by more than `tolerance`). */
::testing::AssertionResult pixelIsNot (const juce::Image& image, juce::Point<int> position,
                                       juce::Colour unexpected, int tolerance = 8);

/** The number of pixels of `area` (clipped to the image) within `tolerance` of `colour`. */
int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8);

/** The number of pixels of `area` that differ from `background` by more than `tolerance`:
    a quick way to tell whether anything (text, a line) was drawn there. */
int countPixelsUnlike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background,
                       int tolerance = 8);

/** The smallest rectangle holding every pixel of `area` that differs from `background` by more
    than `tolerance`; empty when there is none. Useful to find where text actually landed. */
juce::Rectangle<int> boundsOfPixelsUnlike (const juce::Image& image, juce::Rectangle<int> area,
                                           juce::Colour background, int tolerance = 8);

//==============================================================================
// Windows and mouse

/** Called by the test main before JUCE starts. JUCE looks several window-manager atoms up
    without creating them and sends X requests with an empty atom when they are missing, which
    a bare X server without a window manager (Xvfb) answers with a fatal error. This creates
    them, on a connection that stays open until finishDisplayForTests() (so that the server does
    not reset and forget them) and that also drives the pointer. Does nothing without a display. */
void prepareDisplayForTests();

/** Closes the connection of prepareDisplayForTests(), after JUCE has shut down. */
void finishDisplayForTests();

/** Moves the X server's pointer, or presses or releases one of its buttons (1 left, 2 middle,
    3 right), as a user would; false without a display. JUCE sees the events on a later turn of
    its message loop. */
bool fakePointerMove (int screenX, int screenY);
bool fakePointerButton (int button, bool down);

/** Where the last fakePointerMove() of this process put the pointer; nothing before the first.
    The X server sends no event for a move to where the pointer already is. */
std::optional<juce::Point<int>> lastFakePointerPosition();

/** Whether the X server shows the window of a peer's native handle (mapped, and its parents
    too), so that the pointer's events reach it; false without a display. */
bool isWindowViewable (void* nativeHandle);

/** The test programs run in parallel on one X server, whose pointer and screen they share.
    A test that puts a window on the desktop holds this for as long as the window exists: the
    other processes of the same display wait for theirs (a file lock per display, taken once per
    process however many windows it shows). Message thread. */
class ScopedDisplayLock
{
public:
    ScopedDisplayLock();
    ~ScopedDisplayLock();

    JUCE_DECLARE_NON_COPYABLE (ScopedDisplayLock)
};

/** Puts a component on the desktop as a borderless window at (x, y) of the screen for the
    lifetime of this object, so that the mouse reaches it as it would reach the user's window; it
    holds the display (ScopedDisplayLock), starts with the pointer outside the window and returns
    once the X server shows the window. Message thread; needs a display (Xvfb). */
class ScopedDesktopWindow
{
public:
    explicit ScopedDesktopWindow (juce::Component& component, juce::Point<int> screenPosition = { 40, 40 });
    ~ScopedDesktopWindow();

    juce::ComponentPeer& getPeer() const;

private:
    ScopedDisplayLock displayLock;
    juce::Component& component;
    JUCE_DECLARE_NON_COPYABLE (ScopedDesktopWindow)
};

/** Drives the real pointer of the X server (Xvfb) over a component that is on the desktop, so
    that JUCE's mouse handling (hit tests, hover, drags, click counting, modal blocking) runs as it
    does for a user. Positions are in the coordinates of `root`. Each call waits until JUCE has
    handled the resulting event (up to conditionTimeoutMs; a moment where no window of JUCE's is
    under the pointer to receive it). Two clicks at one spot within JUCE's double-click time count
    as a double-click, as they would for a user. Message thread. */
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& root);
    ~MouseDriver();

    void moveTo (juce::Point<int> position);
    void press (juce::Point<int> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Point<int> position);
    void release();
    /** Move, press and release at one position. */
    void click (juce::Point<int> position);
    /** Two clicks in quick succession at one position. */
    void doubleClick (juce::Point<int> position);

    /** The component that a click at `position` would reach right now, or null. */
    juce::Component* componentAt (juce::Point<int> position) const;

private:
    struct Events;
    void movePointer (juce::Point<int> position);

    juce::Component& root;
    std::unique_ptr<Events> events;
    int heldButton = 0;
};

/** What an X window shows now (its child windows included), read back from the X server as an
    opaque ARGB image; invalid when it cannot be read. For windows that JUCE's software renderer
    does not paint, such as an OpenGL context's, which are not in a component's snapshot. Any
    thread. */
juce::Image readWindowImage (unsigned long window);

/** Sends a key press to the component that has the keyboard focus (or to `fallback` when none
    has); returns whether some component used it. Message thread. */
bool pressKey (const juce::KeyPress& key, juce::Component* fallback = nullptr);

/** Types `text` and then Return into a window as the window system hands its keys to it, whichever
    component has the keyboard (JUCE's way for every key event of the window). Message thread. */
void typeIntoWindow (juce::ComponentPeer& window, const juce::String& text);

//==============================================================================
// Lato

/** A look-and-feel that resolves the typeface names "Lato" in any case (and the default sans
    serif) to the Lato faces embedded from fonts-lato, by style name: "Regular", "Light",
    "Medium", "Semibold", "Bold"; the bold flag selects Bold; an unknown style falls back to
    Regular. Tests use it so that text is drawn in Lato without the product's styles. */
class LatoTestLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LatoTestLookAndFeel();
    ~LatoTestLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /** The embedded face of a style name (case-insensitive; unknown names give Regular). */
    juce::Typeface::Ptr getLatoFace (const juce::String& styleName);

private:
    std::map<juce::String, juce::Typeface::Ptr> faces;
};

/** Makes a LatoTestLookAndFeel the default look-and-feel for the object's lifetime (JUCE asks
    the default look-and-feel for every typeface) and clears JUCE's typeface cache on the way in
    and out, so earlier or later tests see their own mapping. Message thread. */
class ScopedLatoLookAndFeel
{
public:
    ScopedLatoLookAndFeel();
    ~ScopedLatoLookAndFeel();

    LatoTestLookAndFeel& get() noexcept { return lookAndFeel; }

private:
    LatoTestLookAndFeel lookAndFeel;
    juce::LookAndFeel* previous = nullptr;
    JUCE_DECLARE_NON_COPYABLE (ScopedLatoLookAndFeel)
};

} // namespace orvala::test
