#pragma once

#include "engine/base/AnimationContextRel.h"
#include "profiles/ProfileManager.h"
#include "ui/controllers/ColoredScaleDescription.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

/** The editor's settings: one `juce::CachedValue` per property of the editor's "UI" tree, bound
    with its default. Binding writes every missing default into the tree (a normal property change,
    so listeners hear it); present properties keep their values, whatever their type.

    The two colour scales of the bar meters get defaults computed from the active measurement
    profile. A few settings call back into their owner on later changes (never at binding): the
    panel switches open or close a panel, the view switches recompute the editor's layout. The
    callbacks' listener belongs to the pool and dies with it. Message thread only.

    @code
    CachedValuePool pool;
    try { pool.init (uiTree, profileManager, owner); }
    catch (const char* error) { ... } // the profile lacks a value the colour scales need
    if (pool.showHistoryView.get()) ...
    @endcode */
class CachedValuePool
{
public:
    /** What the pool calls on its owner (the editor) when a setting changes. */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        /** "showSetup" or "showReportMenu" changed; `flag` holds the re-read value. */
        virtual void showPanel (juce::CachedValue<bool>& flag) = 0;
        /** "showTruePeakView" or "showHistoryView" changed. */
        virtual void updateLayoutForVisiblePanels() = 0;
    };

    CachedValuePool() = default;

    /** Binds every setting to `uiTree`, writing missing defaults, and registers the owner's
        callbacks. Call once.
        @throws const char* "cant find value for identifier" when the active profile of
        `profiles` has no maximum true peak or no integrated loudness; then nothing is bound and
        the tree is unchanged, so the caller can recover. */
    void init (juce::ValueTree uiTree, const Processing::ProfileManager& profiles, Owner& owner);

    /** As above, with the colour defaults computed from `coloursFrom` (the editor passes a
        built-in profile when the active one lacks the values).
        @throws const char* "cant find value for identifier" as above. */
    void init (juce::ValueTree uiTree, const Processing::Profile& coloursFrom, Owner& owner);

    /** Default colour bands of the true-peak bar meters for a profile: points (-59, 0), (-6, 0.7),
        (maximum true peak, 0.8), (6, 1), coloured green, yellow, red.
        @throws const char* "cant find value for identifier" when the profile has no maximum true peak. */
    static ColoredScaleDescription createTruePeakColours (const Processing::Profile& profile);

    /** Default colour bands of the loudness bar meters for a profile with target T and tolerances
        L, U: (T - 54, 0), (T + L, p1), (T + max (U, L), p2), (T + 18, 1), where p1 and p2 are the
        positions that (T - 54, 0), (T, 0.8), (T + 18, 1) gives those values; green, yellow, red.
        @throws const char* "cant find value for identifier" when the profile has no integrated loudness. */
    static ColoredScaleDescription createLoudnessColours (const Processing::Profile& profile);

    juce::CachedValue<ColoredScaleDescription> barMeterTruePeakColorDescription;
    juce::CachedValue<ColoredScaleDescription> barMeterLoudnessColorDescription;
    juce::CachedValue<bool> showSetup;
    juce::CachedValue<bool> showReportMenu;
    juce::CachedValue<bool> loudnessScaleFullScale;
    juce::CachedValue<bool> loudnessScaleWideMode;
    juce::CachedValue<bool> showTruePeakView;
    juce::CachedValue<bool> showHistoryView;
    juce::CachedValue<bool> showHistoryLayerIntegratedLoudness;
    juce::CachedValue<bool> showHistoryLayerMomentaryLoudness;
    juce::CachedValue<bool> showHistoryLayerShortTermLoudness;
    juce::CachedValue<bool> showHistoryLayerLoudnessVariance;
    juce::CachedValue<bool> showHistoryLayerTruePeak;
    juce::CachedValue<bool> historyAutoScroll;
    juce::CachedValue<float> relativePositionOfReferenceValueInBargraph;
    juce::CachedValue<bool> showHistoryLegend;
    juce::CachedValue<bool> showOverviewLayerMomentaryLoudness;
    juce::CachedValue<bool> showOverviewLayerShortTermLoudness;
    juce::CachedValue<bool> showRelativeTime;
    juce::CachedValue<AnimationContextRel> animationContext;

private:
    /** Binds `value` to (tree, key) with `defaultValue`, writing the default when the tree lacks
        the property. */
    template <typename Type>
    static void bind (juce::CachedValue<Type>& value, juce::ValueTree& tree, const juce::Identifier& key,
                      const Type& defaultValue);

    std::unique_ptr<ValueTreePropertyListener> listener;

    JUCE_DECLARE_NON_COPYABLE (CachedValuePool)
};
