/*
 * Computes loudness scales from the active profile's reference and the display settings, and hands
 * each view the one that suits its type. A changed setting or another active profile leads to
 * update, which reads its inputs, calls computeScales once and then walks the views. computeScales
 * works in absolute values first and, for the relative display, shifts every scale by the same
 * offset, so bars, grids, read-outs and colour boundaries stay aligned. A profile without the
 * needed value is noticed before the first view is touched, so no view is restyled from it.
 */
#include "ui/controllers/LoudnessViewScaleController.h"

#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/controllers/ApplyReferenceAndRoundTransformation.h"
#include "ui/controllers/ColoredScaleDescription.h"
#include "ui/history/GridLayer.h"
#include "ui/toolkit/ProductConstants.h"
#include "engine/base/FailureReport.h"
#include "ui/views/BarMeterGridView.h"
#include "ui/views/BaseNumericView.h"
#include "ui/views/ScaleToScaleMarksWithReferenceAndHotZone.h"
#include "ui/views/StandardBarMeterView.h"

#include <cmath>

namespace
{
/** The range of the normal scale and its step, in LU; the wide scale doubles both. */
constexpr int normalRange = 27;
// Must divide normalRange without remainder: 27 / 3 gives the nine steps that
// snapReferencePosition counts in.
constexpr int normalStep = 3;
constexpr float defaultReferencePosition = 0.7f;

/** `scale` with `offset` added to every value and the text `text`. */
tulmar::ScaleDescription shifted (const tulmar::ScaleDescription& scale, float offset, const std::string& text)
{
    auto points = scale.getPoints();
    for (auto& point : points)
        point.value += offset;
    return { std::move (points), text };
}

} // namespace

LoudnessViewScaleController::LoudnessViewScaleController (ControllerHost& hostToUse) : host (hostToUse)
{
    auto settings = host.getSettings();
    // These are the four settings that update reads. A further setting read there has to be listed
    // here too, or changing it will not restyle the views.
    for (const auto& key : { UIKeys::loudnessScaleWideMode, UIKeys::loudnessScaleFullScale,
                             UIKeys::relativePositionOfReferenceValueInBargraph, UIKeys::barMeterLoudnessColorDescription })
        listenTo (ValueTreeProperty { settings, key });

    host.getEngine().getProfileManager().otherProfileActiveEvent.subscribe ([this] { update (getViews()); }, hook);
}

LoudnessViewScaleController::~LoudnessViewScaleController() = default;

// Counts in whole percent: 0.7 becomes 70, then 70 * 27 / 300 gives 6 steps, and 6 * 3 / 27 gives
// 0.667.
float LoudnessViewScaleController::snapReferencePosition (float wished)
{
    // Not-a-number is replaced first, because it would pass through the limits and has no integer
    // value to round to.
    const float r = juce::jlimit (0.0f, 1.0f, std::isnan (wished) ? 0.0f : wished);
    const int percent = juce::roundToInt (r * 100.0f);
    // Whole steps below the wished position: percent / (100 / 9), in integers.
    const int steps = percent * normalRange / (normalStep * 100);
    return juce::jlimit (0.0f, 1.0f, (float) steps * (float) normalStep / (float) normalRange);
}

LoudnessViewScaleController::Scales LoudnessViewScaleController::computeScales (float reference, const std::string& relativeUnit,
                                                                                const std::string& absoluteUnit, bool wide,
                                                                                bool absolute, float referencePosition,
                                                                                const tulmar::ScaleDescription& colourBoundaries)
{
    const float range = (float) (normalRange * (wide ? 2 : 1));
    const float step = (float) (normalStep * (wide ? 2 : 1));
    // Snapping puts the reference a whole number of steps above the lower end: at 0.667 that is 18
    // LU or six steps of 3, and in the wide scale 36 LU or six steps of 6.
    const float position = snapReferencePosition (referencePosition);

    // For a reference of -23 at 0.667 the normal scale runs from -23 - 18 = -41 to -23 + 9 = -14,
    // and the wide one from -59 to -5.
    const tulmar::ScaleDescription ends ({ { reference - range * position, 0.0f }, { reference + range * (1.0f - position), 1.0f } },
                                         absoluteUnit);
    Scales scales;
    scales.reference = reference;
    scales.absolute = absolute;
    scales.bar = ends.withReferenceAndStep ({ reference, position }, step);
    scales.grid = ends.withReferenceAndStep ({ reference, position }, 2.0f * step);
    scales.numeric = tulmar::ScaleDescription ({ { -100.0f, 0.0f }, { 6.0f, 1.0f } }, absoluteUnit);
    scales.colours = colourBoundaries;

    if (! absolute)
    {
        scales.offset = -reference;
        // The colour boundaries arrive as absolute values, so they must move with the rest. With a
        // reference of -23 the offset is 23: the bar's ends become -18 and 9, the read-outs' -77
        // and 29, and the reference lands on 0.
        for (auto* scale : { &scales.bar, &scales.grid, &scales.colours, &scales.numeric })
            *scale = shifted (*scale, scales.offset, relativeUnit);
    }
    return scales;
}

