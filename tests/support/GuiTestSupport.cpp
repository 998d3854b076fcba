#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include "support/X11Windows.h"

#include <OrvalaBinaryData.h>

#include <cstdlib>
#include <iostream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvala::test
{

//==============================================================================
namespace
{
juce::String safeFileName (const char* text)
{
    // Parameterised tests carry "/" in their names.
    return juce::File::createLegalFileName (juce::String (text).replaceCharacter ('/', '_'));
}

juce::String hex (juce::Colour c)
{
    return "0x" + c.toDisplayString (true).toLowerCase();
}
} // namespace

juce::File testOutputFolder()
{
    juce::String suite = "NoTest";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        suite = safeFileName (info->test_suite_name());

    const auto folder = juce::File (ORVALA_TEST_OUTPUT_FOLDER).getChildFile (suite);
    folder.createDirectory();
    return folder;
}

juce::File writePng (const juce::Image& image, const juce::String& name)
{
    juce::String base = "image";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        base = safeFileName (info->name());

    const auto file = testOutputFolder().getChildFile (base + (name.isEmpty() ? "" : "-" + name) + ".png");
    file.deleteFile();

    bool written = false;
    if (image.isValid())
    {
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        written = out.openedOk() && png.writeImageToStream (image, out);
    }

    if (written)
        std::cout << "[ image    ] " << file.getFullPathName() << std::endl;
    else
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}

juce::Image render (juce::Component& component, float scale)
{
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return {};

    // A snapshot of an opaque component is RGB; probes compare alpha too, so always ARGB.
    auto snapshot = component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    return snapshot.convertedToFormat (juce::Image::ARGB);
}

juce::Image renderToPng (juce::Component& component, const juce::String& name, float scale)
{
    auto image = render (component, scale);
    writePng (image, name);
    return image;
}

//==============================================================================
juce::Colour pixelAt (const juce::Image& image, juce::Point<int> position)
{
    if (! image.isValid() || ! image.getBounds().contains (position))
        return juce::Colours::transparentBlack;
    return image.getPixelAt (position.x, position.y);
}

bool coloursClose (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
        && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

::testing::AssertionResult pixelIs (const juce::Image& image, juce::Point<int> position, juce::Colour expected,
                                    int tolerance)
{
    const auto actual = pixelAt (image, position);
    if (coloursClose (actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << position.x << ", " << position.y << ") is "
                                         << hex (actual) << ", expected " << hex (expected) << " +-"
                                         << tolerance;
}

::testing::AssertionResult pixelIsNot (const juce::Image& image, juce::Point<int> position, juce::Colour unexpected,
                                       int tolerance)
{
    const auto actual = pixelAt (image, position);
    if (! coloursClose (actual, unexpected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << position.x << ", " << position.y << ") is "
                                         << hex (actual) << ", expected anything but " << hex (unexpected);
}

namespace
{
template <typename Visit>
void forEachPixel (const juce::Image& image, juce::Rectangle<int> area, Visit&& visit)
{
    if (! image.isValid())
        return;
    area = area.getIntersection (image.getBounds());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            visit (x, y, data.getPixelColour (x, y));
}
} // namespace

int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    forEachPixel (image, area, [&] (int, int, juce::Colour c) { count += coloursClose (c, colour, tolerance) ? 1 : 0; });
    return count;
}

int countPixelsUnlike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance)
{
    int count = 0;
    forEachPixel (image, area, [&] (int, int, juce::Colour c) { count += coloursClose (c, background, tolerance) ? 0 : 1; });
    return count;
}

juce::Rectangle<int> boundsOfPixelsUnlike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background,
                                           int tolerance)
{
    juce::Rectangle<int> bounds;
    forEachPixel (image, area, [&] (int x, int y, juce::Colour c) {
        if (coloursClose (c, background, tolerance))
            return;
        const juce::Rectangle<int> pixel (x, y, 1, 1);
        bounds = bounds.isEmpty() ? pixel : bounds.getUnion (pixel);
    });
    return bounds;
}

//==============================================================================
namespace
{
// One lock per process, however many windows a test shows at a time.
int displayLockUsers = 0;
int displayLockFile = -1;
} // namespace

ScopedDisplayLock::ScopedDisplayLock()
{
    if (displayLockUsers++ > 0)
        return;
    const auto display = juce::File::createLegalFileName (juce::SystemStats::getEnvironmentVariable ("DISPLAY", "none"));
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("orvala-test-display-" + display + ".lock");
    displayLockFile = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (displayLockFile >= 0 && ::flock (displayLockFile, LOCK_EX) != 0)
    {
        ::close (displayLockFile); // the test goes on without the lock
        displayLockFile = -1;
    }
}

ScopedDisplayLock::~ScopedDisplayLock()
{
    if (--displayLockUsers > 0 || displayLockFile < 0)
        return;
    ::close (displayLockFile); // releases the lock
    displayLockFile = -1;
}

ScopedDesktopWindow::ScopedDesktopWindow (juce::Component& c, juce::Point<int> screenPosition)
    : component (c)
{
    // The pointer starts outside the window (in the screen's far corner, where no test puts a
    // window), wherever an earlier test left it.
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
    fakePointerMove (screen.getRight() - 1, screen.getBottom() - 1);
    component.setTopLeftPosition (screenPosition);
    component.setOpaque (true);
    component.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow);
    component.setVisible (true);
    component.toFront (false);
    // Pointer events reach the window once the server has mapped it.
    EXPECT_TRUE (pumpUntil ([this] { return isWindowViewable (component.getWindowHandle()); }))
        << "the window never showed";
}

ScopedDesktopWindow::~ScopedDesktopWindow()
{
    if (component.isOnDesktop())
        component.removeFromDesktop();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

juce::ComponentPeer& ScopedDesktopWindow::getPeer() const
{
    auto* peer = component.getPeer();
    jassert (peer != nullptr);
    return *peer;
}

//==============================================================================
namespace
{
/** How long the driver waits for an event that no window of JUCE's is there to receive: the
    pointer over no window, or over another program's. */
constexpr int noReceiverMs = 20;

/** Whether a window of JUCE's shows at the screen position, to receive the pointer's events. */
bool juceWindowAt (juce::Point<int> screen)
{
    return juce::Desktop::getInstance().findComponentAt (screen) != nullptr;
}

bool mainButtonDown()
{
    return juce::Desktop::getInstance().getMainMouseSource().getCurrentModifiers().isAnyMouseButtonDown();
}
} // namespace

/** Notes the screen position of every mouse event it is told of. */
struct PositionNotes : juce::MouseListener
{
    void note (const juce::MouseEvent& e) { seen.add (e.getScreenPosition()); }
    void mouseMove (const juce::MouseEvent& e) override { note (e); }
    void mouseEnter (const juce::MouseEvent& e) override { note (e); }
    void mouseExit (const juce::MouseEvent& e) override { note (e); }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // The dragged component may have moved itself before this listener is told, which moves
        // the event's screen position with it; its offset from the press does not move.
        seen.add (e.source.getLastMouseDownPosition().roundToInt() + e.getOffsetFromDragStart());
    }

    juce::Array<juce::Point<int>> seen;
};

/** The events JUCE handed to the root's components, and those the desktop's listeners heard of
    anywhere: these include the moves the desktop makes up from its poll of the pointer (every
    100 ms, and for components blocked by a modal one), which no component has handled. */
struct MouseDriver::Events
{
    explicit Events (juce::Component& r) : root (&r)
    {
        r.addMouseListener (&delivered, true);
        juce::Desktop::getInstance().addGlobalMouseListener (&anywhere);
    }

    ~Events()
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (&anywhere);
        if (root != nullptr)
            root->removeMouseListener (&delivered);
    }

    void clear()
    {
        delivered.seen.clear();
        anywhere.seen.clear();
    }

    /** Whether JUCE has handled the pointer at `screen`: the root's components when they can
        receive it, else anything JUCE's desktop reports there. */
    bool seenAt (juce::Point<int> screen) const
    {
        auto* target = juce::Desktop::getInstance().findComponentAt (screen);
        const bool ours = root != nullptr && target != nullptr && (target == root || root->isParentOf (target))
                       && ! target->isCurrentlyBlockedByAnotherModalComponent();
        return (ours ? delivered : anywhere).seen.contains (screen);
    }

    juce::Component::SafePointer<juce::Component> root;
    PositionNotes delivered, anywhere;
};

MouseDriver::MouseDriver (juce::Component& r)
    : root (r), events (std::make_unique<Events> (r))
{
}

MouseDriver::~MouseDriver()
{
    if (heldButton != 0)
        release();
}

void MouseDriver::movePointer (juce::Point<int> position)
{
    if (root.getPeer() == nullptr)
    {
        ADD_FAILURE() << "MouseDriver: the component is not on the desktop";
        return;
    }
    const auto screen = root.localPointToGlobal (position);
    events->clear();
    const bool moves = lastFakePointerPosition() != screen;
    if (! fakePointerMove (screen.x, screen.y))
    {
        ADD_FAILURE() << "MouseDriver: no display to drive";
        return;
    }
    if (! moves)
        return; // the server sends nothing, and JUCE has seen the pointer here

    // Over a window of JUCE's an event arrives at the new position (for a component blocked by
    // a modal one, from the desktop's poll of the pointer); elsewhere JUCE only sees the pointer
    // leave its windows.
    const bool handled = juceWindowAt (screen)
        ? pumpUntil ([&] { return events->seenAt (screen); })
        : pumpUntil ([] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == nullptr; });
    EXPECT_TRUE (handled) << "MouseDriver: JUCE never saw the pointer at " << screen.toString();
}

