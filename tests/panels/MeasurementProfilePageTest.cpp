/*
 * Builds the setup panel on a test host and checks that the loudness page, the active profile and
 * the true-peak colour scale stay in step. The tests find controls by their section path, edit a
 * thumb or toggle, then read the profile or the stored scale back, and some edit the model first
 * and read the controls. Some effects are checked straight after the edit, others only after the
 * message loop has run, and the choice between the two is part of what a test asserts. A rebuild
 * deletes the page's controls, so pointers taken before it must not be used afterwards and are
 * looked up again. The last test drives the synchroniser alone, on a bare value tree and value.
 */
#include "panels/BanneretSlider.h"
#include "panels/ColoredScaleDescriptionModifierComponent.h"
#include "panels/ColoredScaleDescriptionProfileValueSyncroniser.h"
#include "panels/SetupPanelFactory.h"
#include "profiles/BuiltInProfiles.h"
#include "profiles/identifiers/ParameterIdentifiers.h"

#include "PanelTestHost.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using tulmar::Layout::Section;
using Point = tulmar::ScaleDescription::Point;
namespace Ids = ParameterIdentifiers;

namespace
{
// Each test makes its own fixture, so edits to the profile and settings start from a fresh host.
// The lookup helpers search the live page on every call and are therefore still usable after a
// rebuild.
struct ProfilePageFixture
{
    ProfilePageFixture()
    {
        panel = SetupPanelFactory::create (host);
        panel->setSize (700, 600);
        panel->layoutPages();
    }

    Processing::Profile& profile() { return host.getProfileManager().getActiveProfile(); }

    // An empty name leaves the path at its trailing slash. The tests use that to reach the section
    // whose children are the rows themselves.
    Section* row (const juce::String& name)
    {
        return panel->getPageContentRoot().findSectionRecursive ("LOUDNESS_TRUE PEAK/LOUDNESS/" + name);
    }

    /** The slider of a value row, by the row's name. */
    tulmar::BanneretSlider* slider (const juce::String& rowName)
    {
        // Null means that the row is missing, that its content does not hold exactly two children,
        // or that the second one is not a slider. The index is only read once the count is known.
        if (auto* r = row (rowName))
            if (auto* content = r->findSectionRecursive ("*/Content"); content != nullptr && content->getChildren().size() == 2)
                return dynamic_cast<tulmar::BanneretSlider*> (content->getChildren()[1]->getComponent());
        return nullptr;
    }

    juce::ToggleButton* toggle (const juce::String& rowName)
    {
        // Null is a valid answer here: the first test reads it as a row without a toggle. The path
        // has to match the section name letter for letter.
        if (auto* r = row (rowName))
            if (auto* s = r->findSectionRecursive ("*/OptinionalStateButon"))
                return dynamic_cast<juce::ToggleButton*> (s->getComponent());
        return nullptr;
    }

    ColoredScaleDescriptionModifierComponent* colours (const juce::String& rowName)
    {
        if (auto* r = row (rowName))
            if (auto* s = r->findSectionRecursive ("*/ColorSelection"); s != nullptr && s->getChildren().size() == 2)
                return dynamic_cast<ColoredScaleDescriptionModifierComponent*> (s->getChildren()[1]->getComponent());
        return nullptr;
    }

    /** Runs the deferred rebuild a control asked for; true when the page was built again. */
    bool rebuilt (juce::Component* before, const juce::String& rowName)
    {
        // A SafePointer turns null when its component is deleted, whereas a raw address could be
        // reused by a new control. The component must still be alive when this is called. Waiting
        // for the new slider as well keeps callers from looking at a half-built page.
        const juce::Component::SafePointer<juce::Component> old (before);
        return pumpUntil ([&] { return old == nullptr && slider (rowName) != nullptr; });
    }

    // Declared before the panel, so it is destroyed after it: the panel is built on this host.
    PanelTestHost host;
    std::unique_ptr<OnePageSectionComponent> panel;
};
} // namespace

