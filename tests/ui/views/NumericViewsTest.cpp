/*
 * Drives the numeric read-out views through their public interface and compares exact layout
 * boxes, display texts, click counts, repaint clips and rendered pixels. A test sets a value under
 * an identifier such as numberDisplayID; the view passes it through its value transforms and its
 * scale, and the result is read back as text, path or marker. Tests that render or measure text
 * first create a ScopedLatoLookAndFeel, which has to outlive the views. The last two tests turn to
 * the mouse movement listener, first alone and then through a read-out in a shown window.
 */
#include "ui/views/CorrelationGradeView.h"
#include "ui/views/LargeNumericView.h"
#include "ui/views/SimpleNumericView.h"
#include "ui/views/SmallNumericView.h"

#include "ViewTestSupport.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using Rect = juce::Rectangle<float>;
// NaN compares false with every number, so a plain "less than the scale start" test catches minus
// infinity but not NaN. The tests therefore feed both.
const auto minusInfinity = -std::numeric_limits<double>::infinity();
const auto notANumber = std::numeric_limits<double>::quiet_NaN();

// Maps `low` to relative position 0 and `high` to 1, so on a scale of -60 to 0 the value -30 lies
// at 0.5. The text is what a view shows as its unit while it has no unit value.
tulmar::ScaleDescription linearScale (float low, float high, std::string text = {})
{
    return { { { low, 0.0f }, { high, 1.0f } }, std::move (text) };
}

/** A release of the left button at `position` (view coordinates), as JUCE delivers it. */
void releaseAt (juce::Component& view, juce::Point<float> position)
{
    // The same point and time serve for press and release, with one click and no drag, so the
    // event reads as a plain click. mouseUp is called directly and needs neither a window nor the
    // message loop.
    const auto now = juce::Time::getCurrentTime();
    view.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f, &view, &view, now, position, now, 1, false));
}

/** Counts the notices of a read-out's three click events. */
struct Clicks
{
    // The callbacks capture `this`, so an instance must stay where it was built for as long as its
    // subscriptions live.
    explicit Clicks (BaseNumericView& view)
    {
        view.getNumberClickEvent().subscribe ([this] { ++number; }, hook);
        view.getParameterNameClickEvent().subscribe ([this] { ++name; }, hook);
        view.getUnitClickEvent().subscribe ([this] { ++unit; }, hook);
    }
    // Takes all three subscriptions, which ties them to the lifetime of the counters they write
    // to.
    Events::EventHook hook;
    int number = 0, name = 0, unit = 0;
};
} // namespace

// computeLayout works on plain sizes, so no component has to be built to check the boxes.
TEST (NumericViews, LayoutsOfTheFramedReadOuts)
{
    // The boxes stack downwards: the side number ends at y 33, the number runs from 37 to 95, the
    // unit from 99 to 128 and the name from 130 to 146, which leaves 4 px at the bottom.
    const auto large = LargeNumericView::computeLayout (200, 150, 12.0f, 40.0f);
    EXPECT_EQ (large.sideNumber, Rect (4, 4, 97, 29));
    EXPECT_EQ (large.number, Rect (4, 37, 192, 58));
    EXPECT_EQ (large.unit, Rect (4, 99, 192, 29));
    EXPECT_EQ (large.parameterName, Rect (4, 130, 192, 16));

    struct SmallCase
    {
        int w, h;
        Rect number, unit, name;
    };
    // The second and third size are too small for the margins. At height 20 the number and unit
    // rows shrink to 0 instead of turning negative, and the name keeps 20 - 8 = 12 px. At width 10
    // the number and unit get 10 - 10 = 0 and the name 10 - 8 = 2.
    for (const auto& c : { SmallCase { 120, 60, { 5, 6, 110, 19 }, { 5, 25, 110, 13 }, { 4, 40, 112, 16 } },
                           SmallCase { 120, 20, { 5, 6, 110, 0 }, { 5, 6, 110, 0 }, { 4, 4, 112, 12 } },
                           SmallCase { 10, 60, { 5, 6, 0, 19 }, { 5, 25, 0, 13 }, { 4, 40, 2, 16 } } })
    {
        const auto small = SmallNumericView::computeLayout (c.w, c.h);
        EXPECT_EQ (small.number, c.number) << c.w << " x " << c.h;
        EXPECT_EQ (small.unit, c.unit) << c.w << " x " << c.h;
        EXPECT_EQ (small.parameterName, c.name) << c.w << " x " << c.h;
    }

    // At the same size as the first small case the number takes 32 px, the 19 + 13 px that the
    // small view splits between number and unit.
    const auto grade = CorrelationGradeView::computeLayout (120, 60);
    EXPECT_EQ (grade.number, Rect (5, 6, 110, 32));
    EXPECT_EQ (grade.parameterName, Rect (4, 40, 112, 16));
}

