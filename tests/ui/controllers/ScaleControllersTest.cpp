/*
 * Checks the numbers behind the meters: the scales worked out from a target loudness, the marks
 * drawn on them, and the rounding and shifting of displayed values. The scale computation is tried
 * first on plain arguments. The other tests add views to a controller, which applies the present
 * state at once, then change a setting or a published value and pump messages until the views have
 * followed.
 */
#include "ControllerTestSupport.h"

#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/controllers/ApplyReferenceAndRoundTransformation.h"
#include "ui/history/GridLayer.h"
#include "ui/history/TruePeakLayer.h"
#include "ui/history/TruePeakOverValueProvider.h"
#include "ui/views/BarMeterGridView.h"
#include "ui/views/SmallNumericView.h"
#include "ui/views/StandardBarMeterView.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvala::test;
namespace id = ParameterIdentifiers;
using Scales = LoudnessViewScaleController::Scales;

namespace
{
// The values are rounded to thousandths, which makes whole vectors comparable with ==.
std::vector<float> valuesOf (const tulmar::ScaleDescription& scale)
{
    std::vector<float> values;
    for (const auto& point : scale.getPoints())
        values.push_back (std::round (point.value * 1000.0f) / 1000.0f); // the arithmetic is single precision
    return values;
}

// Both ends are included when the step divides the span: -41 to -14 by 3 gives ten values. Each
// value is computed from its index, so no error adds up. The step must be positive, or the loop
// would not end.
std::vector<float> range (float from, float to, float step)
{
    std::vector<float> values;
    for (int i = 0; from + (float) i * step <= to; ++i)
        values.push_back (from + (float) i * step);
    return values;
}

int countMarks (const BarMeterGridView& grid, int kind)
{
    const auto& marks = grid.getMarks();
    return (int) std::count_if (marks.begin(), marks.end(), [kind] (const GridMark& m) { return m.kind == kind; });
}

Scales scalesFor (bool wide, bool absolute)
{
    return LoudnessViewScaleController::computeScales (-23.0f, "LU", "LUFS", wide, absolute, 0.7f, exampleLoudnessColours().scale);
}
} // namespace

TEST (LoudnessViewScaleController, ScalesOfTheWorkedExample)
{
    const auto absolute = scalesFor (false, true);
    // The target -23 is wished at 0.7 of the bar. Ten points make nine steps, and 0.7 * 9 = 6.3
    // snaps to 6, so six steps of 3 lie below the target (-41) and three above it (-14).
    EXPECT_EQ (valuesOf (absolute.bar), range (-41.0f, -14.0f, 3.0f));
    EXPECT_FLOAT_EQ (absolute.bar.interpolate (-23.0f), 6.0f / 9.0f);
    // Every second point from the bottom, plus the top end -14, which is only one step of 3 above
    // -17.
    EXPECT_EQ (valuesOf (absolute.grid), (std::vector<float> { -41, -35, -29, -23, -17, -14 }));
    EXPECT_EQ (absolute.bar.getText(), "LUFS");
    EXPECT_EQ (absolute.offset, 0.0f);

    const auto relative = scalesFor (false, false);
    EXPECT_EQ (valuesOf (relative.bar), range (-18.0f, 9.0f, 3.0f));
    EXPECT_EQ (relative.bar.getText(), "LU");
    // With the target -23 added back, these ends are -100 and 6 on the absolute scale.
    EXPECT_EQ (valuesOf (relative.numeric), (std::vector<float> { -77, 29 }));
    // The offset is what is added to an absolute value: -23 + 23 = 0 at the target.
    EXPECT_EQ (relative.offset, 23.0f);

    // Wide mode doubles the step to 6 and keeps the target's place: -23 - 36 = -59 and -23 + 18 =
    // -5.
    EXPECT_EQ (valuesOf (scalesFor (true, true).bar), range (-59.0f, -5.0f, 6.0f));
    EXPECT_FLOAT_EQ (scalesFor (true, true).bar.interpolate (-23.0f), 6.0f / 9.0f);

    struct Case { float wished, position; };
    // 0.5 * 9 = 4.5 goes down to 4. Wishes outside 0 to 1 are held at the ends.
    for (const auto c : { Case { 0.7f, 6.0f / 9.0f }, Case { 0.5f, 4.0f / 9.0f }, Case { 1.3f, 1.0f }, Case { -0.2f, 0.0f } })
        EXPECT_FLOAT_EQ (LoudnessViewScaleController::snapReferencePosition (c.wished), c.position) << c.wished;
}

