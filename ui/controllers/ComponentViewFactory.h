#pragma once

#include "ui/controllers/ComponentViewConfigurator.h"
#include "ui/controllers/ComponentViewInSectionPlacementManager.h"

#include <optional>

/** Makes the read-outs of one slot for one kind of content: creates the read-out class, wires it
    with the configuration, gives it its tooltip and opens the slot's menu when its measurement
    name is clicked. Message thread.

    @code
    for (const auto& configuration : ComponentViewConfiguratorConfigurationFactory::createAll (peer))
        ComponentViewFactory::addChoice (manager, "LargeView_1", configuration);
    ComponentViewFactory::chooseDefault (manager, "LargeView_1", defaultConfiguration);
    manager.updateAllSections();
    @endcode */
class ComponentViewFactory : public ComponentViewInSectionPlacementManager::AbstractComponentViewFactory
{
public:
    /** The read-out class to create. */
    enum class Kind : int
    {
        simple = 0,
        small = 1,
        large = 2,
        correlation = 3
    };

    /** The tooltip of the configured read-outs. */
    static constexpr const char* tooltip = "Select Measurement Value (e.g. Integrated Loudness, LRA, etc.)";

    /** `manager` shows the slot's menu; it must outlive the factory's views or be gone when they
        are clicked (a click then does nothing). */
    ComponentViewFactory (ComponentViewInSectionPlacementManager& manager, juce::String name,
                          ComponentViewConfigurator::Configuration configuration, Kind kind, juce::String sectionPath);

    juce::String getName() const override { return name; }
    std::unique_ptr<ComponentView> create() override;
    void configure (ComponentView& view) override;
    juce::String getDisplayName() const override { return configuration.getDisplayName(); }

    const ComponentViewConfigurator::Configuration& getConfiguration() const noexcept { return configuration; }

    /** The path of the slot named `sectionName`: "*" + "/" + the name. */
    static juce::String pathOf (const juce::String& sectionName);

    /** The factory name of a configuration in a slot: the section name, ":" and its caption. */
    static juce::String nameOf (const juce::String& sectionName, const ComponentViewConfigurator::Configuration& configuration);

    /** The read-out class of a configuration in a slot: the correlation read-out when it shows
        the left/right correlation, the large one in a slot whose name contains "Large", else the
        small one; nothing when the slot cannot show it (a correlation in a large slot, several
        values in a small one). */
    static std::optional<Kind> kindFor (const juce::String& sectionName, const ComponentViewConfigurator::Configuration& configuration);

    /** Offers the configuration in the slot `sectionName` when the slot can show it; returns
        whether it did. */
    static bool addChoice (ComponentViewInSectionPlacementManager& manager, const juce::String& sectionName,
                           const ComponentViewConfigurator::Configuration& configuration);

    /** Stores `configuration` as the slot's choice unless the slot has one already. */
    static void chooseDefault (ComponentViewInSectionPlacementManager& manager, const juce::String& sectionName,
                               const ComponentViewConfigurator::Configuration& configuration);

private:
    juce::WeakReference<ComponentViewInSectionPlacementManager> manager;
    juce::String name;
    ComponentViewConfigurator::Configuration configuration;
    Kind kind;
    juce::String sectionPath;
};
