#pragma once

#include "engine/interface/Engine.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class OverlayManager;
class ComponentViewInSectionPlacementManager;
class LoudnessViewScaleController;
class TruePeakViewController;
class NumericViewComplianceController;

/** What the view controllers use of the editor. The editor implements it and owns everything it
    hands out; every reference stays valid for the editor's lifetime. Message thread.

    @code
    class Peer : public juce::AudioProcessorEditor, public ControllerHost
    {
        Audio::Engine& getEngine() override { return engine; }
        juce::ValueTree getSettings() override { return settings; }
        ...
    };
    LoudnessViewScaleController scales { peer };
    @endcode */
class ControllerHost
{
public:
    virtual ~ControllerHost() = default;

    /** The engine of the editor's processor: published values, profiles, the "Engine" tree. */
    virtual Audio::Engine& getEngine() = 0;

    /** The editor's "UI" settings tree (the "UI" child of the engine's "Engine" tree). */
    virtual juce::ValueTree getSettings() = 0;

    /** Shows the controllers' dialogs over the editor. */
    virtual OverlayManager& getOverlayManager() = 0;

    /** Fills the read-out slots; their menus open through it. */
    virtual ComponentViewInSectionPlacementManager& getPlacementManager() = 0;

    /** The scale controllers and the compliance colouring that the read-out configurations
        register their views with. */
    virtual LoudnessViewScaleController& getLoudnessViewScaleController() = 0;
    virtual TruePeakViewController& getTruePeakViewController() = 0;
    virtual NumericViewComplianceController& getNumericViewComplianceController() = 0;

    /** The host that `component` lies in: the first of it and its parents that implements this
        interface, or null. */
    static ControllerHost* findFor (juce::Component* component)
    {
        for (auto* c = component; c != nullptr; c = c->getParentComponent())
            if (auto* host = dynamic_cast<ControllerHost*> (c))
                return host;
        return nullptr;
    }
};