void MouseDriver::moveTo (juce::Point<int> position)
{
    movePointer (position);
}

void MouseDriver::dragTo (juce::Point<int> position)
{
    movePointer (position);
}

void MouseDriver::press (juce::Point<int> position, juce::ModifierKeys buttons)
{
    movePointer (position);
    heldButton = buttons.isRightButtonDown() ? 3 : buttons.isMiddleButtonDown() ? 2 : 1;
    fakePointerButton (heldButton, true);
    const auto screen = root.localPointToGlobal (position);
    if (juceWindowAt (screen))
        EXPECT_TRUE (pumpUntil ([] { return mainButtonDown(); })) << "MouseDriver: JUCE never saw the press at " << screen.toString();
    else
        pumpUntil ([] { return mainButtonDown(); }, noReceiverMs);
}

void MouseDriver::release()
{
    if (heldButton == 0)
        return;
    // The window that had the press receives the release, wherever the pointer is now.
    const bool pressSeen = mainButtonDown();
    fakePointerButton (heldButton, false);
    heldButton = 0;
    if (pressSeen)
        EXPECT_TRUE (pumpUntil ([] { return ! mainButtonDown(); })) << "MouseDriver: JUCE never saw the release";
    else
        pumpUntil ([] { return ! mainButtonDown(); }, noReceiverMs);
}