TEST (NumericViews, NumbersShowOneDecimalInFixedNotation)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    struct Case
    {
        juce::var value;
        const char* simple;
        const char* grade;
    };
    // -0.04 rounds to zero but keeps its minus sign, and the grade view puts a plus before 0.0.
    // Minus infinity separates the two views: the simple one shows the placeholder for a value
    // below the scale, while the grade view prints it. NaN gives the placeholder in both.
    for (const auto& c : { Case { -23.04, "-23.0", "-23.0" }, Case { -0.04, "-0.0", "-0.0" }, Case { -120.0, "-120.0", "-120.0" },
                           Case { 0.0, "0.0", "+0.0" }, Case { -0.5, "-0.5", "-0.5" }, Case { 1.0, "1.0", "+1.0" },
                           Case { minusInfinity, "-", "-inf" }, Case { notANumber, "-", "-" } })
    {
        SimpleNumericView simple;
        CorrelationGradeView grade;
        // The casts give both list elements one type; without them the type of the braced list
        // could not be deduced.
        for (BaseNumericView* view : { (BaseNumericView*) &simple, (BaseNumericView*) &grade })
        {
            view->setNoNumberText ("-");
            // The range is wide enough to hold every finite case, so -120.0 is formatted as a
            // number and not treated as below the scale.
            view->setScaleDescription (linearScale (-200.0f, 200.0f));
            view->setValue (BaseNumericView::numberDisplayID, c.value);
        }
        EXPECT_EQ (simple.getDisplayText (BaseNumericView::numberDisplayID), c.simple) << (double) c.value;
        EXPECT_EQ (grade.getDisplayText (BaseNumericView::numberDisplayID), c.grade) << (double) c.value;
    }
}

TEST (NumericViews, BelowTheScaleDependsOnTheTransformedValue)
{
    SmallNumericView view;
    EXPECT_FALSE (view.isValueBelowScale (BaseNumericView::numberDisplayID)); // no value
    // -1.0e30 still fits a float, whose lowest value is about -3.4e38, so on the default scale it
    // is not below the start. Only minus infinity is.
    view.setValue (BaseNumericView::numberDisplayID, -1.0e30);
    EXPECT_FALSE (view.isValueBelowScale (BaseNumericView::numberDisplayID)); // default scale: lowest float
    view.setValue (BaseNumericView::numberDisplayID, minusInfinity);
    EXPECT_TRUE (view.isValueBelowScale (BaseNumericView::numberDisplayID));

    view.setScaleDescription (linearScale (-60.0f, 0.0f, "LUFS"));
    view.setValue (BaseNumericView::numberDisplayID, -61.0);
    EXPECT_TRUE (view.isValueBelowScale (BaseNumericView::numberDisplayID));
    // NaN is no number rather than a low one, so it must not count as below the scale even right
    // after -61.0 did.
    view.setValue (BaseNumericView::numberDisplayID, notANumber);
    EXPECT_FALSE (view.isValueBelowScale (BaseNumericView::numberDisplayID));

    EXPECT_EQ (view.getUnitText(), "LUFS"); // the scale's text without a unit value
    view.setValue (BaseNumericView::unitNameID, "LU");
    EXPECT_EQ (view.getUnitText(), "LU");
}

