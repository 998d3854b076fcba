#pragma once

// An editor stand-in for the controllers: a real processor (never prepared, so nothing but the
// test writes its published values), the "UI" settings, a layout with the four read-out slots, an
// overlay manager and the controllers that the read-out configurations register with.

#include "engine/PluginProcessor.h"
#include "support/EngineProbe.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/controllers/ComponentViewInSectionPlacementManager.h"
#include "ui/controllers/ControllerHost.h"
#include "ui/controllers/LoudnessViewScaleController.h"
#include "ui/controllers/NumericViewComplianceController.h"
#include "ui/controllers/TruePeakViewController.h"
#include "ui/toolkit/LayoutRoot.h"
#include "ui/toolkit/OverlayManager.h"
#include "ui/toolkit/ProductConstants.h"

namespace orvala::test
{

/** The loudness colour ranges of the examples: green below -31, yellow to -23, red from -23. */
inline ColoredScaleDescription exampleLoudnessColours()
{
    return { tulmar::ScaleDescription ({ { -70.0f, 0.0f }, { -31.0f, 0.5f }, { -23.0f, 0.7f }, { -13.0f, 1.0f } }, "LUFS"),
             { juce::Colours::green, juce::Colours::yellow, juce::Colours::red } };
}

struct TestEditor : juce::Component,
                    ControllerHost,
                    OverlayManager::Host
{
    /** The profile of the tests: -23 LUFS, maximum true peak -1 dBTP. */
    static constexpr const char* profileName = "EBU R128 ('20)";

    /** The read-out slots of the main view. */
    static inline const juce::StringArray slotNames { "LargeView_1", "LargeView_2", "SmallView_1", "SmallView_2" };

    explicit TestEditor (bool offline = false) : processor (offline)
    {
        ensureJuceStarted();
        engine.getProfileManager().activeProfileId = profileName;
        settings.setProperty (UIKeys::barMeterLoudnessColorDescription,
                              juce::VariantConverter<ColoredScaleDescription>::toVar (exampleLoudnessColours()), nullptr);
        auto* content = layout.getContentRoot();
        for (const auto& name : slotNames)
            content->addSection (name)->setHeight (name.contains ("Large") ? 90 : 60);
        setSize (240, 300);

        placement = std::make_unique<ComponentViewInSectionPlacementManager> (
            *content, settings.getOrCreateChildWithName (ComponentViewInSectionPlacementManager::stateKey, nullptr));
        compliance = std::make_unique<NumericViewComplianceController> (engine, settings);
        scales = std::make_unique<LoudnessViewScaleController> (*this);
        truePeaks = std::make_unique<TruePeakViewController> (*this);
    }

    ~TestEditor() override
    {
        overlays.closeAllOverlays();
        // The slots' views first: their controllers hold them weakly, their bindings are theirs.
        layout.getContentRoot()->deleteAllChildSections();
        truePeaks.reset();
        scales.reset();
        compliance.reset();
        placement.reset();
    }

    Audio::Engine& getEngine() override { return engine; }
    juce::ValueTree getSettings() override { return settings; }
    OverlayManager& getOverlayManager() override { return overlays; }
    ComponentViewInSectionPlacementManager& getPlacementManager() override { return *placement; }
    LoudnessViewScaleController& getLoudnessViewScaleController() override { return *scales; }
    TruePeakViewController& getTruePeakViewController() override { return *truePeaks; }
    NumericViewComplianceController& getNumericViewComplianceController() override { return *compliance; }

    juce::Component& getOverlayTarget() override { return *this; }
    juce::Rectangle<int> getMainPanelBounds() override { return getLocalBounds(); }

    /** The published values, writable: the processor is never prepared, so no worker writes them. */
    Audio::RealtimeParameters& published() { return probe.realtimeParameters; }

    /** The component shown in a slot. */
    juce::Component* slotView (const juce::String& name)
    {
        auto* section = layout.getContentRoot()->findSection (name, false);
        return section != nullptr ? section->getComponent() : nullptr;
    }

    Audio::PluginProcessor processor;
    Audio::Engine& engine = processor.getEngine();
    Audio::PluginProcessor::Impl::TestProbe probe { processor };
    juce::ValueTree settings = engine.getState().getOrCreateChildWithName (Audio::EngineKeys::ui, nullptr);
    tulmar::Layout::LayoutRoot layout { this };
    OverlayManager overlays { *this };
    std::unique_ptr<ComponentViewInSectionPlacementManager> placement;
    std::unique_ptr<NumericViewComplianceController> compliance;
    std::unique_ptr<LoudnessViewScaleController> scales;
    std::unique_ptr<TruePeakViewController> truePeaks;
};

} // namespace orvala::test
