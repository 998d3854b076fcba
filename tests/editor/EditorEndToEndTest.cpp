// The whole editor on a processor that measured a stereo 1 kHz tone at -23 LUFS for 20 s: the
// read-outs, the loudness bars and the true-peak bars show it. The test writes a PNG of the whole
// editor (the picture in the README) and probes it at coordinates computed from the views.

#include "editor/Peer.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "HistoryProbes.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "support/Signals.h"
#include "support/TestPlayHead.h"
#include "ui/views/BarMeterCollection.h"
#include "ui/views/BaseNumericView.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/views/StandardBarMeterView.h"

#include <gtest/gtest.h>

using namespace orvala::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
using Bar = StandardBarMeterView::ViewableIDs;

void feedTone (Audio::PluginProcessor& processor, TestPlayHead& head, double seconds)
{
    feedStereo (processor, head, sine (fs, seconds, 1000.0, -23.0), blockSize);
}

BarMeterCollection* collectionIn (Peer& editor, const juce::String& path)
{
    auto* section = editor.getLayoutRoot().getContentRoot()->findSection (path, false);
    return section != nullptr ? dynamic_cast<BarMeterCollection*> (section->getComponent()) : nullptr;
}

BarMeterCollection::MeterSlotView* slotNamed (BarMeterCollection& collection, const juce::String& name)
{
    return dynamic_cast<BarMeterCollection::MeterSlotView*> (collection.getLayoutRoot().getContentRoot()->findSection ("*/" + name, false));
}

/** The row of the editor's image where `bar` ends for `value` (its top edge), and the bar's
    horizontal centre. */
juce::Point<int> barTop (Peer& editor, StandardBarMeterView& bar, double value)
{
    const float position = bar.getScalePosition (Bar::barMax, value);
    const auto local = juce::Point<float> ((float) bar.getWidth() / 2.0f, (1.0f - position) * (float) bar.getHeight());
    return editor.getLocalPoint (&bar, local).toInt();
}

/** Whether the pixels just below `top` are bar-coloured and those a few rows above it are not. */
void expectBarEndsAt (const juce::Image& image, juce::Point<int> top, const juce::Colour background, const char* what)
{
    const auto below = pixelAt (image, top.translated (0, 3));
    const auto above = pixelAt (image, top.translated (0, -4));
    EXPECT_FALSE (coloursClose (below, background, 12)) << what << ": no bar below " << top.toString();
    EXPECT_TRUE (coloursClose (above, background, 12)) << what << ": bar above " << top.toString() << " " << above.toString();
}
} // namespace