TEST (NumericViews, CorrelationMarkerFollowsTheScaleFromRedToGreen)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    CorrelationGradeView view;
    view.setBounds (0, 0, 120, 60);
    view.setScaleDescription (linearScale (-1.0f, 1.0f));
    EXPECT_EQ (view.getMarkerArea(), juce::Rectangle<int>()); // no value: no marker

    struct Case
    {
        double value;
        int x;
        juce::Colour colour;
    };
    // The marker moves 54 px per unit around the centre at x 60: -1 gives 60 - 54 = 6 and +1 gives
    // 114. -3.0 lies outside the scale and is held at the red end instead of leaving the view.
    for (const auto& c : { Case { 0.0, 60, juce::Colours::yellow }, Case { -1.0, 6, juce::Colours::red },
                           Case { 1.0, 114, juce::Colours::green }, Case { -3.0, 6, juce::Colours::red } })
    {
        view.setValue (BaseNumericView::numberDisplayID, c.value);
        EXPECT_EQ (view.getMarkerArea(), juce::Rectangle<int> (c.x, 27, 1, 10)) << c.value;
        EXPECT_EQ (view.getMarkerColour(), c.colour) << c.value;

        // Row 30 lies inside the marker, which covers rows 27 to 36, and row 26 is the background
        // just above it. Together they show that the painted marker agrees with getMarkerArea.
        const auto image = orvala::test::render (view);
        EXPECT_TRUE (orvala::test::pixelIs (image, { c.x, 30 }, c.colour, 2)) << c.value;
        EXPECT_TRUE (orvala::test::pixelIs (image, { c.x, 26 }, BaseNumericView::contentBackground, 2)) << c.value;
    }
    // The view still holds -3.0 from the last case. Its marker is clamped, but its text shows the
    // real value.
    EXPECT_EQ (view.getDisplayText (BaseNumericView::numberDisplayID), "-3.0"); // no below-scale test here

    view.setSize (120, 14); // too low for a marker
    EXPECT_EQ (view.getMarkerArea(), juce::Rectangle<int>());
}

TEST (NumericViews, ClicksFireTheEventOfTheAreaReleasedIn)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    LargeNumericView large;
    SmallNumericView small;
    CorrelationGradeView grade;
    large.setBounds (0, 0, 200, 150);
    small.setBounds (0, 0, 120, 60);
    grade.setBounds (0, 0, 120, 60);

    // The last three fields are the expected counts of each event after one release.
    struct Case
    {
        BaseNumericView* view;
        juce::Point<float> at;
        int number, unit, name;
    };
    // The large view's boxes are taken from its current layout, so its click points follow a
    // layout change. The points for the other two views are fixed and must be adapted by hand.
    const auto l = large.getLayout();
    for (const auto& c : { Case { &large, l.number.getCentre(), 1, 0, 0 }, Case { &large, l.unit.getCentre(), 0, 1, 0 },
                           Case { &large, l.parameterName.getCentre(), 0, 0, 1 }, Case { &large, { 1, 1 }, 0, 0, 0 },
                           Case { &small, { 60, 10 }, 1, 0, 0 }, Case { &small, { 60, 30 }, 0, 1, 0 },
                           Case { &small, { 60, 45 }, 0, 0, 1 }, Case { &small, { 2, 2 }, 0, 0, 0 },
                           Case { &small, { 115, 30 }, 0, 0, 0 }, // right edge of the unit: exclusive
                           Case { &grade, { 60, 30 }, 1, 0, 0 }, Case { &grade, { 60, 45 }, 0, 0, 1 },
                           Case { &grade, { 119, 59 }, 0, 0, 0 } })
    {
        // The views live through the whole table, so each case needs fresh counters to see its own
        // release alone.
        Clicks clicks (*c.view);
        releaseAt (*c.view, c.at);
        EXPECT_EQ (clicks.number, c.number) << c.at.toString();
        EXPECT_EQ (clicks.unit, c.unit) << c.at.toString();
        EXPECT_EQ (clicks.name, c.name) << c.at.toString();
    }

    // A subscriber that throws is reported; the others still hear the click.
    Clicks clicks (small);
    Events::EventHook hook;
    small.getNumberClickEvent().subscribe ([] { throw std::runtime_error ("menu failed"); }, hook);
    // One set of counters subscribes before the throwing callback and one after it. Both must
    // count the click, so the exception may stop neither, whichever order the event calls them in.
    Clicks later (small);
    releaseAt (small, { 60, 10 });
    EXPECT_EQ (clicks.number, 1);
    EXPECT_EQ (later.number, 1);
}

