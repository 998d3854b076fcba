#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a host's socket window following the size of the editor's window when the editor lives
    inside it (X11 embedding, as LV2 hosts do).

    Some hosts size the socket they give the plug-in only when they see the plug-in's window
    change size. The editor's window has its final size from the start, so such a host can keep a
    socket of one pixel and the editor never shows: the user sees the host's blank background. For
    the first seconds after the editor opens, this checks the socket and, while it is smaller than
    the editor's window, changes that window's size and back at once, so that the host sees the
    change and takes the size. Does nothing when the socket is large enough, for a top-level window, or off X11.
    Message thread; it watches `editor` for its own lifetime. */
class EmbeddedWindowSizeNotifier : private juce::Timer
{
public:
    explicit EmbeddedWindowSizeNotifier (juce::Component& editor);
    ~EmbeddedWindowSizeNotifier() override;

private:
    void timerCallback() override;

    juce::Component& editor;
    int checksLeft;
    void* display = nullptr; ///< our own connection to the X server, while watching

    JUCE_DECLARE_NON_COPYABLE (EmbeddedWindowSizeNotifier)
};
