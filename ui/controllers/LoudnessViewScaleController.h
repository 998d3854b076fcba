#pragma once

#include "ui/controllers/ComponentViewControllerBase.h"
#include "ui/controllers/ControllerHost.h"
#include "ui/controllers/events/EventHook.h"

/** Gives every loudness view its scale: the loudness bars (with marks at the colour boundaries of
    "barMeterLoudnessColorDescription"), their grid, the history grid, the numeric read-outs and
    any other loudness view. From the active profile it takes the reference loudness (the target
    of integrated loudness) and the unit labels; from the "UI" settings the display (absolute with
    "loudnessScaleFullScale", else relative to the reference), the range (27 LU, 54 LU with
    "loudnessScaleWideMode") and where on the bar the reference sits
    ("relativePositionOfReferenceValueInBargraph", always a ninth of the bar). Each view also gets
    the transform that shows values relative to the reference (or absolute) and rounded to tenths.

    Restyles on `addView` (that view), on a change of those settings and when another profile
    becomes active. A profile without an integrated-loudness value changes nothing and is
    reported once. Message thread.

    @code
    LoudnessViewScaleController scales { peer };
    scales.addView (&loudnessBar);   // styled at once
    @endcode */
class LoudnessViewScaleController : public ComponentViewControllerBase
{
public:
    /** The scales of one update. */
    struct Scales
    {
        tulmar::ScaleDescription bar;     ///< bar meters and other views: a point every step
        tulmar::ScaleDescription grid;    ///< history grid: a point every two steps
        tulmar::ScaleDescription numeric; ///< read-outs: -100 .. 6
        tulmar::ScaleDescription colours; ///< the colour boundaries
        float reference = 0.0f;           ///< the profile's reference loudness
        float offset = 0.0f;              ///< added to shown values: 0 absolute, -reference relative
        bool absolute = false;
    };

    /** The settings, read at once; the profile subscription is guarded by the controller's life. */
    explicit LoudnessViewScaleController (ControllerHost& host);
    ~LoudnessViewScaleController() override;

    /** The scales for the given reference loudness (`reference`, relative unit `relativeUnit`,
        absolute unit `absoluteUnit`) and settings. */
    static Scales computeScales (float reference, const std::string& relativeUnit, const std::string& absoluteUnit,
                                 bool wide, bool absolute, float referencePosition,
                                 const tulmar::ScaleDescription& colourBoundaries);

    /** Where the reference sits for a wished position (clamped to 0..1): on the ninth at or
        below it. */
    static float snapReferencePosition (float wished);

protected:
    void update (ViewList& views) override;

private:
    ControllerHost& host;
    Events::EventHook hook;

    JUCE_DECLARE_NON_COPYABLE (LoudnessViewScaleController)
};
