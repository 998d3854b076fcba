#pragma once

#include "editor/CachedValuePool.h"
#include "editor/ColorThemeManager.h"
#include "engine/interface/IOManager.h"
#include "engine/units/ConstantLogger.h"
#include "engine/units/ReportGenerator.h"
#include "panels/DefaultInputFallback.h"
#include "panels/DesktopServices.h"
#include "ui/profiles/ComboBoxProfileManagerSyncronizer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** What the setup and export panels and the report commands use of the editor: the engine's
    settings tree, channel configuration, constant log, report and profiles, the editor's settings,
    colour theme, commands and overlays, the audio device manager of the Standalone and the desktop services.
    Everything it hands out lives at least as long as the host. Message thread.

    Panels keep a weak reference where a callback may outlive them (a dialog, a save dialog). */
class PanelHost : public ComboBoxProfileManagerSyncronizer::Host
{
public:
    /** The "Engine" tree ("audioInputGainInDB" and the other engine settings). */
    virtual juce::ValueTree getEngineState() = 0;
    /** The editor's settings on the "UI" tree. */
    virtual CachedValuePool& getSettings() = 0;
    /** The editor's colour theme. */
    virtual ColorThemeManager& getColorThemeManager() = 0;
    virtual Audio::IOManager& getIOManager() = 0;
    virtual Audio::ConstantLogger& getConstantLogger() = 0;
    virtual Audio::ReportGenerator& getReportGenerator() = 0;
    /** The editor's command manager, which triggers the report commands. */
    virtual juce::ApplicationCommandManager& getCommandManager() = 0;
    /** The Standalone's device manager; null in a plug-in, where the host owns the devices. */
    virtual juce::AudioDeviceManager* getDeviceManager() = 0;
    virtual DesktopServices& getDesktop() = 0;

    /** How the audio page reads the device manager's setup: falling back to the default devices,
        once, when it has no inputs. One per host, so that rebuilding the page does not try again. */
    DefaultInputFallback& getDefaultInputFallback() noexcept { return defaultInputFallback; }

private:
    DefaultInputFallback defaultInputFallback;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PanelHost)
};
