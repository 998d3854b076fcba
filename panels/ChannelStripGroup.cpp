/*
 * Keeps one strip per measured channel by remaking them all when the count changes, then lays out
 * the tree the group sits in.
 */
#include "panels/ChannelStripGroup.h"

#include "panels/PanelLayout.h"
#include "panels/SetupPanelFactory.h"

ChannelStripGroup::ChannelStripGroup (PanelHost& h)
    : Section ("ChannelStripSection"), IOManagerListenerOnMessageThread (h.getIOManager()), host (h)
{
    setArranger (PanelLayout::arranger (tulmar::Layout::BasicArranger::Direction::vertical,
                                        getDefaultRowHeight() / 2));
    rebuildStrips();
}

void ChannelStripGroup::rebuildStrips()
{
    const int count = ioManager.getInternalLayout().size();
    // With equal counts each strip refreshes itself as a listener of its own. An empty layout also
    // ends here on construction, as 0 equals 0.
    if (count == getChildren().size())
        return;

    deleteAllChildSections();
    for (int channel = 0; channel < count; ++channel)
        adoptSection (new ChannelStrip ((unsigned int) channel, host));
    layOutTree();
}

void ChannelStripGroup::layOutTree()
{
    Section* root = this;
    while (root->getParent() != nullptr)
        root = root->getParent();
    // No parent means the group is still being constructed or stands alone, so there is no
    // surrounding tree to lay out.
    if (root == this)
        return;

    // Inside a panel the panel lays its pages out, keeping the view where it is.
    if (auto* holder = root->getComponent())
        if (auto* panel = holder->findParentComponentOfClass<OnePageSectionComponent>())
        {
            // Read before `layoutPages` and restored after it, so a changed channel count does not
            // make the page jump under the user.
            const auto position = panel->getViewport().getViewPosition();
            panel->layoutPages();
            panel->scrollToPosition (position);
            return;
        }

    const auto limits = root->getSizeLimits();
    root->setBounds ({ 0, 0, std::max (0, limits.getWidth()), root->getConstraints().minHeight });
}