void MouseDriver::click (juce::Point<int> position)
{
    press (position);
    release();
}

void MouseDriver::doubleClick (juce::Point<int> position)
{
    click (position);
    click (position);
}

juce::Component* MouseDriver::componentAt (juce::Point<int> position) const
{
    return root.getComponentAt (position);
}

juce::Image readWindowImage (unsigned long window)
{
    int width = 0, height = 0;
    const auto pixels = readWindowPixels (window, width, height);
    if (pixels.empty())
        return {};
    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.setPixelColour (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (y * width + x)])));
    return image;
}

bool pressKey (const juce::KeyPress& key, juce::Component* fallback)
{
    auto* target = juce::Component::getCurrentlyFocusedComponent();
    if (target == nullptr)
        target = fallback;
    if (target == nullptr)
        return false;

    if (auto* peer = target->getPeer())
        return peer->handleKeyPress (key);

    // Off the desktop: the focused component and its parents, as a peer would ask them.
    for (auto* c = target; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
            return true;
    return false;
}

void typeIntoWindow (juce::ComponentPeer& window, const juce::String& text)
{
    for (const auto character : text)
        window.handleKeyPress ((int) character, character);
    window.handleKeyPress (juce::KeyPress::returnKey, 0);
}

//==============================================================================
LatoTestLookAndFeel::LatoTestLookAndFeel() = default;
LatoTestLookAndFeel::~LatoTestLookAndFeel() = default;

juce::Typeface::Ptr LatoTestLookAndFeel::getLatoFace (const juce::String& styleName)
{
    static const char* const styles[] = { "Regular", "Light", "Medium", "Semibold", "Bold" };

    juce::String style = "Regular";
    for (const auto* s : styles)
        if (styleName.trim().equalsIgnoreCase (s))
            style = s;

    auto& face = faces[style];
    if (face == nullptr)
    {
        const auto fileName = "Lato-" + style + ".ttf";
        for (int i = 0; i < OrvalaBinaryData::namedResourceListSize; ++i)
        {
            if (fileName != OrvalaBinaryData::originalFilenames[i])
                continue;
            int size = 0;
            if (const auto* data = OrvalaBinaryData::getNamedResource (OrvalaBinaryData::namedResourceList[i], size))
                face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        }
    }
    jassert (face != nullptr);
    return face;
}

juce::Typeface::Ptr LatoTestLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    if (name.equalsIgnoreCase ("lato") || name == juce::Font::getDefaultSansSerifFontName())
        return getLatoFace (font.isBold() ? juce::String ("Bold") : font.getTypefaceStyle());
    return LookAndFeel_V4::getTypefaceForFont (font);
}

ScopedLatoLookAndFeel::ScopedLatoLookAndFeel()
    : previous (&juce::LookAndFeel::getDefaultLookAndFeel())
{
    juce::Typeface::clearTypefaceCache();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

ScopedLatoLookAndFeel::~ScopedLatoLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (previous);
    juce::Typeface::clearTypefaceCache();
}

} // namespace orvala::test