TEST (MeasurementProfilePage, ValueRowsShowTitlesRangesAndThumbsOfTheActiveProfile)
{
    ProfilePageFixture f;
    // The built-in numbers expected below and in the reset test belong to this profile, so a
    // different default stops the test here.
    ASSERT_EQ (f.profile().identifier.toString(), "ITU-R BS.1770-4");

    const struct
    {
        const char* rowName;
        RealtimeParameterIdentifier id;
        int thumbs;
        // Compared exactly, not with a tolerance. For example, -59.0000038f is the float next to
        // -59, so rounding the literal would make the check fail.
        float start, end;
        bool hasToggle;
    } rows[] = {
        { "IL_", Ids::integratedLoudness(), 3, -59.0000038f, -5.0000038f, false },   // LKFS: fixed range
        { "Dia IL_", Ids::dialogLoudness(), 3, -59.0000038f, -5.0000038f, false },
        { "Dia %", Ids::dialogRatio(), 1, 0.0f, 100.0f, true },                       // its own scale
        { "max. M", Ids::maxMomentaryLoudness(), 1, -59.0000038f, -5.0000038f, true },
        { "LRA", Ids::loudnessRange(), 1, 0.0f, 30.0f, true },                        // LU: its own scale
        { "max. TP_", Ids::maxTruePeak(), 1, -120.0f, 6.0f, false },
    };
    for (const auto& r : rows)
    {
        auto* s = f.slider (r.rowName);
        ASSERT_NE (s, nullptr) << r.rowName;
        EXPECT_EQ (s->getNumThumbs(), r.thumbs) << r.rowName;
        EXPECT_EQ (s->getRangeStart(), r.start) << r.rowName;
        EXPECT_EQ (s->getRangeEnd(), r.end) << r.rowName;
        EXPECT_EQ (f.toggle (r.rowName) != nullptr, r.hasToggle) << r.rowName;
        const auto& value = f.profile().getValue (r.id);
        // Integer division picks the value thumb: 3 / 2 is 1, the middle of a tolerance band, and
        // 1 / 2 is 0, the only thumb.
        EXPECT_FLOAT_EQ (s->getThumbValue (r.thumbs / 2), value.value) << r.rowName;
    }
    EXPECT_EQ (f.slider ("IL_")->getComponentID(), Ids::integratedLoudness().toString().toString());
    EXPECT_TRUE (f.slider ("max. TP_")->getComponentID().isEmpty());

    // Rows in order: the profile's values with the true peak after the true-peak colours.
    juce::StringArray names;
    // The last child has an empty name. It is the row that holds the reset button in the tests
    // below.
    for (auto* child : f.row ({})->getChildren())
        names.add (child->getName());
    EXPECT_EQ (names, (juce::StringArray { "STANDARD", "L COLORS", "IL_", "Dia IL_", "Dia %", "max. M", "max. S", "LRA", "TP COLORS", "max. TP_", "" }));

    // The value thumb drags its tolerance band along, in tenths.
    auto* il = f.slider ("IL_");
    // -20.04 is rounded to -20.0, and the outer thumbs land one unit either side, at -21 and -19.
    // No messages are pumped in between, so the profile has to be written before setThumbValue
    // returns.
    il->setThumbValue (1, -20.04f);
    EXPECT_FLOAT_EQ (f.profile().getValue (Ids::integratedLoudness()).value, -20.0f);
    EXPECT_FLOAT_EQ (il->getThumbValue (0), -21.0f);
    EXPECT_FLOAT_EQ (il->getThumbValue (2), -19.0f);
}

// Dialog loudness has no toggle of its own. Its slider follows the toggle of the dialog ratio row,
// both when the page is built and on later clicks.
TEST (MeasurementProfilePage, DialogRatioEnablesDialogLoudness)
{
    ProfilePageFixture f;
    ASSERT_FALSE (f.profile().isValueEnabled (Ids::dialogRatio()));
    EXPECT_FALSE (f.slider ("Dia IL_")->isEnabled()) << "built with the ratio off";
    EXPECT_FALSE (f.slider ("Dia %")->isEnabled());
    EXPECT_TRUE (f.slider ("IL_")->isEnabled());

    // Synchronous notification runs the listeners before the call returns, so the checks that
    // follow need no message loop.
    f.toggle ("Dia %")->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (f.profile().isValueEnabled (Ids::dialogRatio()));
    EXPECT_TRUE (f.slider ("Dia %")->isEnabled());
    EXPECT_TRUE (f.slider ("Dia IL_")->isEnabled());

    f.toggle ("Dia %")->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (f.slider ("Dia IL_")->isEnabled()) << "at once";
}

