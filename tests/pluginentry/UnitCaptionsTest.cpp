// The plug-in as a host has it: the processor from `createPluginFilter`, its editor from
// `createEditorIfNeeded`, closed and opened again as a host does. Its unit captions (the unit
// buttons, the read-outs, the bars and the history's texts) follow the active profile's unit
// through profile switches, unit switches and a reopened editor.

#include "editor/Peer.h"
#include "panels/PanelTestHost.h"
#include "support/MessageLoop.h"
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

struct HostFacingEditorCaptions : ::testing::Test
{
    HostFacingEditorCaptions() { ensureJuceStarted(); }

    ~HostFacingEditorCaptions() override
    {
        editor.reset();
        pumpMessages (20);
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

    std::unique_ptr<juce::AudioProcessor> processor { createPluginFilter() };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    TestPlayHead head;
};

TEST_F (HostFacingEditorCaptions, UnitCaptionsFollowTheActiveProfile)
{
    // Profiles with the same gates: a switch after something was measured asks nothing.
    open();
    const struct
    {
        const char* what;
        std::function<void()> act;
        const char* unit;  // the profile's absolute unit: on the full-scale button, and on the loudness views in full scale
        const char* other; // shown nowhere
        bool fullScale;
    } steps[] = {
        { "an LKFS profile chosen", [&] { choose ("Sony ASWG-R001 Home"); }, "LKFS", "LUFS", true },
        { "LU pressed", [&] { click ("*/Control/UnitSwitch/NonFS"); }, "LKFS", "LUFS", false },
        { "a LUFS profile chosen in LU mode", [&] { choose ("Spotify"); }, "LUFS", "LKFS", false },
        { "back to the LKFS profile", [&] { choose ("Sony ASWG-R001 Home"); }, "LKFS", "LUFS", false },
        { "the full-scale unit pressed", [&] { click ("*/Control/UnitSwitch/FS"); }, "LKFS", "LUFS", true },
        { "closed, played and opened again", [&] {
              editor.reset();
              pumpMessages (20);
              measureTone (dynamic_cast<Audio::PluginProcessor&> (*processor), head, 2.0);
              open();
          }, "LKFS", "LUFS", true },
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
        EXPECT_TRUE (pumpUntil (captionsRight)) << step.what << ": " << fullScale->getButtonText() << " / " << relative->getButtonText() << ", views "
            << viewUnits (peer()).joinIntoString (" ");
    }
}
} // namespace
