// The LOUDNESS/TRUE PEAK page of the setup panel: the profile choice, the active profile's values,
// tolerances and optional values, the colour boundaries of the bar meters and "Reset To Default".
// Every control reads and writes the active profile (or a setting) directly; the page keeps no copy.

#include "panels/SetupPanelFactory.h"

#include "editor/styles/PanelLookAndFeel.h"
#include "editor/styles/PanelSliderLookAndFeel.h"
#include "engine/base/FailureReport.h"
#include "panels/BanneretSlider.h"
#include "panels/ColoredScaleDescriptionModifierComponent.h"
#include "panels/ColoredScaleDescriptionProfileValueSyncroniser.h"
#include "panels/PanelLayout.h"
#include "profiles/BuiltInProfiles.h"
#include "profiles/ProcessingValueStateValueSource.h"
#include "profiles/ProcessingValueValueSource.h"
#include "profiles/ProfileManagerChangeListener.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"

using tulmar::Layout::Section;
using Direction = tulmar::Layout::BasicArranger::Direction;
using Mode = Processing::ProcessingValueValueSource::Mode;
using ChangeType = Processing::ProfileManagerChangeListener::ChangeType;

namespace SetupPanelFactory
{

namespace
{
namespace Ids = ParameterIdentifiers;

/** The range of absolute loudness sliders, whatever the value's own scale says (the floats with
    the bit patterns 0xc26c0001 and 0xc0a00008). */
constexpr float absoluteLoudnessStart = -59.0000038f, absoluteLoudnessEnd = -5.0000038f;

/** A slider's enabled state that follows another value's toggle: "Dialog Loudness" is measured
    only while the dialogue ratio is in use. */
struct LinkedEnabling
{
    const RealtimeParameterIdentifier& followed;
    const RealtimeParameterIdentifier& following;
};

const std::vector<LinkedEnabling>& linkedEnablingTable()
{
    static const std::vector<LinkedEnabling> table { { Ids::dialogRatio(), Ids::dialogLoudness() } };
    return table;
}

bool sameIdentifier (const RealtimeParameterIdentifier& a, const RealtimeParameterIdentifier& b)
{
    return a.toString() == b.toString();
}

/** The profile value that the true-peak colours follow. */
const RealtimeParameterIdentifier& truePeakLimit()
{
    return Ids::maxTruePeak();
}

std::pair<float, float> sliderRange (const Processing::Value& value, bool ownScale)
{
    const auto unit = juce::String (value.scale.getText()).toUpperCase();
    const auto& points = value.scale.getPoints();
    if ((ownScale || unit == "LU" || unit == "%") && ! points.empty())
        return { points.front().value, std::max (points.back().value, points.front().value) };
    return { absoluteLoudnessStart, absoluteLoudnessEnd };
}

/** Reset To Default is offered while the active profile differs from its built-in original, or
    has none. */
void updateResetButtonState (juce::Button& button, Processing::ProfileManager& manager, ChangeType change)
{
    if (change == ChangeType::activeProfileEdited)
    {
        button.setEnabled (true);
        return;
    }
    const auto& active = manager.getActiveProfile();
    const auto builtIn = Processing::findBuiltInProfile (active.identifier);
    button.setEnabled (! builtIn.has_value() || *builtIn != active);
}

/** Owned by the Reset To Default button: keeps its enabled state, and rebuilds the panel when
    another profile became active (the page shows the active profile only). */
class ProfileChangeWatcher
{
public:
    ProfileChangeWatcher (juce::Button& button, OnePageSectionComponent& panel, PanelHost& host)
        : weakButton (&button), weakPanel (&panel), weakHost (&host),
          listener (host.getProfileManager(), [this] (ChangeType change) { changed (change); })
    {
        listener.setLastSeenProfile (host.getProfileManager().getActiveProfile());
    }

private:
    void changed (ChangeType change)
    {
        if (weakHost == nullptr)
            return;
        if (change == ChangeType::otherProfileActive && weakPanel != nullptr)
            createContentLater (*weakPanel, *weakHost);
        else if (auto* button = dynamic_cast<juce::Button*> (weakButton.get()))
            updateResetButtonState (*button, weakHost->getProfileManager(), change);
    }

