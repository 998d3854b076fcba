#pragma once

namespace tulmar::Layout
{

/** The size limits of a layout section, in pixels, and its relative sizes as fractions of the
    space that the parent's arranger offers. A section holds one; the sizing operations return
    one. The working limits may be overwritten from the relative sizes for the time of one layout
    and are then restored from their declared twins. Plain value type; message thread. */
struct Constraints
{
    /** Stands for "no limit"; every sum of maxima is cut here. */
    static constexpr int unbounded = 999999;
    /** A relative size that is not set. */
    static constexpr float unset = -1.0f;

    int minWidth = 0, maxWidth = unbounded, minHeight = 0, maxHeight = unbounded;
    int declaredMinWidth = 0, declaredMaxWidth = unbounded, declaredMinHeight = 0, declaredMaxHeight = unbounded;
    float minRelativeWidth = unset, maxRelativeWidth = unset, minRelativeHeight = unset, maxRelativeHeight = unset;

    /** The fields of one direction, for code that treats widths and heights alike. */
    struct Axis
    {
        int& min;
        int& max;
        int& declaredMin;
        int& declaredMax;
        float& minRelative;
        float& maxRelative;
    };

    Axis width() noexcept { return { minWidth, maxWidth, declaredMinWidth, declaredMaxWidth, minRelativeWidth, maxRelativeWidth }; }
    Axis height() noexcept { return { minHeight, maxHeight, declaredMinHeight, declaredMaxHeight, minRelativeHeight, maxRelativeHeight }; }

    bool operator== (const Constraints& o) const noexcept
    {
        return minWidth == o.minWidth && maxWidth == o.maxWidth && minHeight == o.minHeight && maxHeight == o.maxHeight
            && declaredMinWidth == o.declaredMinWidth && declaredMaxWidth == o.declaredMaxWidth
            && declaredMinHeight == o.declaredMinHeight && declaredMaxHeight == o.declaredMaxHeight
            && minRelativeWidth == o.minRelativeWidth && maxRelativeWidth == o.maxRelativeWidth
            && minRelativeHeight == o.minRelativeHeight && maxRelativeHeight == o.maxRelativeHeight;
    }
};

} // namespace tulmar::Layout
