#include "panels/EditorPanels.h"

juce::AudioProcessorEditor* EditorPanels::createEditor (Audio::PluginProcessor& processor)
{
    static EditorPanels panels;
    return new Peer (processor, &panels);
}