    juce::WeakReference<juce::Component> weakButton;
    juce::Component::SafePointer<OnePageSectionComponent> weakPanel;
    juce::WeakReference<PanelHost> weakHost;
    Processing::ProfileManagerChangeListener listener;
};

/** A row of the colour boundaries of a bar-meter scale: a row-unit square (where the value rows
    have their toggle), then the boundaries' slider. */
void addColourRow (Section& page, const juce::String& title, juce::CachedValue<ColoredScaleDescription>& description)
{
    const int u = getDefaultRowHeight();
    auto* row = page.adoptSection (createSubSection (title, {}, juce::Justification::centred).release());
    auto* content = PanelLayout::findContent (*row);
    if (content == nullptr)
        return;
    auto* selection = content->addSection ("ColorSelection");
    selection->setArranger (PanelLayout::arranger (Direction::horizontal, 0));
    selection->setHeight (juce::roundToInt (2.5f * (float) u));
    selection->addSection ("spacer")->setSize (u);
    selection->addSection (new ColoredScaleDescriptionModifierComponent (description), true);
}

/** One row per profile value: title (short name, "*" for a value that is always judged), unit,
    toggle for optional values and a slider with the value thumb between its tolerance thumbs. */
void addValueRow (Section& page, PanelHost& host, Processing::Profile& profile, const Processing::Value& value)
{
    const int u = getDefaultRowHeight();
    const auto& id = value.identifier;
    const bool isTruePeak = sameIdentifier (id, truePeakLimit());
    const bool optional = value.type != Processing::Value::mandatory;

    const auto title = id.getShortName() + (optional ? "" : "*");
    const auto subtitle = "[" + juce::String (value.scale.getText()) + "]";
    auto* row = page.adoptSection (createSubSection (title, subtitle, juce::Justification::centredBottom).release());
    auto* content = PanelLayout::findContent (*row);
    if (content == nullptr)
        return;
    content->setArranger (PanelLayout::arranger (Direction::horizontal, 0));
    auto* toggleSection = content->addSection ("OptinionalStateButon");
    toggleSection->setSize (u);

    auto slider = std::make_unique<tulmar::BanneretSlider>();
    Styles::Panel::Components::Slider::applyTo (*slider);
    if (! isTruePeak)
        slider->setComponentID (id.toString().toString());
    slider->clampThumbsToNeighbours = false;
    slider->valueFilter = [] (float v) { return (float) juce::roundToInt (v * 10.0f) / 10.0f; };
    const auto range = sliderRange (value, isTruePeak);
    slider->setRange (range.first, range.second);
    auto* rawSlider = slider.get();

    if (optional)
    {
        auto toggle = std::make_unique<juce::ToggleButton>();
        toggle->getToggleStateValue().referTo (juce::Value (new Processing::ProcessingValueStateValueSource (id, profile)));
        juce::Component::SafePointer<tulmar::BanneretSlider> safeSlider (rawSlider);
        auto* rawToggle = toggle.get();
        toggle->onStateChange = [safeSlider, rawToggle, id, isTruePeak] {
            if (safeSlider == nullptr)
                return;
            const bool on = rawToggle->getToggleState();
            safeSlider->setEnabled (on);
            if (isTruePeak)
                return;
            for (const auto& link : linkedEnablingTable())
            {
                if (! sameIdentifier (link.followed, id))
                    continue;
                if (auto* parent = safeSlider->getParentComponent())
                    for (auto* sibling : parent->getChildren())
                        if (sibling->getComponentID() == link.following.toString().toString())
                        {
                            sibling->setEnabled (on);
                            break;
                        }
            }
        };
        toggleSection->setComponent (toggle.release(), true);
    }

    const bool banded = value.tolerance.getStart() != value.tolerance.getEnd();
    const auto source = [&] (Mode mode) { return Processing::ProcessingValueValueSource::createValue (id, profile, mode, {}, range); };
    if (banded)
        slider->addThumb().referTo (source (Mode::lowerBound));
    auto valueSource = source (Mode::value);
    if (isTruePeak)
    {
        auto& colours = host.getSettings().barMeterTruePeakColorDescription;
        const auto description = colours.getValueTree().getPropertyAsValue (colours.getPropertyID(), colours.getUndoManager());
        tulmar::ComponentOwnedObjectDeleteHelper<ColoredScaleDescriptionProfileValueSyncroniser>::attach (
            *slider, std::make_unique<ColoredScaleDescriptionProfileValueSyncroniser> (description, valueSource), true);
    }
    slider->addThumb().referTo (valueSource);
    if (banded)
        slider->addThumb().referTo (source (Mode::upperBound));

    bool enabled = true;
    for (const auto& link : linkedEnablingTable())
        if (sameIdentifier (link.following, id) && ! isTruePeak)
            enabled = profile.findValueEnabled (link.followed).value_or (true);
    if (optional)
        enabled = profile.findValueEnabled (id).value_or (false);
    slider->setEnabled (enabled);

    content->addSection (slider.release(), true)->setHeight (juce::roundToInt (2.5f * (float) u));
}

/** Gives the active profile the values, optional-value states and algorithm properties of its
    built-in original, in place; false when there is no original or nothing differs. */
bool resetToDefault (Processing::ProfileManager& manager)
{
    auto& active = manager.getActiveProfile();
    auto builtIn = Processing::findBuiltInProfile (active.identifier);
    if (! builtIn.has_value() || *builtIn == active)
        return false;
    juce::ValueTree stored (builtIn->identifier);
    builtIn->save (stored);
    active.restore (stored, juce::dontSendNotification);
    return true;
}
} // namespace

std::unique_ptr<Section> createMeasurementProfilesContent (OnePageSectionComponent& panel, PanelHost& host)
{
    const int u = getDefaultRowHeight();
    auto& manager = host.getProfileManager();
    auto& profile = manager.getActiveProfile();
    auto& settings = host.getSettings();
    auto page = createPageSection ("LOUDNESS");

    auto* standard = page->adoptSection (createSubSection ("STANDARD", {}, juce::Justification::centredTop).release());
    if (auto* content = PanelLayout::findContent (*standard))
    {
        auto box = ComboBoxProfileManagerSyncronizer::createProfileComboBox (host);
        Styles::Panel::Components::ComboBox::applyTo (*box);
        auto* holder = content->addSection ("Standard");
        holder->setHeight (u);
        holder->setComponent (box.release(), true);
    }

    addColourRow (*page, "L COLORS", settings.barMeterLoudnessColorDescription);

    const Processing::Value* truePeak = nullptr;
    for (const auto& value : profile.values)
    {
        if (sameIdentifier (value.identifier, truePeakLimit()))
            truePeak = &value;
        else
            addValueRow (*page, host, profile, value);
    }

    addColourRow (*page, "TP COLORS", settings.barMeterTruePeakColorDescription);
    if (truePeak != nullptr)
        addValueRow (*page, host, profile, *truePeak);

    auto* reset = page->adoptSection (createSubSection ({}, {}, juce::Justification::centredTop).release());
    if (auto* content = PanelLayout::findContent (*reset))
    {
        auto button = std::make_unique<juce::TextButton> ("Reset To Default");
        updateResetButtonState (*button, manager, ChangeType::otherProfileActive);
        tulmar::ComponentOwnedObjectDeleteHelper<ProfileChangeWatcher>::attach (*button, std::make_unique<ProfileChangeWatcher> (*button, panel, host));

        juce::Component::SafePointer<OnePageSectionComponent> safePanel (&panel);
        const juce::WeakReference<PanelHost> weakHost (&host);
        button->onClick = [safePanel, weakHost] {
            if (safePanel != nullptr && weakHost != nullptr && resetToDefault (weakHost->getProfileManager()))
                createContentLater (*safePanel, *weakHost);
        };
        auto* holder = content->addSection ("Reset To Default");
        holder->setHeight (u);
        holder->setComponent (button.release(), true);
    }
    return page;
}

} // namespace SetupPanelFactory