void LoudnessViewScaleController::update (ViewList& views)
{
    Audio::guardedOnce ("loudness scales", [&]
    {
        const bool wide = getPropertyValue (UIKeys::loudnessScaleWideMode, false);
        const bool absolute = getPropertyValue (UIKeys::loudnessScaleFullScale, false);

        const auto* value = host.getEngine().getProfileManager().getActiveProfile().findValue (ParameterIdentifiers::integratedLoudness());
        if (value == nullptr)
            throw Processing::Profile::valueNotFoundText; // nothing changed yet: every view keeps its scale

        const float position = (float) (double) getPropertyValue (UIKeys::relativePositionOfReferenceValueInBargraph,
                                                                  (double) defaultReferencePosition);
        const auto colours = juce::VariantConverter<ColoredScaleDescription>::fromVar (
            getPropertyValue (UIKeys::barMeterLoudnessColorDescription, {}));

        const auto scales = computeScales (value->scaleRelative.value, value->scaleRelative.unitLabel, value->scale.getText(),
                                           wide, absolute, position, colours.scale);
        // On a shifted scale the reference is at 0, so the marks must take 0 there and the
        // profile's own value only in the absolute display.
        const float markReference = absolute ? scales.reference : 0.0f;

        for (auto& reference : views)
        {
            auto* view = dynamic_cast<ComponentView*> (reference.get());
            if (view == nullptr)
                continue;

            // Takes the same offset as the scales; with a different one the shown values would no
            // longer match the marks.
            ApplyReferenceAndRoundTransformation::applyTo (*view, scales.offset, { GridLayer::ViewableIDs::referenceTime });

            if (auto* grid = dynamic_cast<BarMeterGridView*> (view))
            {
                grid->setMarkConverter (std::make_unique<ScaleToScaleMarksWithReferenceAndHotZone> (markReference, 0.0f, 0.0f, 50, *grid));
                grid->setScaleDescription (scales.bar);
            }
            else if (auto* layer = dynamic_cast<GridLayer*> (view))
            {
                layer->setScaleDescription (scales.grid);
                layer->setMarkConverter (std::make_unique<ScaleToScaleMarksWithReferenceAndHotZone> (markReference, 0.0f, 0.0f, 100, *layer));
            }
            else if (auto* bar = dynamic_cast<StandardBarMeterView*> (view))
            {
                // The marks are added anew on each update, so those of the previous one are
                // cleared first.
                bar->resetScaleMarks();
                const auto& boundaries = scales.colours.getPoints();
                // Only inner boundaries get a mark: of four points, the second and third.
                // Comparing i + 1 with the size avoids an unsigned wrap on an empty list, and
                // fewer than three points give no marks.
                for (std::size_t i = 1; i + 1 < boundaries.size(); ++i)
                    bar->addScaleMark (juce::jlimit (0.0f, 1.0f, scales.bar.interpolate (boundaries[i].value)));
                bar->setScaleDescription (scales.bar);
            }
            else if (dynamic_cast<BaseNumericView*> (view) != nullptr)
            {
                view->setScaleDescription (scales.numeric);
            }
            else
            {
                view->setScaleDescription (scales.bar);
            }
            view->repaint();
        }
    });
}
