#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The interface's shared constants: the keys of the editor's "UI" settings tree, the keys of
    the history layers, the tooltip texts, the layout metrics, the shared mouse cursors, the
    colour palette and the time spans of the history view. Every view, controller, style and
    panel takes these names from here, so that the writer and the reader of a setting always
    agree.

    Constants that other layers share live beside their owners and are not repeated here: the
    "Engine" tree keys (`Audio::EngineKeys`), the time-line kinds (`Audio::TimeLineKeys`), the
    measuring-unit keys (`Processing::Keys`) and the names of the published values with their
    modifier templates (`ParameterIdentifiers`).

    All are built during static initialisation, never change and may be read from any thread. */

/** Keys of the editor's "UI" settings tree (the "UI" child of the processor's "Engine" tree).
    Each identifier's text is its own name. */
namespace UIKeys
{
/** bool, default true: loudness in absolute units (LUFS) when true, relative to the target (LU) when false. */
inline const juce::Identifier loudnessScaleFullScale { "loudnessScaleFullScale" };
/** bool, default true: wide or narrow range of the loudness bar meters. */
inline const juce::Identifier loudnessScaleWideMode { "loudnessScaleWideMode" };
/** float, default 0.7: height (0 bottom .. 1 top) at which the loudness bars place the target. */
inline const juce::Identifier relativePositionOfReferenceValueInBargraph { "relativePositionOfReferenceValueInBargraph" };
/** Coloured scale: colour bands of the loudness bar meters and the integrated-loudness curve. */
inline const juce::Identifier barMeterLoudnessColorDescription { "barMeterLoudnessColorDescription" };
/** Coloured scale: colour bands of the true-peak bar meters. */
inline const juce::Identifier barMeterTruePeakColorDescription { "barMeterTruePeakColorDescription" };
/** bool, default true: true-peak panel shown. */
inline const juce::Identifier showTruePeakView { "showTruePeakView" };
/** bool, default true: history panel shown. */
inline const juce::Identifier showHistoryView { "showHistoryView" };
/** bool, default false: setup panel open. */
inline const juce::Identifier showSetup { "showSetup" };
/** bool, default false: export panel open. */
inline const juce::Identifier showReportMenu { "showReportMenu" };
/** bool, default false: times relative to the start of the measurement. */
inline const juce::Identifier showRelativeTime { "showRelativeTime" };
/** bool, default true: the history follows the newest data. */
inline const juce::Identifier historyAutoScroll { "historyAutoScroll" };
/** bool, default true: legend of the loudness history shown. */
inline const juce::Identifier showHistoryLegend { "showHistoryLegend" };
/** bool, one-shot without default: every change fits the history view to its content. */
inline const juce::Identifier fitViewportSignal { "fitViewportSignal" };
inline const juce::Identifier showHistoryLayerIntegratedLoudness { "showHistoryLayerIntegratedLoudness" };
inline const juce::Identifier showHistoryLayerShortTermLoudness { "showHistoryLayerShortTermLoudness" };
inline const juce::Identifier showHistoryLayerMomentaryLoudness { "showHistoryLayerMomentaryLoudness" };
inline const juce::Identifier showHistoryLayerLoudnessVariance { "showHistoryLayerLoudnessVariance" };
inline const juce::Identifier showHistoryLayerTruePeak { "showHistoryLayerTruePeak" };
inline const juce::Identifier showOverviewLayerMomentaryLoudness { "showOverviewLayerMomentaryLoudness" };
inline const juce::Identifier showOverviewLayerShortTermLoudness { "showOverviewLayerShortTermLoudness" };
/** View-port state of the history, shared by the history views and their controllers. */
inline const juce::Identifier animationContext { "animationContext" };
} // namespace UIKeys

/** Keys of the layers of the history views; the history controllers find layers by them. */
namespace HistoryLayerKeys
{
inline const juce::Identifier momentary { "momentary" };
inline const juce::Identifier shorterm { "shorterm" };
inline const juce::Identifier integrated { "integrated" };
inline const juce::Identifier variance { "variance" };
/** Same text as the true-peak unit's key; pooled identifiers, so the two compare equal. */
inline const juce::Identifier truepeak { "truepeak" };
inline const juce::Identifier inspection { "inspection" };
inline const juce::Identifier gridHidingTimeLabels { "gridHidingTimeLabels" };
inline const juce::Identifier gridTimeLabelsOnly { "gridTimeLabelsOnly" };
inline const juce::Identifier playHeadPosition { "playHeadPosition" };
inline const juce::Identifier preFillTimePosition { "preFillTimePosition" };
inline const juce::Identifier notMeasuredRegions { "notMeasuredRegions" };
inline const juce::Identifier subRegion { "subRegion" };
} // namespace HistoryLayerKeys