TEST (EditorEndToEnd, AMinus23LufsToneReadsMinus23InTheReadOutsAndTheBars)
{
    ensureJuceStarted();
    Audio::PluginProcessor processor (false);
    TestPlayHead head;
    head.playing = true;
    processor.setPlayHead (&head);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (fs, blockSize);
    processor.prepareToPlay (fs, blockSize);
    auto& engine = processor.getEngine();
    engine.getState().setProperty (Audio::EngineKeys::shouldMeasure, true, nullptr);

    {
        Peer editor (processor);
        editor.setSize (1280, 800);
        ScopedDesktopWindow window (editor);

        // Fed offline, block by block: the published values stay as the last block left them.
        feedTone (processor, head, 20.0);
        ASSERT_NEAR (engine.getRealtimeParameters().integrated.value.load(), -23.0f, 0.05f);

        // The integrated read-out (first large slot) and the short-term slot's read-out.
        auto* root = editor.getLayoutRoot().getContentRoot();
        auto* integratedSection = root->findSection ("*/LargeView_1", false);
        ASSERT_NE (integratedSection, nullptr);
        auto* integrated = dynamic_cast<BaseNumericView*> (integratedSection->getComponent());
        ASSERT_NE (integrated, nullptr);
        auto* loudness = collectionIn (editor, "*/LeftPanel");
        ASSERT_NE (loudness, nullptr);
        auto* shortTermSlot = slotNamed (*loudness, "S");
        auto* momentarySlot = slotNamed (*loudness, "M");
        ASSERT_NE (shortTermSlot, nullptr);
        ASSERT_NE (momentarySlot, nullptr);
        auto* shortTermReadOut = dynamic_cast<BaseNumericView*> (shortTermSlot->getView (1));
        ASSERT_NE (shortTermReadOut, nullptr);

        EXPECT_TRUE (pumpUntil ([&] { return integrated->getDisplayText (BaseNumericView::numberDisplayID) == "-23.0"; }))
            << integrated->getDisplayText (BaseNumericView::numberDisplayID);
        EXPECT_TRUE (pumpUntil ([&] { return shortTermReadOut->getDisplayText (BaseNumericView::numberDisplayID) == "-23.0"; }))
            << shortTermReadOut->getDisplayText (BaseNumericView::numberDisplayID);

        // Two true-peak bars, one per channel, at -23 dBTP.
        auto* truePeaks = collectionIn (editor, "*/TruePeakView");
        ASSERT_NE (truePeaks, nullptr);
        ASSERT_EQ (truePeaks->getNumMeterSlots(), 2);
        std::vector<StandardBarMeterView*> truePeakBars;
        for (const auto* name : { "CH0", "CH1" })
        {
            auto* slot = slotNamed (*truePeaks, name);
            ASSERT_NE (slot, nullptr) << name;
            auto* bar = dynamic_cast<StandardBarMeterView*> (slot->getView (2));
            ASSERT_NE (bar, nullptr) << name;
            EXPECT_TRUE (pumpUntil ([&] { return std::abs ((double) bar->getValue (Bar::barMax) + 23.0) < 0.2; }))
                << name << " " << bar->getValue (Bar::barMax).toString();
            truePeakBars.push_back (bar);
        }
        for (auto* slot : { shortTermSlot, momentarySlot })
        {
            auto* bar = dynamic_cast<StandardBarMeterView*> (slot->getView (2));
            ASSERT_NE (bar, nullptr);
            EXPECT_TRUE (pumpUntil ([&] { return std::abs ((double) bar->getValue (Bar::barMax) + 23.0) < 0.2; }))
                << slot->getText() << " " << bar->getValue (Bar::barMax).toString();
        }

        const auto image = renderToPng (editor, "editor");
        auto* shortTermBar = dynamic_cast<StandardBarMeterView*> (shortTermSlot->getView (2));
        ASSERT_NE (shortTermBar, nullptr);
        const auto background = pixelAt (image, editor.getLocalPoint (shortTermBar, juce::Point<int> (shortTermBar->getWidth() / 2, 2)));

        // The loudness bars end where their scale puts -23; so do the true-peak bars on theirs.
        for (auto [slot, what] : { std::pair { shortTermSlot, "short-term" }, std::pair { momentarySlot, "momentary" } })
        {
            auto* bar = dynamic_cast<StandardBarMeterView*> (slot->getView (2));
            ASSERT_NE (bar, nullptr);
            expectBarEndsAt (image, barTop (editor, *bar, -23.0), background, what);
        }
        for (auto* bar : truePeakBars)
            expectBarEndsAt (image, barTop (editor, *bar, -23.0), background, "true peak");

        // The history's short-term curve runs at -23 (under the integrated line until that is
        // switched off).
        auto& history = editor.getHistoryView();
        auto* shortTerm = history.findLayer (HistoryLayerKeys::shorterm);
        ASSERT_NE (shortTerm, nullptr);
        editor.getCachedValuePool().showHistoryLayerIntegratedLoudness = false;
        ASSERT_TRUE (pumpUntil ([&] { return ! history.findLayer (HistoryLayerKeys::integrated)->isVisible(); }));
        juce::Image historyImage;
        EXPECT_TRUE (pumpUntil ([&] {
            historyImage = renderToPng (history, "history");
            return drawnAt (historyImage, historyPoint (*shortTerm, 15.0 * fs, -23.0));
        })) << historyPoint (*shortTerm, 15.0 * fs, -23.0).toString();
        EXPECT_FALSE (drawnAt (historyImage, historyPoint (*shortTerm, 15.0 * fs, -30.0)));

        // The true-peak slots carry the channel names; their maxima keep the read-out colour
        // while they stay within the profile's limit and turn to the scale's top colour above it.
        const auto names = engine.getChannelNames();
        std::vector<BaseNumericView*> maxima;
        for (int i = 0; i < 2; ++i)
        {
            auto* slot = slotNamed (*truePeaks, "CH" + juce::String (i));
            EXPECT_EQ (slot->getText(), names[i]);
            maxima.push_back (dynamic_cast<BaseNumericView*> (slot->getView (0)));
            ASSERT_NE (maxima.back(), nullptr);
            EXPECT_EQ (maxima.back()->findColour (BaseNumericView::numberColourId), Palette::readoutText);
        }
        auto& profile = engine.getProfileManager().getActiveProfile();
        auto* limit = profile.findValue (ParameterIdentifiers::maxTruePeak());
        ASSERT_NE (limit, nullptr);
        limit->value = -30.0f;
        profile.setValueEnabled (ParameterIdentifiers::maxTruePeak(), true);
        const auto over = editor.getCachedValuePool().barMeterTruePeakColorDescription.get().colours.back();
        for (auto* maximum : maxima)
            EXPECT_TRUE (pumpUntil ([&] { return maximum->findColour (BaseNumericView::numberColourId) == over; }));
    }
    processor.releaseResources();
}
