#pragma once

// An editor on a processor of its own, for the editor's tests: the processor is not prepared, so
// no worker writes the published values and the tests set them through the engine probe.

#include "editor/Peer.h"
#include "support/EngineProbe.h"
#include "support/MessageLoop.h"
#include "support/Polls.h"
#include "ui/toolkit/HideableDialogPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvala::test
{

struct EditorFixture : ::testing::Test
{
    EditorFixture() { ensureJuceStarted(); }

    ~EditorFixture() override
    {
        editor.reset();
        pumpMessages (20); // components' helpers go on the next turn of the loop
    }

    /** Opens the editor (closing one that is open). */
    Peer& open (Peer::PanelProvider* panels = nullptr)
    {
        editor.reset();
        editor = std::make_unique<Peer> (*processor, panels);
        waitForFirstCalls(); // first polls and property deliveries
        return *editor;
    }

    Audio::RealtimeParameters& published() { return probe.realtimeParameters; }
    juce::ValueTree engineTree() { return processor->getEngine().getState(); }
    juce::ValueTree uiTree() { return engineTree().getChildWithName (Audio::EngineKeys::ui); }

    /** The dialogs shown over the editor, oldest first. */
    std::vector<HideableDialogPanel*> dialogs() const
    {
        std::vector<HideableDialogPanel*> found;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
            if (auto* panel = dynamic_cast<HideableDialogPanel*> (&c))
                found.push_back (panel);
            for (auto* child : c.getChildren())
                visit (*child);
        };
        if (editor != nullptr)
            visit (*editor);
        return found;
    }

    /** The first descendant of `root` of type T whose name (or, for buttons, text) is `name`. */
    template <typename T>
    static T* find (juce::Component& root, const juce::String& name)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* t = dynamic_cast<T*> (child))
            {
                const auto* button = dynamic_cast<juce::Button*> (child);
                if (child->getName() == name || (button != nullptr && button->getButtonText() == name))
                    return t;
            }
            if (auto* t = find<T> (*child, name))
                return t;
        }
        return nullptr;
    }

    std::unique_ptr<Audio::PluginProcessor> processor = std::make_unique<Audio::PluginProcessor> (false);
    Audio::PluginProcessor::Impl::TestProbe probe { *processor };
    std::unique_ptr<Peer> editor;
};

} // namespace orvala::test
