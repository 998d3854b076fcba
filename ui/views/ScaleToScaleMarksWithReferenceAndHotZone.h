#pragma once

#include "ui/views/ComponentView.h"
#include "ui/views/ScaleDescriptionToGridMarkConverterBase.h"

/** The marks of a scale grid: the scale's own points labelled with signed whole numbers, points
    inserted between them when the grid is tall enough (unlabelled), one reference mark and, for
    a hot zone of values, one unlabelled mark per whole unit inside it (marks that would fall
    exactly on a scale or reference mark are left out). The scale controllers make one per grid
    and hand it to the grid, which owns it. Message thread. */
class ScaleToScaleMarksWithReferenceAndHotZone : public ScaleDescriptionToGridMarkConverterBase
{
public:
    /** `view` is the grid that will own the converter; only its height is read. A hot zone whose
        begin is not below its end is empty. */
    ScaleToScaleMarksWithReferenceAndHotZone (float referenceValue, float hotZoneBegin, float hotZoneEnd,
                                              int minMarkSpacingInPx, const juce::Component& view);

    std::vector<GridMark> convert (const tulmar::ScaleDescription& scale) override;

    /** The label of a scale point: the value rounded to the nearest integer (halves to even),
        "+" before a positive one. */
    static std::string labelFor (float value);

private:
    float referenceValue, hotZoneBegin, hotZoneEnd;
    int minMarkSpacingInPx;
    const juce::Component& view;
};
