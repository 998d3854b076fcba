#pragma once

#include "editor/Peer.h"
#include "panels/PanelHost.h"
#include "panels/XdgDesktopServices.h"

/** The editor as the setup and export panels and the report commands see it: everything comes
    from the `Peer`, the desktop services are the freedesktop ones and the audio devices those of
    the Standalone, when the editor runs in it. One per editor, made on first use by `get` and
    deleted as the editor goes, after the editor's panels. Message thread. */
class PeerPanelHost : public PanelHost,
                      private juce::ComponentListener
{
public:
    /** Where the Standalone's device manager is found: null outside the Standalone. */
    using DeviceSource = juce::AudioDeviceManager* (*)();

    /** The host of `editor`; `devices` (may be null) is asked for the device manager each time. */
    static PanelHost& get (Peer& editor, DeviceSource devices);

    Processing::ProfileManager& getProfileManager() override;
    Audio::RealtimeParameters::MeasurementState getMeasurementState() override;
    OverlayManager& getOverlayManager() override { return peer.getOverlayManager(); }
    juce::ValueTree getEngineState() override { return peer.getEngine().getState(); }
    CachedValuePool& getSettings() override { return peer.getCachedValuePool(); }
    ColorThemeManager& getColorThemeManager() override { return peer.getColorThemeManager(); }
    Audio::IOManager& getIOManager() override { return peer.getEngine().getIOManager(); }
    Audio::ConstantLogger& getConstantLogger() override { return peer.getEngine().getConstantLogger(); }
    Audio::ReportGenerator& getReportGenerator() override { return peer.getEngine().getReportGenerator(); }
    juce::ApplicationCommandManager& getCommandManager() override { return peer.getCommandManager(); }
    juce::AudioDeviceManager* getDeviceManager() override { return devices != nullptr ? devices() : nullptr; }
    DesktopServices& getDesktop() override { return desktop; }

private:
    PeerPanelHost (Peer& editor, DeviceSource devices);
    ~PeerPanelHost() override;
    void componentBeingDeleted (juce::Component&) override;

    Peer& peer;
    const DeviceSource devices;
    XdgDesktopServices desktop;

    JUCE_DECLARE_NON_COPYABLE (PeerPanelHost)
};
