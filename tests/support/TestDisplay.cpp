// The X side of prepareDisplayForTests(), apart from JUCE's headers: Xlib's macros (KeyPress,
// None, Bool ...) would clash with JUCE's names.

#include "support/GuiTestSupport.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace orvala::test
{

namespace
{
Display* atomKeeper = nullptr;
}

void prepareDisplayForTests()
{
    if (atomKeeper != nullptr || ::getenv ("DISPLAY") == nullptr)
        return;
    atomKeeper = XOpenDisplay (nullptr);
    if (atomKeeper == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (atomKeeper, name, False);
    XSync (atomKeeper, False);
}

void finishDisplayForTests()
{
    if (atomKeeper != nullptr)
        XCloseDisplay (atomKeeper);
    atomKeeper = nullptr;
}

} // namespace orvala::test
