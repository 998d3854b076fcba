/*
 * Derives two colour scales from the limits of a profile and ties the view settings to properties
 * of a value tree. Stored properties win; missing ones are written with their defaults, so the
 * profile matters only where the tree has no colours yet. Once all are bound, a listener passes
 * later changes of four flags to the owner, either to show a panel or to lay out the views again.
 */
#include "editor/CachedValuePool.h"

#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/toolkit/ProductConstants.h"

#include <cmath>
#include <limits>

namespace
{
const std::vector<juce::Colour> bandColours { juce::Colour (0xff008000), juce::Colour (0xffffff00), juce::Colour (0xffff0000) };

/** The position the scale gives `value`, cut to 0..1 beyond its ends. */
float clampedPosition (const tulmar::ScaleDescription& scale, float value)
{
    // Needs at least one point, and relies on the points being in ascending order of value, so
    // that front and back are the ends of the scale.
    const auto& points = scale.getPoints();
    if (value <= points.front().value)
        return 0.0f;
    if (value >= points.back().value)
        return 1.0f;
    return scale.interpolate (value);
}

/** The scale without the interior point whose position lies nearest `position`; at equal distance
    the later point at or below `position` wins over an earlier one, a point above it only when
    strictly nearer. */
tulmar::ScaleDescription withoutPointNearest (const tulmar::ScaleDescription& scale, float position)
{
    auto points = scale.getPoints();
    // With fewer than three points there is no interior point to remove, and the ends always stay.
    if (points.size() < 3)
        return scale;

    std::size_t best = 1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
    {
        const float distance = std::abs (points[i].position - position);
        // The two comparisons settle ties. For position 0.5, points at 0.25 and 0.75 are equally
        // near and the one at 0.25 is removed; of two points both at 0.25, the later one goes.
        if (points[i].position <= position ? distance <= bestDistance : distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    points.erase (points.begin() + (std::ptrdiff_t) best);
    return tulmar::ScaleDescription (std::move (points), scale.getText());
}
} // namespace

// The points are not added in order of value, so this relies on addPoint sorting them. A maximum
// of -1 gives -59, -6, -1 and 6 at positions 0, 0.7, 0.8 and 1.
ColoredScaleDescription CachedValuePool::createTruePeakColours (const Processing::Profile& profile)
{
    const float maximum = profile.getValue (ParameterIdentifiers::maxTruePeak()).value;
    tulmar::ScaleDescription scale;
    scale.addPoint ({ -59.0f, 0.0f });
    scale.addPoint ({ 6.0f, 1.0f });
    scale.addPoint ({ maximum, 0.8f });
    scale.addPoint ({ -6.0f, 0.7f });
    return { scale, bandColours };
}

// For a target of -23 with a tolerance of -1 to +1, the scale first runs from -77 over -23 (0.8)
// to -5. Linear interpolation puts -24 near 0.785 and -22 near 0.811. The point at -23 is then
// removed, leaving the tolerance limits as the interior points.
ColoredScaleDescription CachedValuePool::createLoudnessColours (const Processing::Profile& profile)
{
    const auto& target = profile.getValue (ParameterIdentifiers::integratedLoudness());
    const float t = target.value;
    const float lower = t + target.tolerance.getStart();
    // Keeps the upper limit from falling below the lower one if the tolerance ends before it
    // starts.
    const float upper = std::max (t + target.tolerance.getEnd(), lower);

    tulmar::ScaleDescription scale;
    scale.addPoint ({ t - 54.0f, 0.0f });
    scale.addPoint ({ t + 18.0f, 1.0f });
    scale.addPoint ({ t, 0.8f });
    // The position is worked out before the point is added, so the new point lies on the existing
    // curve. A limit beyond the ends gets 0 or 1.
    scale.addPoint ({ lower, clampedPosition (scale, lower) });
    scale.addPoint ({ upper, clampedPosition (scale, upper) });
    return { withoutPointNearest (scale, 0.8f), bandColours };
}

template <typename Type>
void CachedValuePool::bind (juce::CachedValue<Type>& value, juce::ValueTree& tree, const juce::Identifier& key,
                            const Type& defaultValue)
{
    // The null argument means no undo manager, so changes to these settings cannot be undone.
    // referTo alone only returns the default on reading and leaves the property absent from the
    // tree.
    value.referTo (tree, key, nullptr, defaultValue);
    if (! tree.hasProperty (key))
        value = defaultValue; // writes the default: the property is missing
}

// Uses the profile that is active at this moment; a later switch does not recompute the colours.
void CachedValuePool::init (juce::ValueTree tree, const Processing::ProfileManager& profiles, Owner& owner)
{
    init (tree, profiles.getActiveProfile(), owner);
}

void CachedValuePool::init (juce::ValueTree tree, const Processing::Profile& activeProfile, Owner& owner)
{
    // Both defaults first: a profile without the needed values throws before anything is bound.
    const auto truePeakColours = createTruePeakColours (activeProfile);
    const auto loudnessColours = createLoudnessColours (activeProfile);

    bind (barMeterTruePeakColorDescription, tree, UIKeys::barMeterTruePeakColorDescription, truePeakColours);
    bind (barMeterLoudnessColorDescription, tree, UIKeys::barMeterLoudnessColorDescription, loudnessColours);
    bind (showSetup, tree, UIKeys::showSetup, false);
    bind (showReportMenu, tree, UIKeys::showReportMenu, false);
    bind (loudnessScaleFullScale, tree, UIKeys::loudnessScaleFullScale, true);
    bind (loudnessScaleWideMode, tree, UIKeys::loudnessScaleWideMode, true);
    bind (showTruePeakView, tree, UIKeys::showTruePeakView, true);
    bind (showHistoryView, tree, UIKeys::showHistoryView, true);
    bind (showHistoryLayerIntegratedLoudness, tree, UIKeys::showHistoryLayerIntegratedLoudness, true);
    bind (showHistoryLayerMomentaryLoudness, tree, UIKeys::showHistoryLayerMomentaryLoudness, true);
    bind (showHistoryLayerShortTermLoudness, tree, UIKeys::showHistoryLayerShortTermLoudness, true);
    bind (showHistoryLayerLoudnessVariance, tree, UIKeys::showHistoryLayerLoudnessVariance, true);
    bind (showHistoryLayerTruePeak, tree, UIKeys::showHistoryLayerTruePeak, true);
    bind (historyAutoScroll, tree, UIKeys::historyAutoScroll, true);
    bind (relativePositionOfReferenceValueInBargraph, tree, UIKeys::relativePositionOfReferenceValueInBargraph, 0.7f);
    bind (showHistoryLegend, tree, UIKeys::showHistoryLegend, true);
    bind (showOverviewLayerMomentaryLoudness, tree, UIKeys::showOverviewLayerMomentaryLoudness, false);
    bind (showOverviewLayerShortTermLoudness, tree, UIKeys::showOverviewLayerShortTermLoudness, true);
    bind (showRelativeTime, tree, UIKeys::showRelativeTime, false);
    bind (animationContext, tree, UIKeys::animationContext, AnimationContextRel {});

    // The owner hears later changes only: the listener starts after every default is written.
    listener = std::make_unique<ValueTreePropertyListener>();
    auto openPanel = [&owner] (juce::CachedValue<bool>& flag)
    {
        // The lambda outlives this call, but flag refers to a member of the pool, not to a local.
        // The pool must therefore stay in place, and the owner alive, as long as the listener can
        // fire.
        return [&owner, &flag]
        {
            // The cached value follows the tree through a listener of its own, which may run after
            // this one. Refreshing it first makes sure showPanel sees the new state.
            flag.forceUpdateOfCachedValue();
            owner.showPanel (flag);
        };
    };
    auto relayout = [&owner] { owner.updateLayoutForVisiblePanels(); };
    listener->listenTo (showSetup, openPanel (showSetup), ValueTreePropertyListener::whenChanged);
    listener->listenTo (showReportMenu, openPanel (showReportMenu), ValueTreePropertyListener::whenChanged);
    listener->listenTo (showTruePeakView, relayout, ValueTreePropertyListener::whenChanged);
    listener->listenTo (showHistoryView, relayout, ValueTreePropertyListener::whenChanged);
}
