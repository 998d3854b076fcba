#pragma once

// Kept apart from JUCE's headers: the X11 and GLX headers behind it clash with JUCE's names.

namespace OpenGLDisplay
{
/** Whether the X server of DISPLAY offers GLX 1.3 or later with a double-buffered RGBA
    frame-buffer configuration of JUCE's default pixel format (8 bits a channel with alpha, a
    16-bit depth buffer), as JUCE needs to make a context; false without a display. Asks the
    server on a connection of its own; any thread. */
bool offersContexts();
} // namespace OpenGLDisplay
