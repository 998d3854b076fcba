// The editor's history panel over a processor that measured a 1 kHz tone at -25 LUFS for 10 s and
// then at -17 LUFS for 10 s: the curves sit where the history's scale puts those levels, the
// layer buttons switch the curves, the time window changes the shown span, and a rebuild leaves
// one set of everything.

#include "editor/Peer.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/controllers/IntegratedLoudnessLayerColorController.h"
#include "ui/history/TruePeakOverValueProvider.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "support/Polls.h"
#include "support/Signals.h"
#include "support/TestPlayHead.h"
#include "HistoryProbes.h"
#include "ui/history/TimeBasedValueLayer.h"
#include "ui/history/TimeInvariantValueLayer.h"
#include "ui/history/GridLayer.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/views/StandardBarMeterView.h"

#include <gtest/gtest.h>

using namespace orvala::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
using Layer = LayeredTimeLineView::LayerBaseView;

struct HistoryPanel : ::testing::Test
{
    HistoryPanel()
    {
        ensureJuceStarted();
        head.playing = true;
        processor->setPlayHead (&head);
        processor->setNonRealtime (true);
        processor->setRateAndBufferSizeDetails (fs, blockSize);
        processor->prepareToPlay (fs, blockSize);
    }

    ~HistoryPanel() override
    {
        editor.reset();
        pumpMessages (20);
        processor->releaseResources();
    }

    void open()
    {
        editor = std::make_unique<Peer> (*processor);
        editor->setSize (1280, 800);
        waitForFirstCalls();
    }

    void feed (double seconds, double lufs)
    {
        processor->getEngine().getState().setProperty (Audio::EngineKeys::shouldMeasure, true, nullptr);
        const auto tone = sine (fs, seconds, 1000.0, lufs);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (std::size_t done = 0; done + blockSize <= tone.size(); done += blockSize)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, tone.data() + done, blockSize);
            processor->processBlock (buffer, midi);
            head.timeInSamples += blockSize;
        }
    }

    tulmar::Layout::Section& section (const juce::String& path)
    {
        auto* s = editor->getLayoutRoot().getContentRoot()->findSection (path, false);
        EXPECT_NE (s, nullptr) << path;
        return *s;
    }

    juce::Button& button (const juce::String& text)
    {
        for (auto* child : section ("*/HistoryPanel/TopRow/LeftColumn").getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child->getComponent()); b != nullptr && b->getButtonText() == text)
                return *b;
        ADD_FAILURE() << "no button " << text;
        static juce::TextButton none;
        return none;
    }

    Layer& layer (const juce::Identifier& key, bool inOverview = false)
    {
        auto& view = inOverview ? editor->getHistoryOverview() : editor->getHistoryView();
        auto* found = view.findLayer (key);
        EXPECT_NE (found, nullptr) << key.toString();
        return *found;
    }

    juce::Point<int> curvePoint (Layer& curve, double seconds, double lufs) { return historyPoint (curve, seconds * fs, lufs); }

    TestPlayHead head;
    std::unique_ptr<Audio::PluginProcessor> processor = std::make_unique<Audio::PluginProcessor> (false);
    std::unique_ptr<Peer> editor;
};

