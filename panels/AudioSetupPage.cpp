// The AUDIO page of the setup panel: the Standalone's audio device, the measured channel layout,
// the routing from the host's channels with the channels' labels, and the input gain.

#include "panels/SetupPanelFactory.h"

#include "editor/styles/PanelLookAndFeel.h"
#include "editor/styles/PanelSliderLookAndFeel.h"
#include "engine/base/EngineKeys.h"
#include "panels/AudioBusComboBoxSyncronizer.h"
#include "panels/AudioBusLabelSyncronizer.h"
#include "panels/AudioDevicePropertyComboBoxSyncronizer.h"
#include "panels/BanneretSlider.h"
#include "panels/ChannelStripGroup.h"
#include "panels/PanelLayout.h"

using tulmar::Layout::Section;

namespace SetupPanelFactory
{

// Each control is made in a `unique_ptr`, wired to what it shows, and then handed to its section
// with `release()`. Nothing is deleted or kept here after that, so the caller needs to hold just
// the returned page.
std::unique_ptr<Section> createAudioPageContent (OnePageSectionComponent&, PanelHost& host)
{
    using Property = AudioDevicePropertyComboBoxSyncronizer::PropertyType;
    const int u = getDefaultRowHeight();
    auto page = createPageSection ("AUDIO");

    // The four device rows exist only where the host has a device manager. With a null pointer the
    // page starts at ROUTING, and the rest is built the same way.
    if (auto* deviceManager = host.getDeviceManager())
    {
        for (auto [title, property] : { std::pair ("DEVICE", Property::deviceType), std::pair ("INPUT", Property::inputDevice),
                                        std::pair ("SAMPLERATE", Property::sampleRate), std::pair ("BUFFER", Property::bufferSize) })
        {
            auto* row = page->adoptSection (createSubSection (title, {}, juce::Justification::centredTop).release());
            if (auto* content = PanelLayout::findContent (*row))
            {
                auto box = PanelLayout::createComboBox();
                // Attaching has to come before `box.release()` below, which leaves `box` null. The
                // returned pointer can be dropped because the combo box owns its synchroniser.
                AudioDevicePropertyComboBoxSyncronizer::attachTo (host, *deviceManager, *box, property);
                content->addSection (box.release(), true)->setHeight (u);
            }
        }
    }

    auto* routing = page->adoptSection (createSubSection ("ROUTING", {}, juce::Justification::centredTop).release());
    if (auto* content = PanelLayout::findContent (*routing))
    {
        auto label = std::make_unique<juce::Label>();
        Styles::Panel::Components::Label::applyTo (*label);
        AudioBusLabelSyncronizer::attachTo (host.getIOManager(), *label);
        content->addSection (label.release(), true)->setHeight (u);

        auto box = PanelLayout::createComboBox();
        AudioBusComboBoxSyncronizer::attachTo (host, *box);
        content->addSection (box.release(), true)->setHeight (u);

        // The group makes its strips in its constructor, while it has no parent yet, so its own
        // layout step returns early there. Laying out this page is left to whoever receives it.
        content->adoptSection (new ChannelStripGroup (host));
    }

    auto* gain = page->adoptSection (createSubSection ("Input Gain", {}, juce::Justification::centred).release());
    if (auto* content = PanelLayout::findContent (*gain))
    {
        auto slider = std::make_unique<tulmar::BanneretSlider>();
        Styles::Panel::Components::Slider::applyTo (*slider);
        slider->setRange (-100.0f, 24.0f);
        // The thumb shares the engine state's property rather than copying it: a drag writes the
        // gain straight into the state, and a change made elsewhere moves the thumb. The null undo
        // manager keeps these edits out of any undo history.
        slider->addThumb().referTo (host.getEngineState().getPropertyAsValue (Audio::EngineKeys::audioInputGainInDB, nullptr));
        // The extra height makes room for the banners. With u = 20 the slider is 50 high;
        // `BanneretSlider` keeps round (50 x 0.38) = 19 free above and below, which leaves a track
        // 12 high.
        content->addSection (slider.release(), true)->setHeight (juce::roundToInt (2.5f * (float) u));
    }
    return page;
}

} // namespace SetupPanelFactory
