#pragma once

#include "ui/toolkit/base/ScaleDescription.h"

#include <string>
#include <vector>

/** One mark of a scale grid: a horizontal line with an optional label. */
struct GridMark
{
    /** What a mark stands for; a grid draws each kind in its own colour. */
    enum Kind : int
    {
        reference = 0, ///< the reference value (the target)
        emphasised = 1,
        scalePoint = 2, ///< a point of the scale, or a point inserted between two
        hotZone = 3     ///< a whole unit inside the hot zone
    };

    /** 0 is the bottom (start) of the mark area, 1 its top (end). */
    float relativePosition = 0.0f;
    /** UTF-8; may be empty. */
    std::string label;
    int kind = scalePoint;
};

/** Turns a grid's scale description into the marks the grid draws. A grid owns its converter
    and asks it whenever its scale, size or converter changes. Message thread. */
class ScaleDescriptionToGridMarkConverterBase
{
public:
    virtual ~ScaleDescriptionToGridMarkConverterBase() = default;

    /** The marks for `scale`, in drawing order. */
    virtual std::vector<GridMark> convert (const tulmar::ScaleDescription& scale) = 0;
};
