/*
 * Converts small hand-made scales into grid marks and checks their labels, kinds, order and
 * relative positions. A fixture joins the converter to a grid component whose height limits how
 * many unlabelled marks fit between the labelled ones. The marks come back in one flat list, with
 * the scale first, then the reference and then the hot zone, so some checks rely on an index or on
 * the last element.
 */
#include "ui/views/ScaleToScaleMarksWithReferenceAndHotZone.h"

#include <gtest/gtest.h>

namespace
{
tulmar::ScaleDescription linearPoints (float low, float high, float step)
{
    std::vector<tulmar::ScaleDescription::Point> points;
    // The small margin keeps the last point when repeated float additions overshoot `high`. `step`
    // must be positive and `high` differ from `low`, as their difference is the divisor.
    for (float v = low; v <= high + 0.001f; v += step)
        points.push_back ({ v, (v - low) / (high - low) });
    return { points, "" };
}

struct Converted
{
    // The converter receives the grid before its height is set, so the height counts at the time
    // of conversion.
    Converted (int height, float reference, float hotBegin, float hotEnd, int spacing = 50)
        : converter (reference, hotBegin, hotEnd, spacing, grid)
    {
        grid.setSize (40, height);
    }

    std::vector<GridMark> convert (const tulmar::ScaleDescription& scale) { return converter.convert (scale); }

    // Must stay before the converter, whose constructor is handed this component.
    juce::Component grid;
    ScaleToScaleMarksWithReferenceAndHotZone converter;
};

// Unlabelled marks add an empty string, so the size of the result is the number of marks of that
// kind.
std::vector<std::string> labels (const std::vector<GridMark>& marks, int kind)
{
    std::vector<std::string> result;
    for (const auto& m : marks)
        if (m.kind == kind)
            result.push_back (m.label);
    return result;
}
} // namespace

TEST (ScaleToScaleMarksWithReferenceAndHotZone, LabelsAreSignedWholeNumbersRoundedHalfToEven)
{
    struct Case
    {
        float value;
        const char* label;
    };
    // The halves go to the even neighbour: 0.5 to 0, 1.5 to 2 and -2.5 to -2. Zero has no sign,
    // even when it comes from -0.4.
    for (const auto& c : { Case { 0.5f, "0" }, Case { 1.5f, "+2" }, Case { -2.5f, "-2" }, Case { -0.4f, "0" },
                           Case { 9.0f, "+9" }, Case { -18.0f, "-18" } })
        EXPECT_EQ (ScaleToScaleMarksWithReferenceAndHotZone::labelFor (c.value), c.label) << c.value;
}

TEST (ScaleToScaleMarksWithReferenceAndHotZone, LoudnessGridLabelsTheScaleAndSubdividesTallGrids)
{
    const auto scale = linearPoints (-18.0f, 9.0f, 3.0f); // ten points
    // With 300 / 10 = 30 px per point and a spacing of 50, nothing is inserted.
    Converted low (300, 0.0f, 0.0f, 0.0f);
    const auto marks = low.convert (scale);
    EXPECT_EQ (labels (marks, GridMark::scalePoint),
               (std::vector<std::string> { "-18", "-15", "-12", "-9", "-6", "-3", "0", "+3", "+6", "+9" }));
    ASSERT_EQ (labels (marks, GridMark::reference).size(), 1u);
    // The hot zone is empty here, so the reference is the last mark.
    EXPECT_FLOAT_EQ (marks.back().relativePosition, 18.0f / 27.0f);
    EXPECT_TRUE (labels (marks, GridMark::hotZone).empty());

    // 1100 px: k = floor (110 / 50) = 2 unlabelled marks between each pair of labelled ones.
    Converted tall (1100, 0.0f, 0.0f, 0.0f);
    const auto many = tall.convert (scale);
    const auto points = labels (many, GridMark::scalePoint);
    // Ten labelled marks plus two in each of the nine gaps: 10 + 18 = 28.
    ASSERT_EQ (points.size(), 28u);
    EXPECT_EQ (points[0], "-18");
    EXPECT_EQ (points[1], "");
    EXPECT_EQ (points[2], "");
    EXPECT_EQ (points[3], "-15");
}

TEST (ScaleToScaleMarksWithReferenceAndHotZone, TruePeakHotZoneLeavesOutMarksThatExistAlready)
{
    const auto scale = linearPoints (-54.0f, 6.0f, 6.0f);
    Converted grid (300, -1.0f, -7.0f, 5.0f);
    const auto marks = grid.convert (scale);

    std::vector<float> hot;
    for (const auto& m : marks)
        if (m.kind == GridMark::hotZone)
            hot.push_back (m.relativePosition);

    std::vector<float> expected;
    // The zone offers the whole numbers from -7 to 4, as its end 5 is excluded. -6 and 0 are scale
    // marks and -1 is the reference, which leaves nine of twelve.
    for (float v : { -7.0f, -5.0f, -4.0f, -3.0f, -2.0f, 1.0f, 2.0f, 3.0f, 4.0f })
        expected.push_back ((v + 54.0f) / 60.0f);
    ASSERT_EQ (hot.size(), expected.size());
    for (size_t i = 0; i < hot.size(); ++i)
        EXPECT_NEAR (hot[i], expected[i], 1.0e-6f) << i;

    // Scale marks first, then the reference, then the hot zone.
    EXPECT_EQ (marks[11].kind, GridMark::reference);
    EXPECT_NEAR (marks[11].relativePosition, 53.0f / 60.0f, 1.0e-6f);
}

TEST (ScaleToScaleMarksWithReferenceAndHotZone, EdgeCasesOfScaleAndZone)
{
    tulmar::ScaleDescription scale ({ { -10.0f, -0.1f }, { -5.0f, 0.0f }, { 0.0f, 0.5f }, { 5.0f, 1.0f } }, "");
    Converted grid (100, 50.0f, 3.0f, 3.0f);
    auto marks = grid.convert (scale);
    // The point at -10 has a negative position and is left out.
    EXPECT_EQ (labels (marks, GridMark::scalePoint), (std::vector<std::string> { "-5", "0", "+5" }));
    EXPECT_FLOAT_EQ (marks.back().relativePosition, 1.0f); // reference beyond the end
    EXPECT_TRUE (labels (marks, GridMark::hotZone).empty()); // begin == end

    Converted reversed (100, 0.0f, 4.0f, -4.0f);
    // A zone that ends before it begins counts as empty; its limits are not swapped.
    EXPECT_TRUE (labels (reversed.convert (scale), GridMark::hotZone).empty());

    Converted twelve (40, 100.0f, -7.0f, 5.0f); // too low for inserted points
    // The scale has marks at -100 and 100 only, and the reference is 100 too, so none of the
    // twelve hot marks coincides with another.
    const auto wide = twelve.convert (linearPoints (-100.0f, 100.0f, 200.0f));
    EXPECT_EQ (labels (wide, GridMark::hotZone).size(), 12u);

    // No points, no spacing: only the reference mark (the one hot position equals it).
    Converted empty (100, 0.0f, 0.0f, 1.0f, 0);
    EXPECT_EQ (empty.convert ({}).size(), 1u);
}
