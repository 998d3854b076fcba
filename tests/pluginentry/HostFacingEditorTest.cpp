// The plug-in module's entry as the wrappers use it: `createPluginFilter`, then the processor's
// `createEditor`. An open editor keeps its engine watched (values current, profiles polled),
// so that a profile switch reaches the captions and the read-outs within a poll; once the last
// editor of a processor has gone, the engine is relaxed again.

#include "editor/Peer.h"
#include "engine/base/EngineKeys.h"
#include "support/EngineProbe.h"
#include "support/MessageLoop.h"
#include "ui/views/BarMeterCollection.h"
#include "ui/views/BaseNumericView.h"

#include <gtest/gtest.h>

#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using namespace orvala::test;

/** What the editor shows of a profile: the unit button's caption, and in LU mode the integrated
    read-out and the short-term bar's number. */
struct Shown
{
    juce::String unit, integrated, shortTerm;
    bool operator== (const Shown& other) const { return unit == other.unit && integrated == other.integrated && shortTerm == other.shortTerm; }
};

std::ostream& operator<< (std::ostream& os, const Shown& s)
{
    return os << s.unit << " " << s.integrated << " " << s.shortTerm;
}

Shown shownBy (Peer& editor)
{
    auto* root = editor.getLayoutRoot().getContentRoot();
    const auto component = [root] (const juce::String& path) {
        auto* section = root->findSection (path, false);
        return section != nullptr ? section->getComponent() : nullptr;
    };
    Shown shown;
    if (auto* button = dynamic_cast<juce::Button*> (component ("*/Control/UnitSwitch/FS")))
        shown.unit = button->getButtonText();
    if (auto* integrated = dynamic_cast<BaseNumericView*> (component ("*/LargeView_1")))
        shown.integrated = integrated->getDisplayText (BaseNumericView::numberDisplayID);
    if (auto* bars = dynamic_cast<BarMeterCollection*> (component ("*/LeftPanel")))
        if (auto* slot = dynamic_cast<BarMeterCollection::MeterSlotView*> (bars->getLayoutRoot().getContentRoot()->findSection ("*/S", false)))
            if (auto* number = dynamic_cast<BaseNumericView*> (slot->getView (1)))
                shown.shortTerm = number->getDisplayText (BaseNumericView::numberDisplayID);
    return shown;
}
} // namespace

TEST (HostFacingEditor, KeepsItsEngineWatchedWhileOpenAndAProfileSwitchShowsWithinAPoll)
{
    ensureJuceStarted();
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto& plugin = dynamic_cast<Audio::PluginProcessor&> (*processor);
    Audio::PluginProcessor::Impl::TestProbe probe (plugin);
    const auto watched = [&probe] { return ! probe.worker.isRelaxed() && probe.profileManager.getPollIntervalMs() > 0; };
    const auto relaxed = [&probe] { return probe.worker.isRelaxed() && probe.profileManager.getPollIntervalMs() == 0; };
    EXPECT_TRUE (relaxed()) << "nobody watches a plug-in without an editor";

    // Published values as a measurement left them (the processor is not prepared, so no worker
    // writes them).
    probe.realtimeParameters.integrated.value = -14.6f;
    probe.realtimeParameters.shortTerm.value = -14.6f;

    std::unique_ptr<juce::AudioProcessorEditor> first (processor->createEditor());
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (watched());
    auto* editor = dynamic_cast<Peer*> (first.get());
    ASSERT_NE (editor, nullptr);
    plugin.getEngine().getState().getOrCreateChildWithName (Audio::EngineKeys::ui, nullptr).setProperty ("loudnessScaleFullScale", false, nullptr);

    const auto shows = [&] (const Shown& expected) { return pumpUntil ([&] { return shownBy (*editor) == expected; }); };
    EXPECT_TRUE (shows ({ "LKFS", "9.4", "9.4" })) << shownBy (*editor) << ": against -24 LKFS";
    probe.profileManager.activeProfileId = "EBU R128 ('20)";
    EXPECT_TRUE (shows ({ "LUFS", "8.4", "8.4" })) << shownBy (*editor) << ": against -23 LUFS";

    // Two editors of one processor count as two: the engine stays watched until both are gone.
    std::unique_ptr<juce::AudioProcessorEditor> second (processor->createEditor());
    first.reset();
    pumpMessages (20);
    EXPECT_TRUE (watched()) << "one editor is still open";
    probe.profileManager.activeProfileId = "ITU-R BS.1770-4";
    editor = dynamic_cast<Peer*> (second.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (shows ({ "LKFS", "9.4", "9.4" })) << shownBy (*editor);

    second.reset();
    EXPECT_TRUE (relaxed()) << "the last editor has gone";

    // A new editor watches again.
    std::unique_ptr<juce::AudioProcessorEditor> third (processor->createEditor());
    EXPECT_TRUE (watched());
    third.reset();
    EXPECT_TRUE (relaxed());
    pumpMessages (20);
}