TEST (LoudnessViewScaleController, ViewsFollowTheDisplaySettings)
{
    TestEditor editor;
    StandardBarMeterView bar;
    SmallNumericView readout;
    GridLayer historyGrid (HistoryLayerKeys::gridHidingTimeLabels);
    // Set before the views are added, so the absolute scale can be checked below without pumping
    // messages.
    editor.settings.setProperty (UIKeys::loudnessScaleFullScale, true, nullptr);
    editor.scales->addView (&bar);
    editor.scales->addView (&readout);
    editor.scales->addView (&historyGrid);

    // The history grid: a point every two steps; its reference time is never shifted.
    EXPECT_EQ (valuesOf (historyGrid.getScaleDescription()), (std::vector<float> { -41, -35, -29, -23, -17, -14 }));

    // Absolute: the bar's marks at the colour boundaries -31 and -23 on -41 .. -14.
    EXPECT_EQ (valuesOf (bar.getScaleDescription()), range (-41.0f, -14.0f, 3.0f));
    ASSERT_EQ (bar.getScaleMarks().size(), 4u);
    // The scale is 27 wide: (-31 + 41) / 27 = 10 / 27, and likewise (-23 + 41) / 27 = 18 / 27.
    EXPECT_FLOAT_EQ (bar.getScaleMarks()[1], 10.0f / 27.0f);
    EXPECT_FLOAT_EQ (bar.getScaleMarks()[2], 18.0f / 27.0f);
    EXPECT_EQ (readout.getScaleDescription().getText(), "LUFS");
    EXPECT_EQ ((double) readout.applyValueTransforms (BaseNumericView::numberDisplayID, -20.04), (double) -20.0f);

    // Relative: the same marks, values around the target, one transform still.
    editor.settings.setProperty (UIKeys::loudnessScaleFullScale, false, nullptr);
    // Settings changes arrive through the message loop; the unit text tells that the new scale is
    // in place.
    ASSERT_TRUE (pumpUntil ([&] { return bar.getScaleDescription().getText() == "LU"; }));
    EXPECT_EQ (valuesOf (bar.getScaleDescription()), range (-18.0f, 9.0f, 3.0f));
    EXPECT_FLOAT_EQ (bar.getScaleMarks()[1], 10.0f / 27.0f);
    // -20.04 + 23 = 2.96, which rounds to 3.0.
    EXPECT_NEAR ((double) readout.applyValueTransforms (BaseNumericView::numberDisplayID, -20.04), 3.0, 1.0e-6);
    // The change of mode must adjust the transform already in the chain. A second one would shift
    // the value by 23 twice.
    EXPECT_EQ (readout.getValueTransform()->getNext(), nullptr);
    EXPECT_EQ (valuesOf (historyGrid.getScaleDescription()), (std::vector<float> { -18, -12, -6, 0, 6, 9 }));
    EXPECT_EQ (historyGrid.applyValueTransforms (GridLayer::ViewableIDs::referenceTime, 480000.0), juce::var (480000.0));

    editor.settings.setProperty (UIKeys::loudnessScaleWideMode, true, nullptr);
    // The wide scale moved by the offset: -59 + 23 = -36 at the bottom and -5 + 23 = 18 at the
    // top.
    ASSERT_TRUE (pumpUntil ([&] { return bar.getScaleDescription().getPoints().front().value == -36.0f; }));
    EXPECT_EQ (valuesOf (bar.getScaleDescription()), range (-36.0f, 18.0f, 6.0f));

    // A profile without an integrated-loudness value changes nothing.
    editor.engine.getProfileManager().activeProfileId = "no such profile";
    editor.settings.setProperty (UIKeys::loudnessScaleWideMode, false, nullptr);
    // A change that must not happen cannot be waited for, so the loop runs for a fixed time
    // instead.
    pumpMessages (150);
    EXPECT_EQ (valuesOf (bar.getScaleDescription()), range (-36.0f, 18.0f, 6.0f));
}