TEST (MeasurementProfilePage, ResetToDefaultRestoresTheBuiltInValuesAndRebuilds)
{
    ProfilePageFixture f;
    auto* holder = f.row ({})->getChildren().getLast()->findSectionRecursive ("Content/Reset To Default");
    ASSERT_NE (holder, nullptr);
    auto* reset = dynamic_cast<juce::TextButton*> (holder->getComponent());
    ASSERT_NE (reset, nullptr);
    EXPECT_FALSE (reset->isEnabled()) << "nothing edited";

    auto* before = f.slider ("IL_");
    before->setThumbValue (1, -30.0f);
    // The button is enabled through the message loop and not inside the thumb edit, hence the
    // wait.
    ASSERT_TRUE (pumpUntil ([&] { return reset->isEnabled(); }));

    reset->triggerClick(); // the click's own callback asks for the rebuild that deletes the button
    // From here on reset, holder and before point to deleted objects; the new slider is fetched by
    // name.
    ASSERT_TRUE (f.rebuilt (before, "IL_"));
    EXPECT_FLOAT_EQ (f.profile().getValue (Ids::integratedLoudness()).value, -24.0f);
    EXPECT_FLOAT_EQ (f.slider ("IL_")->getThumbValue (1), -24.0f);
    // Comparing whole profiles also covers the values that this test does not read one by one.
    EXPECT_TRUE (*Processing::findBuiltInProfile (f.profile().identifier) == f.profile());
}

TEST (MeasurementProfilePage, AnotherActiveProfileRebuildsThePage)
{
    ProfilePageFixture f;
    auto* before = f.slider ("IL_");
    // Only the id changes and no control is touched, so the page has to notice the switch by
    // itself.
    f.host.getProfileManager().activeProfileId = "EBU R128 ('20)";
    ASSERT_TRUE (f.rebuilt (before, "IL_"));
    EXPECT_FLOAT_EQ (f.slider ("IL_")->getThumbValue (1), -23.0f);
    EXPECT_EQ (f.slider ("max. TP_")->getThumbValue (0), -1.0f);
}

TEST (MeasurementProfilePage, TruePeakLimitAndTopColourBoundaryFollowEachOther)
{
    ProfilePageFixture f;
    auto& tpColours = f.host.settings.barMeterTruePeakColorDescription;
    auto* editor = f.colours ("TP COLORS");
    ASSERT_NE (editor, nullptr);
    // Messages left over from building the page run first, so that they cannot overwrite the edit
    // below.
    pumpMessages (100);

    // Top boundary of the colours (the thumb at 0 dBTP) to -2: the profile's limit follows.
    auto& boundaries = editor->getSlider();
    // The scale has four points but only the two inner ones are thumbs, so thumb 1 is points[2]
    // further down.
    ASSERT_EQ (boundaries.getNumThumbs(), 2);
    boundaries.setThumbValue (1, -2.0f);
    ASSERT_TRUE (pumpUntil ([&] { return f.profile().getValue (Ids::maxTruePeak()).value == -2.0f; }));

    // The limit to -3 on its own slider: the boundary moves, at its interpolated position.
    f.slider ("max. TP_")->setThumbValue (0, -3.0f);
    ASSERT_TRUE (pumpUntil ([&] {
        // Reads the property again from the tree, so the loop looks at what is stored and not at
        // an older cached copy.
        tpColours.forceUpdateOfCachedValue();
        const auto description = tpColours.get();
        for (const auto& p : description.scale.getPoints())
            if (p.value == -3.0f)
                return true;
        return false;
    }));
    pumpMessages (100);
    const auto points = tpColours.get().scale.getPoints();
    ASSERT_EQ (points.size(), 4u);
    EXPECT_FLOAT_EQ (points[2].value, -3.0f);
    // The neighbours are at -6 and 6, a span of 12. A boundary at -3 lies 3 above the lower one,
    // so it belongs a quarter of the way between their positions.
    EXPECT_NEAR (points[2].position, points[1].position + (points[3].position - points[1].position) * 3.0f / 12.0f, 1e-5f);
    // Moving the boundary must not feed back and shift the limit that caused the move.
    EXPECT_FLOAT_EQ (f.profile().getValue (Ids::maxTruePeak()).value, -3.0f);
}