TEST_F (HistoryPanel, CurvesSitWhereTheScalePutsTheirLevelsAndTheButtonsSwitchThem)
{
    open();
    ScopedDesktopWindow window (*editor);
    feed (10.0, -25.0);
    feed (10.0, -17.0);

    auto& history = editor->getHistoryView();
    auto& shortTerm = layer (HistoryLayerKeys::shorterm);
    const auto quiet = [&] { return curvePoint (shortTerm, 5.0, -25.0); };
    const auto loud = [&] { return curvePoint (shortTerm, 15.0, -17.0); };
    const auto loudLevelEarly = [&] { return curvePoint (shortTerm, 5.0, -17.0); };
    const auto quietLevelLate = [&] { return curvePoint (shortTerm, 15.0, -25.0); };
    juce::Image image;
    const auto render = [&] { image = renderToPng (history, "history"); return image; };
    // The short-term curve in the loudness colours over the grey momentary one: each layer's
    // thread delivers its curve in its own time, the momentary one may come first.
    const auto shortTermShown = [&] { return pixelAt (image, loud()).getSaturation() > 0.25f; };
    EXPECT_TRUE (pumpUntil ([&] { render(); return drawnAt (image, quiet()) && drawnAt (image, loud()) && shortTermShown(); }))
        << quiet().toString() << " " << loud().toString() << " " << pixelAt (image, loud()).toDisplayString (true);
    EXPECT_FALSE (drawnAt (image, loudLevelEarly())) << "nothing at -17 in the quiet part";
    EXPECT_FALSE (drawnAt (image, quietLevelLate())) << "nothing at -25 in the loud part";
    const auto shortTermColour = pixelAt (image, loud());

    // The loudness-range bar beside it spans the measured range, from -25 up to -17.
    auto* range = dynamic_cast<StandardBarMeterView*> (section ("*/LoudnessRangeView").getComponent());
    ASSERT_NE (range, nullptr);
    using Bar = StandardBarMeterView::ViewableIDs;
    EXPECT_TRUE (pumpUntil ([&] { return range->hasValue (Bar::barMax) && (double) range->getValue (Bar::barMax) - (double) range->getValue (Bar::barMin) > 4.0; }))
        << range->getValue (Bar::barMin).toString() << " .. " << range->getValue (Bar::barMax).toString();

    // Off with "S", the momentary curve (darker, desaturated) still shows the level; off with "M"
    // too, nothing does; on again, the short-term curve is back.
    button ("S").triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return ! shortTerm.isVisible(); }));
    EXPECT_FALSE (button ("S").getToggleState());
    render();
    EXPECT_TRUE (drawnAt (image, loud()));
    EXPECT_FALSE (coloursClose (pixelAt (image, loud()), shortTermColour, 24));

    button ("M").triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return ! layer (HistoryLayerKeys::momentary).isVisible(); }));
    EXPECT_TRUE (pumpUntil ([&] { render(); return ! drawnAt (image, loud()); })) << "no curve left";

    button ("S").triggerClick();
    button ("M").triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { render(); return shortTerm.isVisible() && coloursClose (pixelAt (image, loud()), shortTermColour, 24); }));
    EXPECT_TRUE (button ("S").getToggleState());

    // The overview's curves leave a pixel free at the top and at the bottom.
    auto& overview = editor->getHistoryOverview();
    editor->getCachedValuePool().showOverviewLayerMomentaryLoudness = true;
    pumpUntil ([&] { return layer (HistoryLayerKeys::momentary, true).isVisible(); });
    for (const auto& key : { HistoryLayerKeys::shorterm, HistoryLayerKeys::momentary })
        EXPECT_EQ (layer (key, true).getBounds(), juce::Rectangle<int> (0, 1, overview.getWidth(), overview.getHeight() - 2)) << key.toString();
    EXPECT_EQ (layer (HistoryLayerKeys::truepeak).getBounds(), juce::Rectangle<int> (0, 0, history.getWidth(), 16));

    // The time window: 10 s shows half of the 20 s measured.
    auto* box = dynamic_cast<juce::ComboBox*> (section ("*/TimeWindowCombo").getChildren().getFirst()->getComponent());
    ASSERT_NE (box, nullptr);
    std::function<void()> tenSeconds;
    for (juce::PopupMenu::MenuItemIterator it (*box->getRootMenu()); it.next();)
        if (it.getItem().text == "10s")
            tenSeconds = it.getItem().action;
    ASSERT_TRUE (tenSeconds != nullptr);
    tenSeconds();
    const auto shownSeconds = [&] {
        const auto range = shortTerm.getTimeRange();
        return range.start.sampleRate > 0.0 ? (double) (range.end.samples - range.start.samples) / range.start.sampleRate : 0.0;
    };
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (shownSeconds() - 10.0) < 0.5; })) << shownSeconds();

    // Resting on "TP" highlights the true-peak layer; on "F", nothing.
    MouseDriver mouse (*editor);
    auto& truePeak = layer (HistoryLayerKeys::truepeak);
    mouse.moveTo (editor->getLocalPoint (&button ("TP"), button ("TP").getLocalBounds().getCentre()));
    EXPECT_TRUE (pumpUntil ([&] { return truePeak.getHighlightState() == Layer::HighlightState::highlighted; }));
    mouse.moveTo (editor->getLocalPoint (&button ("F"), button ("F").getLocalBounds().getCentre()));
    EXPECT_TRUE (pumpUntil ([&] { return truePeak.getHighlightState() == Layer::HighlightState::normal; }));
    EXPECT_EQ (shortTerm.getHighlightState(), Layer::HighlightState::normal);

    // The inspection cursor shows while the mouse is over the history.
    EXPECT_FALSE (layer (HistoryLayerKeys::inspection).isVisible());
    mouse.moveTo (editor->getLocalPoint (&history, history.getLocalBounds().getCentre()));
    EXPECT_TRUE (pumpUntil ([&] { return layer (HistoryLayerKeys::inspection).isVisible(); }));
}

