#pragma once

// What the plug-in tests ask the X server about windows that other code (a hosted plug-in, the
// Standalone, jalv) put on the screen: find them by title and read back what they show. Kept
// apart from JUCE's headers: Xlib's macros clash with JUCE's names.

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

/** The pixels the window shows now (children included), as 0xRRGGBB row by row; empty when
    it cannot be read. */
std::vector<std::uint32_t> readWindowPixels (unsigned long window, int& width, int& height);

/** The number of pixels within `tolerance` (per channel) of `rgb`. */
int countPixelsNear (const std::vector<std::uint32_t>& pixels, std::uint32_t rgb, int tolerance = 6);

} // namespace orvala::test
