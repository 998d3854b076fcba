#pragma once

// What the tests ask the X server about windows on the screen, their own or those that other code
// (a hosted plug-in, the Standalone, jalv, an OpenGL context) put there: find them by title, list
// their child windows and read back what they show, which for a window that OpenGL draws is not in
// a component's snapshot. Kept apart from JUCE's headers: Xlib's macros clash with JUCE's names.

#include <cstdint>
#include <string>
#include <vector>

namespace orvala::test
{

struct XWindow
{
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0; ///< position relative to the parent
    std::vector<XWindow> children;
};

/** The mapped windows titled `title` anywhere on the screen, with their mapped descendants;
    empty without a display. */
std::vector<XWindow> findWindowsTitled (const std::string& title);

/** The window with its mapped descendants; only the id when it cannot be read. */
XWindow describeWindow (unsigned long window);

/** Whether two windows (or other resources) were made by the same connection to the X server:
    the one X client, as each connection's resource ids share a base of their own. */
bool madeBySameConnection (unsigned long a, unsigned long b);

/** The pixels the window shows now (children included), as 0xRRGGBB row by row; empty when
    it cannot be read. */
std::vector<std::uint32_t> readWindowPixels (unsigned long window, int& width, int& height);

} // namespace orvala::test