TEST (TruePeakViewController, HotZoneMarksAroundTheProfilesMaximum)
{
    TestEditor editor;
    // A reference into the active profile: writing to it below changes what the controller reads
    // at the next addView.
    auto& maximum = editor.engine.getProfileManager().getActiveProfile().findValue (id::maxTruePeak())->value;
    BarMeterGridView grid;
    grid.setBounds (0, 0, 60, 300); // too short for points between the labelled ones

    struct Case { float maximum; int hotMarks; };
    // The scale starts at -54, so a maximum of -60 lies below it and leaves no hot-zone marks,
    // while the reference mark remains.
    for (const auto c : { Case { -1.0f, 9 }, Case { 2.0f, 8 }, Case { -60.0f, 0 } })
    {
        maximum = c.maximum;
        // The same grid is added again each time. The single reference mark shows that the marks
        // are replaced, not piled up.
        editor.truePeaks->addView (&grid);
        EXPECT_EQ (countMarks (grid, GridMark::hotZone), c.hotMarks) << c.maximum;
        EXPECT_EQ (countMarks (grid, GridMark::reference), 1);
    }
    EXPECT_EQ (grid.getScaleDescription(), TruePeakViewController::createScale());
    EXPECT_EQ (valuesOf (grid.getScaleDescription()), range (-54.0f, 6.0f, 6.0f));
    // (0 + 54) / 60 = 0.9.
    EXPECT_FLOAT_EQ (grid.getScaleDescription().interpolate (0.0f), 0.9f);
}

TEST (TruePeakViewController, ValuesRoundedNeverShiftedAndMarksFromTheColourRanges)
{
    TestEditor editor;
    // Four points bound three ranges, one colour each. The positions given here (0.5 for -6, 0.8
    // for 0) differ on purpose from where these values lie on the true-peak scale, as the marks
    // checked at the end must follow that scale.
    editor.settings.setProperty (UIKeys::barMeterTruePeakColorDescription,
                                 juce::VariantConverter<ColoredScaleDescription>::toVar (
                                     { tulmar::ScaleDescription ({ { -54.0f, 0.0f }, { -6.0f, 0.5f }, { 0.0f, 0.8f }, { 6.0f, 1.0f } }, "dBTP"),
                                       { juce::Colours::green, juce::Colours::yellow, juce::Colours::red } }),
                                 nullptr);

    SmallNumericView readout;
    // A transform with a reference is already in the chain. Adding the view has to set that
    // reference to 0 and must not append another transform.
    readout.addValueTransform (std::make_unique<ApplyReferenceAndRoundTransformation> (23.0f, std::vector<juce::Identifier> {}));
    StandardBarMeterView bar;
    BarMeterGridView grid;
    editor.truePeaks->addView (&readout);
    editor.truePeaks->addView (&bar);
    editor.truePeaks->addView (&grid);

    EXPECT_EQ (grid.findColour (BarMeterGridView::referenceLineColourId), juce::Colours::red);

    // The history's overs are drawn pixel-aligned only while nothing is measured.
    TruePeakLayer overs (HistoryLayerKeys::truepeak, std::make_unique<TruePeakOverValueProvider> (editor.engine.getTruePeakUnit()));
    editor.truePeaks->addView (&overs);
    EXPECT_TRUE (overs.hasPixelAlignedMarks());
    editor.published().measurementState.value = Audio::RealtimeParameters::measuring;
    EXPECT_TRUE (pumpUntil ([&] { return ! overs.hasPixelAlignedMarks(); }));
    EXPECT_EQ (ApplyReferenceAndRoundTransformation::findIn (readout)->getReference(), 0.0f);
    EXPECT_EQ (readout.getValueTransform()->getNext(), nullptr);
    ASSERT_EQ (bar.getScaleMarks().size(), 4u);
    // -6 lies at (-6 + 54) / 60 = 0.8 and 0 at 54 / 60 = 0.9. This 0.8 is not the one in the
    // description, which belongs to 0.
    EXPECT_FLOAT_EQ (bar.getScaleMarks()[1], 0.8f);
    EXPECT_FLOAT_EQ (bar.getScaleMarks()[2], 0.9f);
}
