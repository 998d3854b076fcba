#pragma once

/** The row unit of the setup pages: the pixel height of 16-point text in the default typeface
    (16 divided by the height-to-points factor of the default font, rounded). Row heights and
    spacings of the pages are multiples of it. Message thread. */
int getDefaultRowHeight();
