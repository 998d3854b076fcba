// The plug-in as a host has it: the processor from `createPluginFilter`, its editor from
// `createEditorIfNeeded`, closed and opened again as a host does. Its unit captions (the unit
// buttons, the read-outs, the bars and the history's texts) follow the active profile's unit
// through profile switches, unit switches and a reopened editor.

#include "editor/Peer.h"
#include "support/MessageLoop.h"
#include "support/Signals.h"
#include "support/TestPlayHead.h"
#include "ui/history/LayeredTimeLineView.h"

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using namespace orvala::test;

/** The unit texts of the editor's views (read-outs, bars, history layers), but not of the
    overview's curves, which draw no text. */
juce::StringArray viewUnits (Peer& editor)
{
    juce::StringArray units;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
        auto* layer = dynamic_cast<LayeredTimeLineView::LayerBaseView*> (&c);
        if (auto* view = dynamic_cast<ComponentView*> (&c); view != nullptr && (layer == nullptr || layer->getOwner() != &editor.getHistoryOverview()))
            units.addIfNotAlreadyThere (juce::String (view->getScaleDescription().getText()));
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (editor);
    units.removeEmptyStrings();
    return units;
}

struct HostFacingEditor : ::testing::Test
{
    HostFacingEditor() { ensureJuceStarted(); }

    ~HostFacingEditor() override
    {
        editor.reset();
        pumpMessages (20);
        processor->releaseResources();
    }

    Peer& open()
    {
        editor.reset (processor->createEditorIfNeeded());
        auto* peer = dynamic_cast<Peer*> (editor.get());
        EXPECT_NE (peer, nullptr);
        return *peer;
    }

    Peer& peer() { return dynamic_cast<Peer&> (*editor); }

    juce::Component* control (const juce::String& path)
    {
        auto* section = peer().getLayoutRoot().getContentRoot()->findSection (path, false);
        return section != nullptr ? section->getComponent() : nullptr;
    }

    /** Chosen in the profile box, as the user does. */
    void choose (const juce::String& profile)
    {
        auto* box = dynamic_cast<juce::ComboBox*> (control ("*/Measuring Standard"));
        ASSERT_NE (box, nullptr);
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemText (i) == profile)
                box->setSelectedItemIndex (i, juce::sendNotificationSync);
        ASSERT_EQ (box->getText(), profile);
    }

    void click (const juce::String& path)
    {
        auto* button = dynamic_cast<juce::Button*> (control (path));
        ASSERT_NE (button, nullptr) << path;
        button->triggerClick();
    }

    /** Some seconds of audio with the host's transport rolling, in real time. */
    void play (double seconds)
    {
        head.playing = true;
        processor->setPlayHead (&head);
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        const auto tone = sine (48000.0, seconds, 1000.0, -23.0);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (std::size_t done = 0; done + 512 <= tone.size(); done += 512)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, tone.data() + done, 512);
            processor->processBlock (buffer, midi);
            head.timeInSamples += 512;
        }
    }

    std::unique_ptr<juce::AudioProcessor> processor { createPluginFilter() };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    TestPlayHead head;
};

TEST_F (HostFacingEditor, UnitCaptionsFollowTheActiveProfile)
{
    open();
    const struct
    {
        const char* what;
        std::function<void()> act;
        const char* unit;  // the profile's absolute unit: on the full-scale button, and on the loudness views in full scale
        const char* other; // shown nowhere
        bool fullScale;
    } steps[] = {
        { "an LKFS profile chosen", [&] { choose ("FreeTV OP-59 ('13)"); }, "LKFS", "LUFS", true },
        { "LU pressed", [&] { click ("*/Control/UnitSwitch/NonFS"); }, "LKFS", "LUFS", false },
        { "a LUFS profile chosen in LU mode", [&] { choose ("Spotify"); }, "LUFS", "LKFS", false },
        { "back to the LKFS profile", [&] { choose ("FreeTV OP-59 ('13)"); }, "LKFS", "LUFS", false },
        { "the full-scale unit pressed", [&] { click ("*/Control/UnitSwitch/FS"); }, "LKFS", "LUFS", true },
        { "closed, played and opened again", [&] { editor.reset(); pumpMessages (20); play (2.0); open(); }, "LKFS", "LUFS", true },
        { "a LUFS profile chosen", [&] { choose ("Spotify"); }, "LUFS", "LKFS", true },
    };
    for (const auto& step : steps)
    {
        step.act();
        auto* fullScale = dynamic_cast<juce::Button*> (control ("*/Control/UnitSwitch/FS"));
        auto* relative = dynamic_cast<juce::Button*> (control ("*/Control/UnitSwitch/NonFS"));
        ASSERT_TRUE (fullScale != nullptr && relative != nullptr) << step.what;
        const auto captionsRight = [&] {
            const auto units = viewUnits (peer());
            return fullScale->getButtonText() == step.unit && relative->getButtonText() == "LU" && fullScale->getToggleState() == step.fullScale
                && ! units.contains (step.other) && units.contains (step.unit) == step.fullScale;
        };
        EXPECT_TRUE (pumpUntil (captionsRight, 10000)) << step.what << ": " << fullScale->getButtonText() << " / " << relative->getButtonText() << ", views "
            << viewUnits (peer()).joinIntoString (" ");
    }
}
} // namespace
