#pragma once

#include "support/MessageLoop.h"
#include "ui/views/ComponentView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace orvala::test
{

/** Puts a view on the desktop (a window of its own, on Xvfb in the test runs) so that it shows
    and paints; records the clip bounds of each of its paints. */
template <typename View>
struct ShownView : View
{
    template <typename... Args>
    explicit ShownView (juce::Rectangle<int> bounds, Args&&... args) : View (std::forward<Args> (args)...)
    {
        ensureJuceStarted();
        this->setBounds (bounds);
        this->addToDesktop (0);
        this->setVisible (true);
        settle();
    }

    ~ShownView() override { this->removeFromDesktop(); }

    /** Waits for the first paint and for the repaints queued so far, then forgets the clips. */
    void settle()
    {
        pumpUntil ([this] { return ! clips.empty(); }, 3000);
        pumpMessages (80);
        clips.clear();
    }

    void paintView (juce::Graphics& g) override
    {
        clips.push_back (g.getClipBounds());
        View::paintView (g);
    }

    std::vector<juce::Rectangle<int>> clips;
};

} // namespace orvala::test
