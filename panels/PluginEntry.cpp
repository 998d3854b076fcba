#include "engine/PluginProcessor.h"
#include "engine/base/PluginMessageThreadSlack.h"
#include "profiles/ProfileManager.h"
#include "panels/EditorPanels.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#if JucePlugin_Build_Standalone
 #include <juce_audio_utils/juce_audio_utils.h>
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

namespace
{
/** The host-facing processors alive in this module, newest last, for the diagnostic read-out. */
struct LiveProcessors
{
    std::mutex mutex;
    std::vector<Audio::PluginProcessor*> processors;

    static LiveProcessors& get()
    {
        static LiveProcessors instance;
        return instance;
    }
};

class HostFacingProcessor : public Audio::PluginProcessor
{
public:
    // Nobody edits a profile or watches the values until an editor opens.
    HostFacingProcessor() : Audio::PluginProcessor (false, false)
    {
        auto& live = LiveProcessors::get();
        const std::lock_guard<std::mutex> lock (live.mutex);
        live.processors.push_back (this);
        Audio::PluginMessageThreadSlack::relaxSoon();
    }

    ~HostFacingProcessor() override
    {
        auto& live = LiveProcessors::get();
        const std::lock_guard<std::mutex> lock (live.mutex);
        live.processors.erase (std::remove (live.processors.begin(), live.processors.end(), this), live.processors.end());
    }
};

/** Keeps an engine watched, and its profiles watched for edits, while at least one of its
    editors is open; once the last one has gone, relaxes both and the wrapper's message thread.
    One per open editor, owned by the editor. Message thread. */
class WatchWhileOpen
{
public:
    explicit WatchWhileOpen (Audio::Engine& e) : engine (e)
    {
        if (openEditors()[&engine]++ == 0)
        {
            engine.getProfileManager().setEditsExpected (true);
            engine.setWatched (true);
        }
    }

    ~WatchWhileOpen()
    {
        auto& open = openEditors();
        const auto it = open.find (&engine);
        if (it == open.end() || --it->second > 0)
            return;

        open.erase (it);
        engine.getProfileManager().setEditsExpected (false);
        engine.setWatched (false);
        Audio::PluginMessageThreadSlack::relaxSoon();
    }

    WatchWhileOpen (const WatchWhileOpen&) = delete;
    WatchWhileOpen& operator= (const WatchWhileOpen&) = delete;

private:
    /** Open editors per engine; an engine with none has no entry. */
    static std::map<Audio::Engine*, int>& openEditors()
    {
        static std::map<Audio::Engine*, int> counts;
        return counts;
    }

    Audio::Engine& engine;
};

/** The editor with the panels. While it is open, the profiles are watched for edits closely and
    the published values are kept current; once it has gone, neither is, and the wrapper's own
    message thread, which takes over again, is relaxed. */
juce::AudioProcessorEditor* createHostFacingEditor (Audio::PluginProcessor& processor)
{
    auto* editor = EditorPanels::createEditor (processor);
    if (editor != nullptr)
        tulmar::ComponentOwnedObjectDeleteHelper<WatchWhileOpen>::attach (*editor, std::make_unique<WatchWhileOpen> (processor.getEngine()));
    return editor;
}

/** The Standalone application's device manager, when this module runs as the Standalone. */
juce::AudioDeviceManager* standaloneDevices()
{
#if JucePlugin_Build_Standalone
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        return &holder->deviceManager;
#endif
    return nullptr;
}
} // namespace

// The plug-in wrappers' one way in: each host-facing instance measures live audio and opens the
// editor with the panels.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    Audio::PluginProcessor::setEditorFactory (&createHostFacingEditor);
    EditorPanels::setDeviceSource (&standaloneDevices);
    return new HostFacingProcessor();
}

/** Diagnostic read-out of a value the newest live instance of this module publishes, for test
    hosts that load the plug-in through a format's own interface: "Integrated Loudness",
    "Momentary Loudness", "Short Term Loudness", "True Peak" (the maximum over channels),
    "measurementState", "isOfflineMode" or "totalAggregatedTimeInSeconds". NaN when there is no
    instance or the name is unknown. Reads only; any thread. */
extern "C" __attribute__ ((visibility ("default"))) double orvalaReadPublishedValue (const char* name)
{
    auto& live = LiveProcessors::get();
    const std::lock_guard<std::mutex> lock (live.mutex);
    if (live.processors.empty() || name == nullptr)
        return std::nan ("");

    const auto& rp = live.processors.back()->getEngine().getRealtimeParameters();
    if (std::strcmp (name, "Integrated Loudness") == 0)
        return rp.integrated.value.load();
    if (std::strcmp (name, "Momentary Loudness") == 0)
        return rp.momentary.value.load();
    if (std::strcmp (name, "Short Term Loudness") == 0)
        return rp.shortTerm.value.load();
    if (std::strcmp (name, "True Peak") == 0)
        return rp.overallMaxTruePeak.value.load();
    if (std::strcmp (name, "measurementState") == 0)
        return (double) rp.measurementState.value.load();
    if (std::strcmp (name, "isOfflineMode") == 0)
        return rp.isOfflineMode.value.load() ? 1.0 : 0.0;
    if (std::strcmp (name, "totalAggregatedTimeInSeconds") == 0)
        return rp.totalAggregatedTimeInSeconds.value.load();
    return std::nan ("");
}
