#pragma once

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/views/ComponentView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace orvala::test
{

/** Puts a view on the desktop (a window of its own, on Xvfb in the test runs) so that it shows
    and paints; records the clip bounds of each of its paints. It holds the display meanwhile, so
    that no other test's window covers it. */
template <typename View>
struct ShownView : View
{
    template <typename... Args>
    explicit ShownView (juce::Rectangle<int> bounds, Args&&... args) : View (std::forward<Args> (args)...)
    {
        ensureJuceStarted();
        // Away from where other tests put their windows; shifted per process, as the test
        // programs share one display.
        const int slot = (int) (::getpid() % 16);
        this->setBounds (bounds.translated (560 + 40 * (slot % 4), 420 + 40 * (slot / 4)));
        this->addToDesktop (0);
        this->setVisible (true);
        settle();
    }

    ~ShownView() override { this->removeFromDesktop(); }

    /** Waits for the first paint and then until no paint came for a while (a loaded X server
        may expose the window more than once), then forgets the clips. */
    void settle()
    {
        pumpUntil ([this] { return ! clips.empty(); });
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) conditionTimeoutMs;
        do
        {
            clips.clear();
            pumpMessages (150);
        } while (! clips.empty() && juce::Time::getMillisecondCounter() < end);
        clips.clear();
    }

    /** The clips of the paints that follow `change`, after the window settled. Other windows
        on the same display (the test programs run side by side) expose parts of this one at any
        moment, so a clip outside `expected` is no proof against the change: the change is made
        again, up to five times, until every clip lies inside `expected`. `change (attempt)` must
        change a value each time. */
    template <typename Change>
    std::vector<juce::Rectangle<int>> clipsAfter (Change&& change, juce::Rectangle<int> expected)
    {
        for (int attempt = 0;; ++attempt)
        {
            settle();
            change (attempt);
            pumpUntil ([this] { return ! clips.empty(); });
            pumpMessages (80);
            const bool inside = std::all_of (clips.begin(), clips.end(), [&] (auto clip) { return expected.contains (clip); });
            if (inside || attempt == 4)
                return clips;
        }
    }

    void paintView (juce::Graphics& g) override
    {
        clips.push_back (g.getClipBounds());
        View::paintView (g);
    }

    std::vector<juce::Rectangle<int>> clips;
    ScopedDisplayLock displayLock;
};

} // namespace orvala::test