TEST (MeasurementProfilePage, ATypedTruePeakLimitStaysAndTakesTheTopBoundaryAlong)
{
    // Typed into max. TP (Return sets the thumb), then the colour-scale editor re-reads the scale
    // it was moved on; the page built again (SETUP closed and opened) shows the same.
    const struct
    {
        // The two differ only in the last case: the limit keeps -70, while the boundary cannot
        // leave the scale and stops at -59.
        float typed, topBoundary;
    } cases[] = {
        { -3.0f, -3.0f },   // between the boundaries
        { -10.0f, -10.0f }, // below the lower boundary (-6): it goes along
        { -70.0f, -59.0f }, // below the whole scale: the boundaries sit at its bottom
    };
    for (const auto& c : cases)
    {
        ProfilePageFixture f;
        auto& tpColours = f.host.settings.barMeterTruePeakColorDescription;
        pumpMessages (100);
        const auto limit = [&] { return f.profile().getValue (Ids::maxTruePeak()).value; };
        const auto innerPoints = [&] {
            tpColours.forceUpdateOfCachedValue();
            auto points = tpColours.get().scale.getPoints();
            // Drops the two end points of the scale and leaves the movable boundaries, lowest
            // first.
            return std::vector<Point> (points.begin() + 1, points.end() - 1);
        };
        const auto settled = [&] {
            const auto inner = innerPoints();
            // The size test comes before the indexing, so a scale with another number of
            // boundaries counts as not settled instead of being read out of range.
            return limit() == c.typed && inner.size() == 2 && inner[1].value == c.topBoundary && inner[0].value <= c.topBoundary;
        };

        f.slider ("max. TP_")->setThumbValue (0, c.typed);
        EXPECT_TRUE (pumpUntil (settled)) << c.typed << ": limit " << limit() << ", top boundary " << innerPoints().back().value;
        pumpMessages (100); // every later write of the colour-scale editor and the limit
        EXPECT_TRUE (settled()) << c.typed << ": limit " << limit() << ", top boundary " << innerPoints().back().value;
        EXPECT_FLOAT_EQ (f.colours ("TP COLORS")->getSlider().getThumbValue (1), c.topBoundary) << c.typed;

        // The new panel is created before the assignment destroys the old one, so for a moment
        // both exist on the same host.
        f.panel = SetupPanelFactory::create (f.host);
        pumpMessages (100);
        EXPECT_TRUE (settled()) << c.typed << " reopened: limit " << limit() << ", top boundary " << innerPoints().back().value;
        EXPECT_FLOAT_EQ (f.slider ("max. TP_")->getThumbValue (0), c.typed);
    }
}

TEST (MeasurementProfilePage, ResetToDefaultPutsTheTopTruePeakBoundaryBackOnTheLimit)
{
    ProfilePageFixture f;
    auto& tpColours = f.host.settings.barMeterTruePeakColorDescription;
    const float builtInLimit = f.profile().getValue (Ids::maxTruePeak()).value;
    const auto topBoundary = [&] {
        tpColours.forceUpdateOfCachedValue();
        const auto points = tpColours.get().scale.getPoints();
        // NaN equals nothing, so a scale without exactly four points fails the comparison instead
        // of being indexed.
        return points.size() == 4 ? points[2].value : std::nanf ("");
    };
    ASSERT_FLOAT_EQ (topBoundary(), builtInLimit);
    pumpMessages (100);

    auto* before = f.slider ("max. TP_");
    // The edit enters on the colour side. The profile must follow it first, because the reset
    // button is enabled by a difference in the profile.
    f.colours ("TP COLORS")->getSlider().setThumbValue (1, builtInLimit - 4.0f);
    ASSERT_TRUE (pumpUntil ([&] { return f.profile().getValue (Ids::maxTruePeak()).value == builtInLimit - 4.0f; }));

    auto* reset = dynamic_cast<juce::TextButton*> (f.row ({})->getChildren().getLast()->findSectionRecursive ("Content/Reset To Default")->getComponent());
    ASSERT_TRUE (pumpUntil ([&] { return reset->isEnabled(); }));
    reset->triggerClick();
    ASSERT_TRUE (f.rebuilt (before, "max. TP_"));
    // Gives the rebuilt page time to make its own late writes, which could otherwise undo the
    // reset after the checks.
    pumpMessages (100);
    EXPECT_FLOAT_EQ (f.profile().getValue (Ids::maxTruePeak()).value, builtInLimit);
    EXPECT_FLOAT_EQ (topBoundary(), builtInLimit);
    EXPECT_FLOAT_EQ (f.colours ("TP COLORS")->getSlider().getThumbValue (1), builtInLimit);
}

