// The X side of prepareDisplayForTests(), apart from JUCE's headers: Xlib's macros (KeyPress,
// None, Bool ...) would clash with JUCE's names.

#include "support/GuiTestSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace orvala::test
{

namespace
{
// One connection shared by the functions below. It is null before prepareDisplayForTests()
// succeeds and after finishDisplayForTests(), and the fake pointer calls then return false.
Display* testDisplay = nullptr;
// The position last asked for, not one read back from the server.
std::optional<juce::Point<int>> lastPointer;
}

void prepareDisplayForTests()
{
    if (testDisplay != nullptr || ::getenv ("DISPLAY") == nullptr)
        return;
    testDisplay = XOpenDisplay (nullptr);
    if (testDisplay == nullptr)
        return;
    // False makes the server create an atom it lacks. Atoms last until the server's last
    // connection closes, so keeping this one open keeps them defined.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (testDisplay, name, False);
    XSync (testDisplay, False);

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (testDisplay, &eventBase, &errorBase, &major, &minor))
        std::fprintf (stderr, "The X server has no XTEST extension: mouse tests cannot drive the pointer\n");
}

bool fakePointerMove (int screenX, int screenY)
{
    if (testDisplay == nullptr)
        return false;
    XTestFakeMotionEvent (testDisplay, -1, screenX, screenY, CurrentTime);
    // Waits until the server has handled the motion, so the pointer has moved when this returns.
    XSync (testDisplay, False);
    lastPointer = juce::Point<int> (screenX, screenY);
    return true;
}

std::optional<juce::Point<int>> lastFakePointerPosition()
{
    return lastPointer;
}

bool isWindowViewable (void* nativeHandle)
{
    XWindowAttributes attributes {};
    // IsViewable needs every ancestor mapped too: a mapped child of an unmapped window gives
    // false.
    return testDisplay != nullptr && nativeHandle != nullptr
        && XGetWindowAttributes (testDisplay, (Window) (std::uintptr_t) nativeHandle, &attributes) != 0
        && attributes.map_state == IsViewable;
}

bool fakePointerButton (int button, bool down)
{
    if (testDisplay == nullptr)
        return false;
    XTestFakeButtonEvent (testDisplay, (unsigned int) button, down ? True : False, CurrentTime);
    XSync (testDisplay, False);
    return true;
}

void finishDisplayForTests()
{
    if (testDisplay != nullptr)
        XCloseDisplay (testDisplay);
    // Makes a second call harmless and lets prepareDisplayForTests() connect again.
    testDisplay = nullptr;
}

} // namespace orvala::test
