/*
 * Probes the X server in stages, from the display name through a connection and the GLX version to
 * a matching configuration, answering false at the first stage that fails; other platforms always
 * get false.
 */
#include "editor/OpenGLDisplay.h"

#include <cstdlib>

#if defined(__linux__) || defined(__FreeBSD__)
 #include <GL/glx.h>
 #include <X11/Xlib.h>

namespace OpenGLDisplay
{
bool offersContexts()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
        return false;
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    bool offered = false;
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    // Frame-buffer configurations came with GLX 1.3, so 1.2 stops here, while 1.3 and 2.0 go on to
    // the query below.
    if (glXQueryExtension (display, &errorBase, &eventBase) == True && glXQueryVersion (display, &major, &minor) == True
        && (major > 1 || (major == 1 && minor >= 3)))
    {
        // The attributes JUCE asks for with its default pixel format.
        const int attributes[] = { GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                                   GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 16, GLX_STENCIL_SIZE, 0, None };
        int count = 0;
        if (GLXFBConfig* configs = glXChooseFBConfig (display, DefaultScreen (display), attributes, &count))
        {
            offered = count > 0;
            XFree (configs);
        }
    }
    // Every path after a successful open ends here, so failed checks leave `offered` false instead
    // of returning early and leaking the connection.
    XCloseDisplay (display);
    return offered;
}
} // namespace OpenGLDisplay
#else
namespace OpenGLDisplay
{
bool offersContexts()
{
    return false;
}
} // namespace OpenGLDisplay
#endif
