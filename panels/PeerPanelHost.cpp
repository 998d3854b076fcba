#include "panels/PeerPanelHost.h"

#include <algorithm>
#include <vector>

namespace
{
/** The hosts of the open editors. Message thread. */
std::vector<PeerPanelHost*>& liveHosts()
{
    static std::vector<PeerPanelHost*> hosts;
    return hosts;
}
} // namespace

PanelHost& PeerPanelHost::get (Peer& editor, DeviceSource devices)
{
    for (auto* host : liveHosts())
        if (&host->peer == &editor)
            return *host;
    return *new PeerPanelHost (editor, devices);
}

PeerPanelHost::PeerPanelHost (Peer& editor, DeviceSource deviceSource)
    : peer (editor), devices (deviceSource)
{
    liveHosts().push_back (this);
    peer.addComponentListener (this);
}

PeerPanelHost::~PeerPanelHost()
{
    auto& hosts = liveHosts();
    hosts.erase (std::remove (hosts.begin(), hosts.end(), this), hosts.end());
}

void PeerPanelHost::componentBeingDeleted (juce::Component& component)
{
    // The editor's panels are gone by now; answers still on their way find no host.
    component.removeComponentListener (this);
    delete this;
}

Processing::ProfileManager& PeerPanelHost::getProfileManager()
{
    return peer.getEngine().getProfileManager();
}

Audio::RealtimeParameters::MeasurementState PeerPanelHost::getMeasurementState()
{
    return static_cast<ComboBoxProfileManagerSyncronizer::Host&> (peer).getMeasurementState();
}