TEST (NumericViews, ParameterNamePassesTheTransformChain)
{
    struct Shout : ComponentView::ValueTransform
    {
        // Restricts the transform to the name, so that numbers and units pass unchanged.
        bool appliesTo (ViewValueIdentifier id) const override { return id == BaseNumericView::parameterNameID; }
        juce::var transform (ViewValueIdentifier, const juce::var& v) const override { return v.toString().toUpperCase(); }
    };
    SmallNumericView small;
    LargeNumericView large;
    CorrelationGradeView grade;
    small.setValue (BaseNumericView::parameterNameID, "Short Term");
    EXPECT_EQ (small.getParameterNameText(), "Short Term");

    // A view takes ownership of its transform, hence one instance for each.
    small.addValueTransform (std::make_unique<Shout>());
    large.addValueTransform (std::make_unique<Shout>());
    grade.addValueTransform (std::make_unique<Shout>());
    // The values are set after the transforms were added, so this does not depend on how a value
    // already held is treated.
    small.setValue (BaseNumericView::parameterNameID, "Integrated");
    large.setValue (BaseNumericView::parameterNameID, "Integrated");
    grade.setValue (BaseNumericView::parameterNameID, "LR Corr");
    EXPECT_EQ (small.getParameterNameText(), "INTEGRATED");
    EXPECT_EQ (large.getParameterNameText(), "INTEGRATED");
    EXPECT_EQ (grade.getParameterNameText(), "LR CORR");
}

TEST (NumericViews, AChangeRepaintsOnlyTheAreaOfItsValue)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    orvala::test::ShownView<SmallNumericView> small ({ 0, 0, 120, 60 });
    orvala::test::ShownView<LargeNumericView> large ({ 0, 0, 200, 150 });

    struct Case
    {
        // The two shown views are different template instances with no common clipsAfter, so a
        // std::function wraps each one to fit into a single table.
        std::function<std::vector<juce::Rectangle<int>> (std::function<void (int)>, juce::Rectangle<int>)> clipsAfter;
        ComponentView* view;
        ViewValueIdentifier id;
        // clipsAfter may repeat the change up to five times. Stepping through three different
        // values makes each attempt a real change; setting an equal value might repaint nothing.
        std::vector<juce::var> values;
        juce::Rectangle<float> area;
    };
    const auto ofSmall = [&] (std::function<void (int)> change, juce::Rectangle<int> area) { return small.clipsAfter (change, area); };
    const auto ofLarge = [&] (std::function<void (int)> change, juce::Rectangle<int> area) { return large.clipsAfter (change, area); };
    for (const auto& c : { Case { ofSmall, &small, BaseNumericView::numberDisplayID, { -23.0, -14.2, -9.9 }, { 5, 6, 110, 19 } },
                           Case { ofSmall, &small, BaseNumericView::unitNameID, { "LUFS", "LU", "dB" }, { 5, 25, 110, 13 } },
                           Case { ofLarge, &large, LargeNumericView::sideNumberDisplayID, { -3.0, -9.9, -1.0 }, large.getLayout().sideNumber },
                           Case { ofLarge, &large, BaseNumericView::parameterNameID, { "Momentary", "Short Term", "Integrated" },
                                  large.getLayout().parameterName } })
    {
        // "start" is not among the values, so the first attempt also changes something. The paint
        // it causes is dropped when clipsAfter settles the window.
        c.view->setValue (c.id, "start");
        const auto clips = c.clipsAfter ([&c] (int attempt) { c.view->setValue (c.id, c.values[(size_t) attempt % c.values.size()]); },
                                         c.area.toNearestInt());
        // Without this check a change that painted nothing would pass, as the loop below would
        // have no clips to look at.
        ASSERT_FALSE (clips.empty()) << c.id.toString();
        for (const auto& clip : clips)
            EXPECT_TRUE (c.area.toNearestInt().contains (clip)) << c.id.toString() << ": " << clip.toString();
    }
}

