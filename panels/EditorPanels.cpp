#include "panels/EditorPanels.h"

#include "panels/AboutComponent.h"

juce::AudioProcessorEditor* EditorPanels::createEditor (Audio::PluginProcessor& processor)
{
    static EditorPanels panels;
    return new Peer (processor, &panels);
}

std::unique_ptr<juce::Component> EditorPanels::createAboutPanel (Peer&)
{
    return std::make_unique<AboutComponent>();
}