TEST_F (HistoryPanel, ARebuildLeavesOneSetOfLayersButtonsAndComboBoxes)
{
    open();
    for (int run = 0; run < 2; ++run)
    {
        editor->connectionChanged();
        pumpMessages (30);
    }
    EXPECT_EQ (editor->getHistoryView().getNumLayers(), 11);
    EXPECT_EQ (editor->getHistoryOverview().getNumLayers(), 6);
    EXPECT_EQ (section ("*/TimeWindowCombo").getChildren().size(), 1);

    juce::StringArray row;
    for (auto* child : section ("*/HistoryPanel/TopRow/LeftColumn").getChildren())
    {
        if (auto* b = dynamic_cast<juce::Button*> (child->getComponent()))
            row.add (b->getButtonText());
        else if (dynamic_cast<juce::ComboBox*> (child->getComponent()) != nullptr)
            row.add ("combo");
        else
            row.add (child->getName());
    }
    EXPECT_EQ (row.joinIntoString (" "), "I S M V TP SPACER F combo");

    // The time mode switches at once while nothing has been measured.
    auto* modes = dynamic_cast<juce::ComboBox*> (section ("*/HistoryPanel/TopRow/LeftColumn").getChildren().getLast()->getComponent());
    ASSERT_NE (modes, nullptr);
    EXPECT_EQ (modes->getTooltip(), Tooltips::timeModeWithHost);
    for (int i = 0; i < modes->getNumItems(); ++i)
        if (modes->getItemText (i) == "ELAPSED")
            modes->setSelectedItemIndex (i, juce::sendNotificationSync);
    EXPECT_EQ (processor->getEngine().getState()[Audio::EngineKeys::timelineGenerationType].toString(), "processedSampleCounter");
}

TEST_F (HistoryPanel, TheIntegratedLinesColourControllerOutlivesItsLineUntilTheNextTurn)
{
    open();
    pumpMessages (20);
    const int before = IntegratedLoudnessLayerColorController::getNumInstances();
    editor->connectionChanged(); // a new line with its controller; the old line goes
    EXPECT_EQ (IntegratedLoudnessLayerColorController::getNumInstances(), before + 1) << "the old controller waits for its deletion";
    EXPECT_TRUE (pumpUntil ([&] { return IntegratedLoudnessLayerColorController::getNumInstances() == before; }));
}

TEST_F (HistoryPanel, AColourThemeRecoloursTheCurvesAndTheTruePeakMarksAtOnce)
{
    // A limit the tone exceeds, so that the true-peak layers draw their marks.
    auto& profile = processor->getEngine().getProfileManager().getActiveProfile();
    for (auto& v : profile.values)
        if (v.identifier.toString() == ParameterIdentifiers::maxTruePeak().toString())
            v.value = -30.0f;
    open();
    ScopedDesktopWindow window (*editor);
    feed (5.0, -17.0);
    feed (5.0, -21.0);
    processor->getEngine().getState().setProperty (Audio::EngineKeys::shouldMeasure, false, nullptr); // paused: nothing new to draw

    auto& settings = editor->getCachedValuePool();
    auto& history = editor->getHistoryView();
    auto& overview = editor->getHistoryOverview();
    auto& shortTerm = layer (HistoryLayerKeys::shorterm);
    auto& marks = layer (HistoryLayerKeys::truepeak);
    auto& overviewMarks = layer (HistoryLayerKeys::truepeak, true);
    auto& integrated = dynamic_cast<TimeInvariantValueLayer&> (layer (HistoryLayerKeys::integrated));
    const auto markAt = [] (Layer& l) {
        const float x = Layer::timeToX ((std::int64_t) (5.0 * fs), l.getTimeRange(), l.getWidth());
        return l.getPosition() + juce::Point<int> (juce::roundToInt (x), l.getHeight() / 2);
    };

    struct Probe
    {
        const char* what;
        LayeredTimeLineView& view;
        std::function<juce::Point<int>()> where;
        std::function<juce::Colour()> colour; // what the theme gives the place
    };
    const auto loudnessColour = [&] { return settings.barMeterLoudnessColorDescription.get().getColourForValue (-17.0f); };
    const auto truePeakColour = [&] { return settings.barMeterTruePeakColorDescription.get().colours.back(); };
    const auto integratedColour = [&] {
        const auto level = processor->getEngine().getRealtimeParameters().integrated.value.load();
        return settings.barMeterLoudnessColorDescription.get().getColourForValue (level);
    };
    const Probe probes[] = {
        { "short-term curve", history, [&] { return curvePoint (shortTerm, 4.0, -17.0); }, loudnessColour },
        // Left of its first value box (at a quarter of the width).
        { "integrated line", history,
          [&] { return integrated.getPosition() + juce::Point<int> (integrated.getWidth() / 8, integrated.getLineY()); }, integratedColour },
        { "true-peak marks", history, [&] { return markAt (marks); }, truePeakColour },
        { "overview's true-peak marks", overview, [&] { return markAt (overviewMarks); }, truePeakColour },
    };
    // A place shows a colour when a pixel within two rows and three columns has its hue: a line's
    // middle may fall between rows, the marks are a few pixels apart and lie between pixels.
    juce::Colour seen;
    const auto shows = [&seen] (const Probe& p, const char* name) {
        const auto image = renderToPng (p.view, juce::String (name) + " " + p.what);
        const auto wanted = p.colour();
        const auto hueDistance = [&wanted] (juce::Colour c) {
            const float d = std::abs (c.getHue() - wanted.getHue());
            return c.getSaturation() < 0.25f ? 1.0f : std::min (d, 1.0f - d);
        };
        seen = pixelAt (image, p.where());
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (const auto c = pixelAt (image, p.where().translated (dx, dy)); hueDistance (c) < hueDistance (seen))
                    seen = c;
        return hueDistance (seen) < 0.05f;
    };
    for (const auto& p : probes)
        ASSERT_TRUE (pumpUntil ([&] { return shows (p, "theme 1"); }))
            << p.what << " at " << p.where().toString() << ": " << seen.toDisplayString (true) << " for " << p.colour().toDisplayString (true);

    auto& themes = editor->getColorThemeManager();
    const auto before = truePeakColour();
    themes.currentTheme = ColorThemeManager::getAvailableThemes()[3]; // lime where the first is pink
    ASSERT_TRUE (pumpUntil ([&] { return truePeakColour() != before; }));
    for (const auto& p : probes)
        EXPECT_TRUE (pumpUntil ([&] { return shows (p, "theme 4"); }))
            << p.what << " at " << p.where().toString() << ": " << seen.toDisplayString (true) << " for " << p.colour().toDisplayString (true);
}