TEST (ColoredScaleDescriptionProfileValueSyncroniser, ABoundaryFollowsTheLimitAndNoBoundaryLeavesTheLimit)
{
    ensureJuceStarted();
    juce::ValueTree tree ("UI");
    juce::CachedValue<ColoredScaleDescription> colours (tree, "tp", nullptr);
    const auto scaleOf = [] (std::vector<Point> points) {
        return ColoredScaleDescription (tulmar::ScaleDescription (std::move (points), {}), { juce::Colours::green, juce::Colours::red });
    };
    juce::Value limit (-1.0);
    // Watches the same property that colours caches, so assigning to colours is what the
    // synchroniser sees as a changed scale.
    ColoredScaleDescriptionProfileValueSyncroniser sync (tree.getPropertyAsValue ("tp", nullptr), limit);
    EXPECT_FALSE (tree.hasProperty ("tp")) << "made on a scale without a boundary: nothing written";

    const struct
    {
        std::vector<Point> points;
        double limitAfter;
    } cases[] = {
        { { { -60.0f, 0.0f }, { 6.0f, 1.0f } }, -1.0 },                                          // no boundary: unchanged
        { { { -60.0f, 0.0f }, { -9.0f, 0.5f }, { 6.0f, 1.0f } }, -9.0 },                         // three points: the middle one
        { { { -60.0f, 0.0f }, { -6.0f, 0.7f }, { -2.0f, 0.9f }, { 6.0f, 1.0f } }, -2.0 },       // nearest the top
    };
    // The cases share one synchroniser and run in order: the limit goes from -1 to -1, -9 and then
    // -2. The first case relies on the starting value.
    for (const auto& c : cases)
    {
        colours = scaleOf (c.points);
        pumpMessages (50);
        EXPECT_DOUBLE_EQ ((double) limit.getValue(), c.limitAfter);
    }

    // A limit below the other boundaries stays where it was set.
    limit = -50.0;
    // The last case left boundaries at -6 and -2, so -50 is below both. Pumping gives the
    // synchroniser its chance to write something back.
    pumpMessages (50);
    EXPECT_DOUBLE_EQ ((double) limit.getValue(), -50.0);

    // A theme re-colours and re-divides the scale: the limit stays and the top boundary is put on it.
    limit = -1.0;
    // Limit and scale change before any message runs, and the limit wins. In the loop above the
    // same scale, set on its own, moved the limit to -9.
    colours = scaleOf ({ { -60.0f, 0.0f }, { -9.0f, 0.5f }, { 6.0f, 1.0f } });
    pumpMessages (50);
    ASSERT_DOUBLE_EQ ((double) limit.getValue(), -1.0);
    // The new top boundary is -10.5 and the colour list changes too. The boundary has to move to
    // -1, not the limit to -10.5.
    colours = ColoredScaleDescription (tulmar::ScaleDescription ({ { -60.0f, 0.0f }, { -43.5f, 0.25f }, { -27.0f, 0.5f }, { -10.5f, 0.75f }, { 6.0f, 1.0f } }, {}),
                                       { juce::Colours::blue, juce::Colours::pink, juce::Colours::green, juce::Colours::red });
    pumpMessages (50);
    EXPECT_DOUBLE_EQ ((double) limit.getValue(), -1.0);
    colours.forceUpdateOfCachedValue();
    const auto points = colours.get().scale.getPoints();
    ASSERT_EQ (points.size(), 5u) << "as many ranges as colours";
    // With five points the top boundary is index 3, the last one before the end of the scale.
    EXPECT_FLOAT_EQ (points[3].value, -1.0f);
    EXPECT_EQ (colours.get().colours.size(), 4u);
}
