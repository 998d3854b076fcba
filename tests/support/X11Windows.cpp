/*
 * Finds windows on the X server by title, describes their trees and reads their pixels, over a
 * connection opened for each call and closed when its DisplayPtr goes out of scope. A title search
 * walks down from the root's children through collect(), which passes a match to describe(). While
 * such a connection is open, Xlib's process-wide error handler is replaced, so a request about a
 * vanished window reports failure through its return value. The comparison of two ids uses xcb
 * instead and needs the server only once, for the id mask.
 */
#include "X11Windows.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace orvala::test
{

namespace
{
/** Windows of other programs come and go while they are looked at: a request about one that has
    just gone fails with BadWindow (or BadDrawable, BadMatch), and Xlib's default handler would end
    the test program there, leaving its child processes behind. Such a request simply fails. */
int ignoreRequestErrors (Display*, XErrorEvent*)
{
    // Xlib ignores this value; the caller learns of the failure from the request's own result.
    return 0;
}

/** A connection of our own, with failed requests ignored while it is open. */
struct DisplayCloser
{
    void operator() (Display* d) const
    {
        // Errors still on their way must arrive while the ignoring handler is installed, so the
        // previous handler comes back last.
        XSync (d, False);
        XCloseDisplay (d);
        XSetErrorHandler (previousHandler);
    }

    XErrorHandler previousHandler = nullptr;
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Returns an empty pointer without a display. The unique_ptr then never runs its deleter, so the
// handler must be replaced only once the connection is open.
DisplayPtr openDisplay()
{
    auto* display = std::getenv ("DISPLAY") != nullptr ? XOpenDisplay (nullptr) : nullptr;
    if (display == nullptr)
        return DisplayPtr (nullptr, DisplayCloser {});
    return DisplayPtr (display, DisplayCloser { XSetErrorHandler (&ignoreRequestErrors) });
}

/** A text property of the window, whatever its type (JUCE stores its titles as UTF-8 strings,
    which `XFetchName` does not read). */
std::string textProperty (Display* display, Window window, Atom property)
{
    std::string result;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Offset and length count 32-bit units, so at most 4096 bytes are read and a longer title is
    // cut. A property that is not set also returns Success, but with format 0, which leaves the
    // result empty.
    if (XGetWindowProperty (display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                            &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (format == 8)
            result.assign (reinterpret_cast<const char*> (data), count);
        XFree (data);
    }
    return result;
}

/** The window's title: "_NET_WM_NAME", else "WM_NAME". */
std::string titleOf (Display* display, Window window)
{
    auto title = textProperty (display, window, XInternAtom (display, "_NET_WM_NAME", False));
    return title.empty() ? textProperty (display, window, XA_WM_NAME) : title;
}

// Recurses through the mapped children. Whether the window itself is mapped is not checked here,
// and if it cannot be read its geometry stays zero.
XWindow describe (Display* display, Window window)
{
    XWindow result;
    result.id = window;
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) != 0)
    {
        // Under a window manager that puts windows into frames, the parent is the frame, so this
        // is not a screen position.
        result.x = attributes.x;
        result.y = attributes.y;
        result.width = attributes.width;
        result.height = attributes.height;
    }

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            // An unmapped child is dropped with its whole subtree, as nothing below it can be
            // viewable. A child that vanished since the query is dropped as well.
            XWindowAttributes a {};
            if (XGetWindowAttributes (display, children[i], &a) != 0 && a.map_state == IsViewable)
                result.children.push_back (describe (display, children[i]));
        }
        if (children != nullptr)
            XFree (children);
    }
    return result;
}

// Appends the topmost matches at or below the window. The search stops at a match, so a child with
// the same title appears only in that match's children, not as a second result.
void collect (Display* display, Window window, const std::string& title, std::vector<XWindow>& found)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return;
    if (titleOf (display, window) == title)
    {
        found.push_back (describe (display, window));
        return;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
        collect (display, children[i], title, found);
    if (children != nullptr)
        XFree (children);
}
} // namespace

std::vector<XWindow> findWindowsTitled (const std::string& title)
{
    std::vector<XWindow> found;
    auto display = openDisplay();
    if (display == nullptr)
        return found;
    const Window root = DefaultRootWindow (display.get());
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // The root itself is not compared with the title; only what lies below it is.
    if (XQueryTree (display.get(), root, &r, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            collect (display.get(), children[i], title, found);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

XWindow describeWindow (unsigned long window)
{
    auto display = openDisplay();
    if (display == nullptr)
    {
        XWindow unread;
        unread.id = window;
        return unread;
    }
    return describe (display.get(), window);
}

bool madeBySameConnection (unsigned long a, unsigned long b)
{
    // Every connection to a server has the same mask; the bits outside it are the connection's base.
    static const unsigned long mask = [] {
        // Worked out on the first call and kept. It stays 0 when the server could not be reached,
        // and the comparison then gives false.
        unsigned long m = 0;
        if (auto* connection = xcb_connect (nullptr, nullptr))
        {
            // xcb_connect() reports failure through the connection's error state, and even a
            // failed connection has to be disconnected.
            if (xcb_connection_has_error (connection) == 0)
                m = xcb_get_setup (connection)->resource_id_mask;
            xcb_disconnect (connection);
        }
        return m;
    }();
    // With a mask of 0x1fffff, 0x2400003 and 0x2400010 share the base 0x2400000, while 0x2600003
    // has the base 0x2600000.
    return mask != 0 && (a & ~mask) == (b & ~mask);
}

std::vector<std::uint32_t> readWindowPixels (unsigned long window, int& width, int& height)
{
    std::vector<std::uint32_t> pixels;
    // The sizes stay 0 on each early return, matching the empty result.
    width = height = 0;
    auto display = openDisplay();
    if (display == nullptr)
        return pixels;
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display.get(), window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return pixels;

    // Fails for a window that is not viewable or reaches past the screen's edge; the ignored error
    // then shows as a null image.
    XImage* image = XGetImage (display.get(), window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                               AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    width = attributes.width;
    height = attributes.height;
    pixels.reserve ((size_t) (width * height));
    // Pixel (x, y) lands at index y * width + x. The mask drops the bits above the colour, such as
    // alpha: 0xff102030 becomes 0x102030.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back ((std::uint32_t) XGetPixel (image, x, y) & 0xffffffu);
    XDestroyImage (image);
    return pixels;
}

} // namespace orvala::test
