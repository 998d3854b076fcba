/*
 * Checks that ColorThemeManager keeps the current theme in one property of a value tree and
 * announces changes of that property to its subscribers. It also checks bindToColorTheme, which
 * carries the theme's colours into a stored colour scale. A theme is chosen by assigning to
 * currentTheme or by writing the property directly; the tests then drain the message loop before
 * they count calls or read the scale. The manager and the scale share the same tree.
 */
#include "editor/ColorThemeManager.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using orvala::test::drainMessages;

struct Themes : testing::Test
{
    Themes() { orvala::test::ensureJuceStarted(); }

    juce::ValueTree ui { "UI" };
    ColorThemeManager manager { { ui, ColorThemeManager::propertyKey } };
};

TEST_F (Themes, AFreshTreeHasTheFirstTheme)
{
    const auto theme = manager.getCurrentTheme();
    EXPECT_EQ (theme.name, "Theme1");
    EXPECT_EQ (theme.colours, (std::vector<juce::Colour> { juce::Colour (0xFF95C7F9), juce::Colour (0xFFC5FF4D), juce::Colour (0xFFF492B3) }));
    // Reading the default theme must not write it: the property appears once a theme is chosen.
    EXPECT_FALSE (ui.hasProperty (ColorThemeManager::propertyKey));

    const auto all = ColorThemeManager::getAvailableThemes();
    ASSERT_EQ (all.size(), 7u);
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ (all[i].name, "Theme" + juce::String ((int) i + 1));
        // The first four themes have three colours and the last three have five. The scale test
        // below relies on this when it picks indices 4 and 6 to get five colours.
        EXPECT_EQ (all[i].colours.size(), i < 4 ? 3u : 5u);
    }
}

TEST_F (Themes, AChosenThemeIsStoredAndAnnouncedToLiveSubscribersOnce)
{
    int live = 0, expired = 0;
    Events::EventHook liveHook;
    auto expiredHook = std::make_unique<Events::EventHook>();
    manager.onThemeChanged.subscribe ([&] { ++live; }, liveHook);
    manager.onThemeChanged.subscribe ([&] { ++expired; }, *expiredHook);
    // Destroying the hook ends its subscription, so the second lambda must not run even though it
    // was subscribed before the change.
    expiredHook.reset();

    const auto theme5 = ColorThemeManager::getAvailableThemes()[4];
    manager.currentTheme = theme5;
    drainMessages();

    const auto stored = ui.getProperty (ColorThemeManager::propertyKey);
    // A theme is stored as a two-element array: its name, then an array of its colours.
    ASSERT_TRUE (stored.isArray());
    ASSERT_EQ (stored.size(), 2);
    EXPECT_EQ (stored[0].toString(), "Theme5");
    // Colours are stored as signed 32-bit integers, so an opaque one is negative: 0xFF4AC2FD
    // becomes -11877635. The second and fourth colours are equal, and both must survive.
    const juce::Array<juce::var> colours { (int) 0xFF4AC2FD, (int) 0xFFFD7AAD, (int) 0xFF5AFF5A, (int) 0xFFFD7AAD, (int) 0xFFFF4C4C };
    EXPECT_EQ (*stored[1].getArray(), colours);
    EXPECT_EQ (live, 1);
    EXPECT_EQ (expired, 0);
    EXPECT_EQ (manager.onThemeChanged.getNumSubscriptions(), 1u);

    manager.currentTheme = theme5; // the same again: nothing written, nobody called
    drainMessages();
    EXPECT_EQ (live, 1);

    // Any writer of the property is heard, and a damaged value reads as no theme.
    ui.setProperty (ColorThemeManager::propertyKey, "damaged", nullptr);
    drainMessages();
    EXPECT_EQ (live, 2);
    EXPECT_TRUE (manager.getCurrentTheme().colours.empty());
}

TEST_F (Themes, ColourScalesTakeTheThemesColoursAndAreRedividedWhenTheCountChanges)
{
    juce::CachedValue<ColoredScaleDescription> description (ui, "barMeterLoudnessColorDescription", nullptr);
    // A scale has one more point than it has colours, here four points for three colours. The
    // points are unevenly spaced so that a re-division would show.
    description = ColoredScaleDescription ({ { { -60.0f, 0.0f }, { -24.0f, 0.6f }, { -20.0f, 0.8f }, { -5.0f, 1.0f } }, "LUFS" },
                                           { juce::Colours::green, juce::Colours::yellow, juce::Colours::red });
    // Binding applies the current theme at once; the checks below run without draining messages.
    bindToColorTheme (manager, description);
    // Theme1 has three colours: the points stay, the colours change.
    EXPECT_EQ (description.get().colours, manager.getCurrentTheme().colours);
    EXPECT_EQ (description.get().scale.getPoints().size(), 4u);
    EXPECT_EQ (description.get().scale.getText(), "LUFS");

    // Three to five colours: four points become six, evenly from the first to the last value.
    manager.currentTheme = ColorThemeManager::getAvailableThemes()[4];
    drainMessages();
    const auto points = description.get().scale.getPoints();
    ASSERT_EQ (points.size(), 6u);
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        // Five equal steps from -60 to -5 are 11 wide in value and 0.2 in position, so point 2 is
        // -38 at 0.4. The old inner points at -24 and -20 are gone.
        EXPECT_NEAR (points[i].value, -60.0f + 11.0f * (float) i, 1.0e-4f) << i;
        EXPECT_NEAR (points[i].position, 0.2f * (float) i, 1.0e-5f) << i;
    }
    EXPECT_EQ (description.get().scale.getText(), "") << "a re-divided scale loses its text";
    EXPECT_EQ (description.get().colours.size(), 5u);

    // Five to five: the points stay, only the colours change; the same theme writes nothing.
    manager.currentTheme = ColorThemeManager::getAvailableThemes()[6];
    drainMessages();
    EXPECT_EQ (description.get().scale.getPoints().size(), 6u);
    EXPECT_EQ (description.get().colours, ColorThemeManager::getAvailableThemes()[6].colours);

    struct Writes : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
        int count = 0;
    } writes;
    // Added after the previous theme change has been drained, so writes from that change are not
    // counted.
    ui.addListener (&writes);
    ui.sendPropertyChangeMessage (ColorThemeManager::propertyKey); // a theme "change" that changes nothing
    drainMessages();
    // The listener is a local object and has to leave the tree before it is destroyed.
    ui.removeListener (&writes);
    EXPECT_EQ (writes.count, 1) << "only the announcement itself, no description written";
}

} // namespace