/** Tooltip texts, exactly as the controls show them. */
namespace Tooltips
{
inline const juce::String integratedLayer { "Enable/disable Integrated Loudness" };
inline const juce::String shortTermLayer { "Enable/disable Short-term Loudness" };
inline const juce::String momentaryLayer { "Enable/disable Momentary Loudness" };
inline const juce::String varianceLayer { "Enable/disable Variance" };
inline const juce::String followCursor { "Enable/disable Follow Cursor" };
inline const juce::String timeModeWithHost { "Choose Time Mode (ELAPSED / SYSTEM  / HOST)" };
inline const juce::String timeMode { "Choose Time Mode (ELAPSED / SYSTEM)" };
inline const juce::String zoomBar { "Zoombar/scrollbar" };
inline const juce::String timeScale { "Select History View Time Scale" };
inline const juce::String truePeakView { "Enable/disale True Peak View" };
inline const juce::String measurementStandard { "Select Loudness Measurement Standard" };
inline const juce::String measurementValue { "Select Measurement Value (e.g. Integrated Loudness, LRA, etc.)" };
inline const juce::String unitDisplay { "Switch absolute/relative unit display" };
inline const juce::String startMeasurement { "Start measurement" };
inline const juce::String resetMeasurement { "Reset measurement" };
inline const juce::String lockToHost { "Enable/disable Lock to Host" };
inline const juce::String barMeterRange { "Switch barmeter range" };
inline const juce::String historyView { "Enable/disable History View" };
inline const juce::String setupPanel { "Show Setup Panel" };
inline const juce::String exportData { "Export measurement data" };
} // namespace Tooltips

/** Layout metrics in pixels. Four-side values are `juce::BorderSize`s (top, left, bottom, right),
    the order of a layout section's padding. */
namespace Metrics
{
inline const juce::BorderSize<int> mainPanelPadding { 14, 40, 0, 40 };
inline const juce::BorderSize<int> truePeakPanelPadding { 15, 0, 39, 40 };
inline const juce::BorderSize<int> historyPanelPadding { 25, 41, 0, 0 };
inline constexpr int largeViewHeight = 90;
inline constexpr int smallViewsHeight = 60;
/** The numeric read-outs and the time view lay their text out in their bounds reduced by this. */
inline const juce::BorderSize<int> numericViewInnerBorder { 4, 4, 4, 4 };
inline constexpr int meterSlotNumericHeight = 36;
inline constexpr int meterSlotLabelHeight = 30;
/** Padding of the 32-pixel-high top section of the one-page panels. */
inline const juce::BorderSize<int> pageTopPadding { 0, 14, 0, 14 };
} // namespace Metrics

/** Mouse cursors that several views share. */
namespace Cursors
{
/** Moving something by hand: the history legend by its grip, the overview's strip in a pan.
    JUCE's dragging hand is not used: on X11 it is decoded from a GIF by a reader that indexes
    two bytes before its buffer. */
inline constexpr auto move = juce::MouseCursor::UpDownLeftRightResizeCursor;
} // namespace Cursors

/** The colour palette (ARGB). Entries sharing a value stay apart: each names a role. */
namespace Palette
{
inline const juce::Colour background { 0xff1b2028 };
inline const juce::Colour dialogBackground { 0xff171b21 };
inline const juce::Colour companyLogo { 0x33ffffff };
inline const juce::Colour productLogo { 0xff515b64 };
inline const juce::Colour comboBoxBackground { 0xff171b21 };
inline const juce::Colour readoutBackground { 0xff171b21 };
inline const juce::Colour historyBackground { readoutBackground };
inline const juce::Colour historyGridMajor { 0xff3c3d43 };
inline const juce::Colour historyGridMinor { 0xff6c717e };
inline const juce::Colour viewPortWindow { 0x77ffffff };
inline const juce::Colour inspectionCursor { 0xff1550a9 };
inline const juce::Colour notMeasuredRegion { 0x11ffffff };
inline const juce::Colour prerollRegion { 0x19ff0000 };
inline const juce::Colour legendBackground { 0xff1b2028 };
inline const juce::Colour legendText { 0xff555b64 };
inline const juce::Colour curveNeutral { 0xff9aa1b5 };
inline const juce::Colour separator { 0xff3c3d43 };
inline const juce::Colour meterGridSecondary { 0xff2c2f36 };
inline const juce::Colour meterGridLabel { 0xff8f95a3 };
inline const juce::Colour meterSlotLabel { 0xff8f95a3 };
inline const juce::Colour readoutText { 0xfffbfafb };
inline const juce::Colour complianceNeutral { 0xffffffff };
inline const juce::Colour statusLightAccent { 0xffa8b46b };
inline const juce::Colour statusLightDark { 0xff171b21 };
inline const juce::Colour statusLightMid { 0xff303136 };
inline const juce::Colour statusLightBackground { 0xff1b2028 };
inline const juce::Colour buttonOn { 0xff9aa1b4 };
inline const juce::Colour button { background };
inline const juce::Colour buttonTextOn { 0xff000000 };
inline const juce::Colour buttonTextOff { 0xff8995a6 };
inline const juce::Colour panelControl { 0xff535c68 };
inline const juce::Colour menuBarItem { 0xff444a54 };
inline const juce::Colour menuBarItemHighlighted { 0xff94a1ae };
/** A white film over the menu-bar item under the mouse. */
inline const juce::Colour menuBarItemHover { 0x12ffffff };
inline const juce::Colour closeButton { 0xff94a1ae };
inline const juce::Colour dialogText { 0xff8f95a3 };
inline const juce::Colour panelText { 0xff8f95a3 };
inline const juce::Colour panelTextBright { 0xffb9bcc5 };
/** A panel's text that reports a failure (the constant log that cannot be written). */
inline const juce::Colour panelWarning { 0xffe8794f };
inline const juce::Colour panelForeground { 0xff8f95a3 };
inline const juce::Colour panelBackground { 0xff171b21 };
inline const juce::Colour accent { 0xffadff2f };
} // namespace Palette

/** The spans of the history's time-window choice, in seconds and in the order offered. */
inline constexpr std::array<double, 8> TimeWindowSpansInSeconds { 1, 5, 10, 20, 30, 60, 300, 3600 };
