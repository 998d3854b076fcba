#include "editor/EmbeddedWindowSizeNotifier.h"

// Xlib after JUCE: its macros (None, Status, ...) would clash with JUCE's names.
#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
#endif

namespace
{
/** How often and how long the socket is checked after the editor opens. */
constexpr int checkIntervalMs = 100, watchedMs = 5000;

#if JUCE_LINUX || JUCE_BSD
/** When `window` sits in a parent (other than the root) too small to show it, changes its size
    and back, so that a host which sizes the parent from its child's changes takes its size. */
void announceSizeIfClipped (Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &childCount) == 0)
        return;
    if (children != nullptr)
        XFree (children);
    if (parent == 0 || parent == root)
        return;

    XWindowAttributes own {}, socket {};
    if (XGetWindowAttributes (display, window, &own) == 0 || XGetWindowAttributes (display, parent, &socket) == 0)
        return;
    if (socket.width >= own.x + own.width && socket.height >= own.y + own.height)
        return;

    // A real change of size, undone at once: such hosts act on the change they see.
    XResizeWindow (display, window, (unsigned int) own.width, (unsigned int) own.height + 1);
    XResizeWindow (display, window, (unsigned int) own.width, (unsigned int) own.height);
    XFlush (display);
}
#endif
} // namespace

EmbeddedWindowSizeNotifier::EmbeddedWindowSizeNotifier (juce::Component& e)
    : editor (e), checksLeft (watchedMs / checkIntervalMs)
{
#if JUCE_LINUX || JUCE_BSD
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        display = XOpenDisplay (nullptr);
    if (display != nullptr)
        startTimer (checkIntervalMs);
#endif
}

EmbeddedWindowSizeNotifier::~EmbeddedWindowSizeNotifier()
{
    stopTimer();
#if JUCE_LINUX || JUCE_BSD
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
#endif
}

void EmbeddedWindowSizeNotifier::timerCallback()
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* peer = editor.getPeer())
        announceSizeIfClipped (static_cast<Display*> (display), (Window) (juce::pointer_sized_uint) peer->getNativeHandle());
#endif
    if (--checksLeft <= 0)
    {
        stopTimer();
#if JUCE_LINUX || JUCE_BSD
        XCloseDisplay (static_cast<Display*> (display));
        display = nullptr;
#endif
    }
}
