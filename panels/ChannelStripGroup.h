#pragma once

#include "panels/ChannelStrip.h"

/** The strips of the AUDIO page, one per measured channel, top to bottom half a row unit apart
    (section "ChannelStripSection"). When the number of measured channels changes, every strip is
    made anew and the panel is laid out again; otherwise the strips follow the configuration
    themselves. Message thread. */
class ChannelStripGroup : public tulmar::Layout::Section,
                          public IOManagerListenerOnMessageThread
{
public:
    explicit ChannelStripGroup (PanelHost& host);

    /** Makes one strip per measured channel when their number changed. */
    virtual void rebuildStrips();

private:
    void connectionChangedOnMessageThread() override { rebuildStrips(); }
    void layOutTree();

    PanelHost& host;
};
