// The controllers driving real views from a real processor: a stereo 1 kHz tone at -23 LUFS
// measured offline, the read-out slots filled by their configurations, a loudness bar over its
// grid. The test writes a PNG at each step and probes what it can compute: the integrated
// read-out's "-23.0", its alarm colour once the profile's target is elsewhere, and the bar and
// grid before and after switching to relative and to wide display.

#include "ControllerTestSupport.h"

#include "editor/styles/PluginLookAndFeel.h"
#include "support/Signals.h"
#include "support/TestPlayHead.h"
#include "ui/controllers/ComponentViewConfiguratorConfigurationFactory.h"
#include "ui/controllers/ComponentViewFactory.h"
#include "ui/controllers/ParameterToViewBinder.h"
#include "ui/views/BarMeterGridView.h"
#include "ui/views/LargeNumericView.h"
#include "ui/views/StandardBarMeterView.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Factory = ComponentViewConfiguratorConfigurationFactory;
using Type = Factory::Type;

namespace
{
constexpr double fs = 48000.0;

/** The read-out column of the test editor and a loudness bar over its grid beside it. */
struct Panel : juce::Component
{
    Panel()
    {
        addAndMakeVisible (editor);
        addAndMakeVisible (grid);
        addAndMakeVisible (bar);
        setSize (400, 300);
    }

    void resized() override
    {
        editor.setBounds (0, 0, 240, 300);
        grid.setBounds (250, 0, 150, 300);
        placeBar();
    }

    /** The bar spans the grid's mark area between its label columns. */
    void placeBar()
    {
        const auto& margins = grid.getMargins();
        const auto& insets = grid.getLabelInsets();
        const int top = juce::roundToInt (margins.getTop() + insets.getTop());
        const int bottom = grid.getHeight() - juce::roundToInt (margins.getBottom() + insets.getBottom());
        const int left = juce::roundToInt (margins.getLeft() + insets.getLeft()) + 8;
        const int right = grid.getWidth() - juce::roundToInt (margins.getRight() + insets.getRight()) - 8;
        bar.setBounds (grid.getX() + left, top, right - left, bottom - top);
    }

    /** Where the bar ends for a value at `position` (0 bottom, 1 top) of its scale. */
    int barY (float position) const { return bar.getY() + juce::roundToInt ((1.0f - position) * (float) bar.getHeight()); }

    TestEditor editor;
    BarMeterGridView grid;
    StandardBarMeterView bar;
};

void feedTone (Audio::PluginProcessor& processor, TestPlayHead& head, double seconds)
{
    const auto tone = sine (fs, seconds, 1000.0, -23.0);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (std::size_t done = 0; done + 512 <= tone.size(); done += 512)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, tone.data() + done, 512);
        processor.processBlock (buffer, midi);
        head.timeInSamples += 512;
    }
}

std::vector<std::string> labelsOf (const BarMeterGridView& grid)
{
    std::vector<std::string> labels;
    for (const auto& mark : grid.getMarks())
        if (! mark.label.empty())
            labels.push_back (mark.label);
    return labels;
}
} // namespace

