#pragma once

#include "engine/base/IdentifierVariantConverter.h"
#include "engine/interface/Engine.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Binds a combo box to the engine's time line ("timelineGenerationType"): "HOST" (the host's
    play position; not offered in a dropped-file measurement), "SYSTEM" (the computer's clock) and
    "ELAPSED" (samples processed). Picking another entry while a measurement exists asks first,
    because the change resets the measurement; without measured data it switches at once. When
    the property changes elsewhere, the box follows.

    The dialog goes through the `ControllerHost` that the combo box lies in; without one the
    choice is taken back. Message thread. */
class TimeLineGeneratorController : private juce::ComboBox::Listener
{
public:
    static constexpr const char* dialogTitle = "Warning";
    static constexpr const char* dialogMessage = "This will reset the complete measurement.";

    explicit TimeLineGeneratorController (Audio::Engine& engine);
    ~TimeLineGeneratorController() override;

    /** Attaches the box (the controller listens to it) and fills it. */
    void setComboBox (juce::ComboBox& box);

    /** Refills the box and selects the current time line (nothing when it is not offered),
        without a change notification. */
    void updateComboBox();

    /** The offered time lines: kind and text, in item order (item id = index + 1). */
    const juce::NamedValueSet& getOptions() const noexcept { return options; }

private:
    void comboBoxChanged (juce::ComboBox* box) override;
    void select (const juce::Identifier& kind);

    Audio::Engine& engine;
    juce::NamedValueSet options;
    juce::ValueTree engineState;
    juce::CachedValue<juce::Identifier> timelineGenerationType;
    ValueTreePropertyListener propertyListener;
    juce::Component::SafePointer<juce::ComboBox> comboBox;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TimeLineGeneratorController)
    JUCE_DECLARE_NON_COPYABLE (TimeLineGeneratorController)
};