TEST_F (HistoryPanel, AProfileLackingItsLimitsStillOpensTheWholeEditorAndTheMarksFollowItsEdits)
{
    // Without a true-peak maximum and an integrated target, the editor opens all the same (the
    // gaps are reported once); the overs keep the threshold 0 until the profile gains a maximum.
    auto& profile = processor->getEngine().getProfileManager().getActiveProfile();
    auto& values = profile.values;
    const auto lacking = [] (const Processing::Value& v) {
        return v.identifier.toString() == ParameterIdentifiers::maxTruePeak().toString()
            || v.identifier.toString() == ParameterIdentifiers::integratedLoudness().toString();
    };
    auto maximum = *std::find_if (values.begin(), values.end(), [] (const Processing::Value& v) {
        return v.identifier.toString() == ParameterIdentifiers::maxTruePeak().toString();
    });
    values.erase (std::remove_if (values.begin(), values.end(), lacking), values.end());

    open();
    pumpMessages (150);
    EXPECT_EQ (editor->getHistoryView().getNumLayers(), 11);
    EXPECT_EQ (editor->getHistoryOverview().getNumLayers(), 6);
    const auto threshold = [&] (bool inOverview) {
        auto* curve = dynamic_cast<TimeBasedValueLayer*> (&layer (HistoryLayerKeys::truepeak, inOverview));
        auto* overs = curve != nullptr ? dynamic_cast<TruePeakOverValueProvider*> (curve->getDataProvider()) : nullptr;
        return overs != nullptr ? overs->getOverThreshold() : -999.0f;
    };
    EXPECT_EQ (threshold (false), 0.0f);
    EXPECT_EQ (threshold (true), 0.0f);

    maximum.value = -2.0f;
    profile.addValue (maximum);
    EXPECT_TRUE (pumpUntil ([&] { return threshold (false) == -2.0f && threshold (true) == -2.0f; }))
        << threshold (false) << " " << threshold (true);
}
} // namespace

TEST_F (HistoryPanel, TheSmallestEditorCutsNoTimeLabelAtTheHistorysEdges)
{
    // As a host opens it: at its smallest size, whose history is narrow enough that 10 s of it
    // hold only three labels, with the lines of 0 s and 10 s close to its edges.
    editor = std::make_unique<Peer> (*processor);
    ScopedDesktopWindow window (*editor);
    pumpMessages (60);
    feed (10.3, -20.0);
    auto& history = editor->getHistoryView();
    auto& labels = dynamic_cast<GridLayer&> (layer (HistoryLayerKeys::gridTimeLabelsOnly));
    ASSERT_LT (history.getWidth(), 400);

    for (const bool relative : { false, true })
    {
        editor->getSettings().setProperty ("showRelativeTime", relative, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return (bool) labels.getValue (GridLayer::ViewableIDs::placeGridLabelLeftOffLine, false) == relative; }));
        // The grid gets its time lines once the history has taken in the fed time, which on a busy
        // machine can be well after the flag has changed.
        EXPECT_TRUE (pumpUntil ([&] { return labels.placeTimeLabels().size() >= 2u; })) << "relative " << relative;
        renderToPng (history, relative ? "relative" : "absolute");
        const auto placed = labels.placeTimeLabels();
        for (const auto& label : placed)
            EXPECT_TRUE (labels.getLocalBounds().toFloat().contains (label.area)) << label.label << " at " << label.area.toString();
    }
}
