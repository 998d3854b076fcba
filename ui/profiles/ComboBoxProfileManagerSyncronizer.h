#pragma once

#include "engine/base/RealtimeParameters.h"
#include "profiles/ProfileManager.h"
#include "profiles/ProfileManagerChangeListener.h"
#include "ui/toolkit/OverlayManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Keeps a profile combo box and the processor's profile manager in step both ways: fills the box
    with the known profiles ("ITU..." first, then "EBU...", then the rest; an edited built-in
    profile marked with a leading "*") and selects the active one, rebuilds whenever the manager
    reports a change, and turns the user's selection into a profile switch, asking first ("Warning",
    OK / Cancel) when the switch would discard a paused measurement made with other algorithm
    settings. Owned by its box, deleted with it. Message thread.

    @code
        auto box = ComboBoxProfileManagerSyncronizer::createProfileComboBox (editor);
        addAndMakeVisible (*box);
    @endcode */
class ComboBoxProfileManagerSyncronizer : public juce::ComboBox::Listener
{
public:
    /** What the synchroniser needs of the editor. */
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual Processing::ProfileManager& getProfileManager() = 0;
        virtual Audio::RealtimeParameters::MeasurementState getMeasurementState() = 0;
        virtual OverlayManager& getOverlayManager() = 0;
    };

    /** Serves `box` (may be null) for the editor `host`, which outlives it. */
    ComboBoxProfileManagerSyncronizer (Host& host, juce::ComboBox* box);
    ~ComboBoxProfileManagerSyncronizer() override;

    /** An unnamed combo box that repaints when the mouse enters or leaves it, owning a
        synchroniser for `host`. */
    static std::unique_ptr<juce::ComboBox> createProfileComboBox (Host& host);

    /** Refills every served box from the manager, without notification. */
    void rebuildItems();

    /** The user chose an item. A failure (a chosen profile that lacks an algorithm-property set
        of the active one) is reported and the box shows the active profile again. */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Item identifier k + 1 stands for the k-th profile identifier here. */
    const juce::StringArray& getItemIdentifiers() const noexcept { return itemIdentifiers; }

    /** The dialog's text. */
    static constexpr const char* warningMessage = "Changing the profile will reset the complete measurement.";

    /** The display order of profile identifiers. */
    static void sortForDisplay (juce::StringArray& identifiers);

private:
    void choose (juce::ComboBox& box);

    Host& host;
    juce::StringArray itemIdentifiers;
    juce::Array<juce::WeakReference<juce::Component>> boxes;
    std::unique_ptr<Processing::ProfileManagerChangeListener> changeListener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ComboBoxProfileManagerSyncronizer)
    JUCE_DECLARE_NON_COPYABLE (ComboBoxProfileManagerSyncronizer)
};