TEST (SimpleNumericView, KeepsTheNumberAsAPathThatFollowsValueSizeAndUnderline)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    SimpleNumericView view;
    view.setBounds (0, 0, 40, 30);
    EXPECT_FALSE (view.isOpaque());
    EXPECT_TRUE (view.getNumberPath().isEmpty()); // no value: nothing, not even the placeholder

    view.setValue (BaseNumericView::numberDisplayID, -23.0);
    // Kept as the reference for the wider view below. `small` is a copy of the bounds and does not
    // follow later changes of the path.
    const auto small = view.getNumberPath().getBounds();
    EXPECT_GT (small.getWidth(), 30.0f);
    EXPECT_LE (small.getRight(), 40.5f); // right-aligned, scaled to the view's width

    view.setSize (80, 30);
    // Twice the width must enlarge the glyphs and not merely move them to the right.
    EXPECT_GT (view.getNumberPath().getBounds().getWidth(), small.getWidth() * 1.5f);

    view.setValue (BaseNumericView::numberDisplayID, -120.0); // wider than "-99.9": scaled down to fit
    EXPECT_LE (view.getNumberPath().getBounds().getWidth(), 80.5f);

    const auto plain = view.getNumberPath().getBounds();
    view.setNumberUnderlined (true);
    // The underline is part of the path, so it shows up as 2.5 px more at the bottom of the
    // bounds.
    EXPECT_NEAR (view.getNumberPath().getBounds().getBottom(), plain.getBottom() + 2.5f, 0.01f);
    // Setting the same state again must leave the line on, not toggle it.
    view.setNumberUnderlined (true);
    EXPECT_TRUE (view.isNumberUnderlined());

    const auto image = orvala::test::render (view);
    // A low threshold that only shows that the path reaches the image in about the text colour; it
    // does not pin the glyph shapes.
    EXPECT_GT (orvala::test::countPixels (image, image.getBounds(), juce::Colour (0xfffbfafb), 40), 20);
}

TEST (SimpleNumericView, ANewOffsetOrScaleRedrawsTheNumberItHolds)
{
    /** Adds an offset that its owner changes in place, as the LU switch does. */
    struct Offset : ComponentView::ValueTransform
    {
        bool appliesTo (ViewValueIdentifier) const override { return true; }
        juce::var transform (ViewValueIdentifier, const juce::var& v) const override { return (double) v + by; }
        // Public, so that the test can change it after the view has taken the transform over.
        double by = 0.0;
    };
    orvala::test::ScopedLatoLookAndFeel lato;
    // Builds the expected path in a fresh view. Size and placeholder must match those of the view
    // under test, or the paths differ although the numbers agree.
    const auto pathShowing = [] (double value)
    {
        SimpleNumericView view;
        view.setBounds (0, 0, 60, 30);
        view.setNoNumberText ("-");
        view.setValue (BaseNumericView::numberDisplayID, value);
        return view.getNumberPath();
    };

    SimpleNumericView view;
    view.setBounds (0, 0, 60, 30);
    view.setNoNumberText ("-");
    auto offset = std::make_unique<Offset>();
    // Taken before the move. The object keeps its address when the unique_ptr moves, so the
    // reference stays valid while the view holds the transform.
    auto& lu = *offset;
    view.addValueTransform (std::move (offset));
    view.setValue (BaseNumericView::numberDisplayID, -20.0);
    ASSERT_TRUE (view.getNumberPath() == pathShowing (-20.0));

    // The held maximum does not change, the offset does: -20 LUFS is +3.0 LU.
    lu.by = 23.0;
    // The view cannot notice a change inside the transform and has to be told. It then starts
    // again from the raw -20.0, which gives 3.0.
    view.valueTransformChanged();
    EXPECT_TRUE (view.getNumberPath() == pathShowing (3.0));

    // A scale that now starts above the value shows the placeholder.
    view.setScaleDescription (linearScale (10.0f, 20.0f));
    // Minus infinity is below any scale start, so the fresh view yields the path of the
    // placeholder. The held value counts as 3.0 here, below the new start of 10.
    EXPECT_TRUE (view.getNumberPath() == pathShowing (minusInfinity));
    // Makes sure that the two paths can be told apart; if both were empty, the check above would
    // prove nothing.
    EXPECT_FALSE (view.getNumberPath() == pathShowing (3.0));
}