TEST (ControllersWindow, ReadOutsAndScalesOfAMeasuredTone)
{
    PluginLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        Panel panel;
        auto& editor = panel.editor;
        editor.settings.setProperty (UIKeys::loudnessScaleFullScale, true, nullptr);
        editor.settings.setProperty (UIKeys::loudnessScaleWideMode, false, nullptr);

        // The slots as the editor fills them: integrated (automatic), short-term, momentary, LRA.
        const auto configurations = Factory::createAll (editor);
        const std::pair<juce::String, Type> defaults[] = { { "LargeView_1", Type::integratedAuto }, { "LargeView_2", Type::shortTerm },
                                                           { "SmallView_1", Type::momentary }, { "SmallView_2", Type::loudnessRange } };
        for (const auto& [slot, type] : defaults)
        {
            for (const auto& configuration : configurations)
                ComponentViewFactory::addChoice (*editor.placement, slot, configuration);
            ComponentViewFactory::chooseDefault (*editor.placement, slot, Factory::create (type, editor));
        }
        editor.placement->updateAllSections();

        const auto& published = editor.engine.getRealtimeParameters();
        ParameterToViewBinder::bind (panel.bar, StandardBarMeterView::ViewableIDs::barMax, published.shortTerm, 30);
        editor.scales->addView (&panel.grid);
        editor.scales->addView (&panel.bar);
        panel.placeBar();

        // Twenty seconds of the tone, offline, then stopped with the measurement kept.
        TestPlayHead head;
        head.playing = true;
        auto& processor = editor.processor;
        processor.setPlayHead (&head);
        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (fs, 512);
        processor.prepareToPlay (fs, 512);
        editor.engine.getState().setProperty (Audio::EngineKeys::shouldMeasure, true, nullptr);
        feedTone (processor, head, 20.0);
        head.playing = false; // the host stops: the engine keeps what it measured
        editor.engine.getState().setProperty (Audio::EngineKeys::shouldMeasure, false, nullptr);
        feedTone (processor, head, 0.1);
        ASSERT_NEAR (published.integrated.value.load(), -23.0f, 0.05f);

        ScopedDesktopWindow window (panel);
        auto* integrated = dynamic_cast<LargeNumericView*> (editor.slotView ("LargeView_1"));
        ASSERT_NE (integrated, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return integrated->getDisplayText (BaseNumericView::numberDisplayID) == "-23.0"; }));
        ASSERT_TRUE (pumpUntil ([&] { return published.measurementState.value.load() == Audio::RealtimeParameters::paused; }));
        using Bar = StandardBarMeterView::ViewableIDs;
        ASSERT_TRUE (pumpUntil ([&] { return (float) (double) panel.bar.getValue (Bar::barMax, 0.0) == published.shortTerm.value.load(); }))
            << "the bar's poll";

        const auto numberArea = panel.getLocalArea (integrated, integrated->getLayout().number).toNearestInt();
        const auto white = juce::Colours::white;

        // Absolute display, on target: a white number, the bar up to -23 at six ninths.
        auto image = renderToPng (panel, "absolute");
        EXPECT_GT (countPixels (image, numberArea, white, 40), 20);
        EXPECT_EQ (countPixels (image, numberArea, juce::Colours::red, 40), 0);
        EXPECT_EQ (labelsOf (panel.grid), (std::vector<std::string> { "-41", "-38", "-35", "-32", "-29", "-26", "-23", "-20", "-17", "-14" }));
        const int barX = panel.bar.getBounds().getCentreX();
        const int topY = panel.barY (6.0f / 9.0f);
        EXPECT_TRUE (pixelIs (image, { barX, topY + 3 }, juce::Colour (0xff008000), 30));
        EXPECT_TRUE (pixelIsNot (image, { barX, topY - 3 }, juce::Colour (0xff008000), 30));

        // Relative, then wide: other labels, the bar's end where it was (the target keeps its ninth).
        editor.settings.setProperty (UIKeys::loudnessScaleFullScale, false, nullptr);
        ASSERT_TRUE (pumpUntil ([&] {
            return labelsOf (panel.grid).front() == "-18" && integrated->getDisplayText (BaseNumericView::numberDisplayID) == "0.0";
        }));
        image = renderToPng (panel, "relative");
        EXPECT_EQ (labelsOf (panel.grid).back(), "+9");
        EXPECT_EQ (integrated->getDisplayText (BaseNumericView::numberDisplayID), "0.0");
        EXPECT_TRUE (pixelIs (image, { barX, topY + 3 }, juce::Colour (0xff008000), 30));

        editor.settings.setProperty (UIKeys::loudnessScaleWideMode, true, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return labelsOf (panel.grid).front() == "-36"; }));
        image = renderToPng (panel, "relative-wide");
        EXPECT_EQ (labelsOf (panel.grid).back(), "+18");
        EXPECT_TRUE (pixelIs (image, { barX, topY + 3 }, juce::Colour (0xff008000), 30));
        EXPECT_TRUE (pixelIsNot (image, { barX, topY - 3 }, juce::Colour (0xff008000), 30));

        // A profile whose target is -16 LUFS: the same number, now out of tolerance.
        editor.settings.setProperty (UIKeys::loudnessScaleFullScale, true, nullptr);
        editor.engine.getProfileManager().activeProfileId = "Apple Music";
        ASSERT_TRUE (pumpUntil ([&] {
            return integrated->findColour (BaseNumericView::numberColourId) == juce::Colours::red
                && integrated->findColour (BaseNumericView::outlineColourId) == juce::Colours::red;
        }));
        image = renderToPng (panel, "alarm");
        EXPECT_EQ (integrated->getDisplayText (BaseNumericView::numberDisplayID), "-23.0");
        EXPECT_GT (countPixels (image, numberArea, juce::Colours::red, 40), 20);
        const auto frame = panel.getLocalArea (integrated, integrated->getLocalBounds());
        EXPECT_TRUE (pixelIs (image, { frame.getX(), frame.getCentreY() }, juce::Colours::red, 40)); // the outline

        processor.releaseResources();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