TEST (NumericViews, DegenerateSizesAndValuesDrawWithoutFailing)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    SimpleNumericView simple;
    SmallNumericView small;
    LargeNumericView large;
    CorrelationGradeView grade;
    // The list type is spelled out because the four pointers have different types.
    for (BaseNumericView* view : std::initializer_list<BaseNumericView*> { &simple, &small, &large, &grade })
    {
        // The sizes run from empty through 1 x 1 and 6 x 8, where the margins leave no room for
        // content, to a usable view.
        for (const auto& size : { juce::Rectangle<int>(), juce::Rectangle<int> (0, 0, 1, 1), juce::Rectangle<int> (0, 0, 6, 8),
                                  juce::Rectangle<int> (0, 0, 30, 20), juce::Rectangle<int> (0, 0, 120, 60) })
        {
            view->setBounds (size);
            // Covers a void value, the non-finite numbers, a finite double far beyond the float
            // range and a text where a number is expected.
            for (const auto& value : { juce::var(), juce::var (notANumber), juce::var (minusInfinity),
                                       juce::var (std::numeric_limits<double>::infinity()), juce::var (1.0e300), juce::var ("text") })
            {
                view->setValue (BaseNumericView::numberDisplayID, value);
                // Larger than the largest view, so every size is painted in full.
                juce::Image image (juce::Image::ARGB, 130, 70, true);
                juce::Graphics g (image);
                view->paintEntireComponent (g, true);
            }
        }
    }
    SUCCEED();
}

TEST (MouseMovementListener, TurnsOnAtTheFirstMoveAndOffAfterItsTimeout)
{
    orvala::test::ensureJuceStarted();
    // Declared before the listener, whose callback refers to it, so it is destroyed after it.
    int changes = 0;
    MouseMovementListener listener (40, [&] { ++changes; });
    juce::Component target;
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent move (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, {}, now, 0, false);

    // The second move comes while the listener is on. It reports no further change, which leaves
    // the count at 1.
    listener.mouseMove (move);
    listener.mouseMove (move);
    EXPECT_TRUE (listener.isOn());
    EXPECT_EQ (changes, 1);
    // Turning off needs the message loop to run, so the test pumps messages instead of sleeping.
    // The callback fires for this change too.
    ASSERT_TRUE (orvala::test::pumpUntil ([&] { return ! listener.isOn(); }));
    EXPECT_EQ (changes, 2);
    listener.mouseMove (move);
    EXPECT_EQ (changes, 3);
}

TEST (MouseMovementListener, AReadOutHearsTheMovesOverItsWindowUntilItGoes)
{
    orvala::test::ScopedLatoLookAndFeel lato;
    juce::Component window;
    window.setSize (200, 100);
    orvala::test::ScopedDesktopWindow shown (window);
    orvala::test::MouseDriver mouse (window);
    {
        // Placed after the window is shown: it follows its top-level component.
        juce::Component panel;
        // Declared after the panel and so destroyed first, while its parent and the window still
        // exist.
        SmallNumericView view;
        // The panel has no window yet, so the read-out gets its top-level component only when the
        // panel itself is added below.
        panel.addAndMakeVisible (view);
        view.setBounds (0, 0, 60, 40);
        panel.setBounds (120, 50, 80, 50);
        window.addAndMakeVisible (panel);
        // The read-out covers x 120 to 180 and y 50 to 90 of the window, so this move can reach it
        // only through its top-level component.
        mouse.moveTo ({ 10, 10 }); // over the window, not over the read-out
        EXPECT_TRUE (orvala::test::pumpUntil ([&] { return view.isMouseRecentlyMoved(); }));
    }
    // Moves after the read-out is gone reach no deleted listener (ASan would tell).
    mouse.moveTo ({ 50, 50 });
    mouse.moveTo ({ 60, 20 });
    // Gives the moves queued above time to arrive while the window is still up.
    orvala::test::pumpMessages (30);
    SUCCEED();
}
