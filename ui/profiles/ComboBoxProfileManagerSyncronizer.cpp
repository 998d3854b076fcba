/*
 * Fills combo boxes from the profile manager and turns a chosen item into a profile switch.
 * rebuildItems carries data from the manager into itemIdentifiers and the boxes, and choose goes
 * back from a box's selected id through that list to activeProfileId. List and boxes must
 * therefore be filled together, in the same order. A change reported by the manager leads to
 * rebuildItems, so choose does not refresh after a switch, only when the user cancels or the
 * dialog is not shown.
 */
#include "ui/profiles/ComboBoxProfileManagerSyncronizer.h"

#include "engine/base/FailureReport.h"
#include "profiles/BuiltInProfiles.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"
#include "ui/toolkit/Dialog.h"

#include <algorithm>

namespace
{
/** Whether the chosen profile's algorithm settings differ from the active one's, set by set of
    the active profile. @throws const char* `Processing::Profile::valueNotFoundText` when the
    chosen profile lacks a set. */
bool algorithmSettingsDiffer (const Processing::Profile& active, const Processing::Profile& chosen)
{
    // Only the active profile's sets are walked, so a set that only the chosen one has makes no
    // difference. The first differing set ends the search, and a set missing further on then goes
    // unnoticed.
    for (const auto& set : active.algorithmProperties)
    {
        const auto* other = chosen.findAlgorithmProperties (set.identifier);
        if (other == nullptr)
            throw Processing::Profile::valueNotFoundText;
        if (set.properties != other->properties)
            return true;
    }
    return false;
}

const Processing::Profile* findProfile (const Processing::ProfileManager& manager, const juce::String& identifier)
{
    // The result points at the manager's own entry and holds only while that list is unchanged;
    // choose copies the profile at once.
    for (const auto& p : manager.getProfiles())
        if (p.identifier.toString() == identifier)
            return &p;
    return nullptr;
}
} // namespace

ComboBoxProfileManagerSyncronizer::ComboBoxProfileManagerSyncronizer (Host& h, juce::ComboBox* box)
    : host (h)
{
    changeListener = std::make_unique<Processing::ProfileManagerChangeListener> (
        host.getProfileManager(), [this] (Processing::ProfileManagerChangeListener::ChangeType) { rebuildItems(); });

    if (box != nullptr)
    {
        box->addListener (this);
        boxes.add (box);
        rebuildItems();
    }
}

ComboBoxProfileManagerSyncronizer::~ComboBoxProfileManagerSyncronizer()
{
    // A box that is gone, or whose ComboBox part is already destroyed, gives null here and is
    // skipped.
    for (auto& weak : boxes)
        if (auto* box = dynamic_cast<juce::ComboBox*> (weak.get()))
            box->removeListener (this);
    // The listener's callback uses this object, so it goes before the members that rebuildItems
    // needs.
    changeListener.reset();
    // From here on, the cancel action of a dialog still open finds its reference null and does
    // nothing.
    masterReference.clear();
}

std::unique_ptr<juce::ComboBox> ComboBoxProfileManagerSyncronizer::createProfileComboBox (Host& host)
{
    auto box = std::make_unique<juce::ComboBox>();
    box->setRepaintsOnMouseActivity (true);
    tulmar::ComponentOwnedObjectDeleteHelper<ComboBoxProfileManagerSyncronizer>::attach (
        *box, std::make_unique<ComboBoxProfileManagerSyncronizer> (host, box.get()));
    return box;
}

void ComboBoxProfileManagerSyncronizer::sortForDisplay (juce::StringArray& identifiers)
{
    static const char* const preferred[] = { "ITU", "EBU" };
    auto groupOf = [] (const juce::String& id) {
        int group = 0;
        for (const auto* prefix : preferred)
        {
            // The index of the matching prefix is the group: 0 for "ITU", 1 for "EBU", 2 for the
            // rest. The match is case-sensitive, so "itu" sorts into the last group.
            if (id.startsWith (prefix))
                return group;
            ++group;
        }
        return group;
    };
    std::sort (identifiers.begin(), identifiers.end(), [&] (const juce::String& a, const juce::String& b) {
        const auto ga = groupOf (a), gb = groupOf (b);
        return ga != gb ? ga < gb : a.compare (b) < 0;
    });
}

void ComboBoxProfileManagerSyncronizer::rebuildItems()
{
    auto& manager = host.getProfileManager();
    itemIdentifiers.clear();
    const auto active = manager.getActiveProfile().identifier.toString();

    juce::StringArray identifiers;
    for (const auto& p : manager.getProfiles())
        identifiers.add (p.identifier.toString());
    sortForDisplay (identifiers);

    // JUCE keeps item id 0 for "nothing selected", so ids start at 1 and 0 remains if the active
    // profile is not in the list.
    int selectedId = 0;
    juce::StringArray texts;
    for (const auto& id : identifiers)
    {
        if (id == active)
            selectedId = itemIdentifiers.size() + 1;
        itemIdentifiers.add (id);

        const auto builtIn = Processing::findBuiltInProfile (juce::Identifier (id));
        const auto* held = findProfile (manager, id);
        const bool edited = builtIn.has_value() && held != nullptr && *held != *builtIn;
        // The star goes into the shown text only; itemIdentifiers keeps the plain identifier, with
        // which choose looks the profile up.
        texts.add (edited ? "*" + id : id);
    }

    for (auto& weak : boxes)
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (weak.get()))
        {
            // Refilling must not notify, or it would come back through comboBoxChanged as if the
            // user had chosen an item.
            box->clear (juce::dontSendNotification);
            for (int i = 0; i < texts.size(); ++i)
                box->addItem (texts[i], i + 1);
            box->setSelectedId (selectedId, juce::dontSendNotification);
        }
    }
}

void ComboBoxProfileManagerSyncronizer::comboBoxChanged (juce::ComboBox* box)
{
    if (box == nullptr)
        return;
    // A JUCE callback: nothing may leave it. A failed comparison switches nothing.
    if (! Audio::guarded ("choosing a profile", [&] { choose (*box); }))
        rebuildItems();
}

void ComboBoxProfileManagerSyncronizer::choose (juce::ComboBox& box)
{
    const int k = box.getSelectedId() - 1;
    // With nothing selected the id is 0 and k is -1, which ends here.
    if (k < 0 || k >= itemIdentifiers.size())
        return;

    auto& manager = host.getProfileManager();
    // Copied, because the switch can trigger rebuildItems, which clears the list. The action below
    // holds its own copy, as the dialog may run it after this method has returned.
    const auto chosenId = itemIdentifiers[k];
    const Processing::Profile active = manager.getActiveProfile();
    const auto* found = findProfile (manager, chosenId);
    const Processing::Profile chosen = found != nullptr ? *found : Processing::Profile();

    const auto ok = [&manager, chosenId] { manager.activeProfileId = juce::Identifier (chosenId).toString(); };
    const juce::WeakReference<juce::Component> weakBox (&box);
    const juce::WeakReference<ComboBoxProfileManagerSyncronizer> self (this);
    // The box already shows the chosen item, so cancelling refills it to show the active profile
    // again. Both references are weak since the box and this object may be gone when the dialog is
    // answered.
    const auto cancel = [weakBox, self] {
        if (weakBox != nullptr && self != nullptr)
            self->rebuildItems();
    };

    // The settings are compared only while the measurement is paused, so in other states the
    // switch goes ahead unasked and the comparison cannot throw.
    const bool ask = host.getMeasurementState() == Audio::RealtimeParameters::paused
                  && algorithmSettingsDiffer (active, chosen);
    if (! ask)
    {
        ok();
        return;
    }

    Dialog::Config config { "Warning", warningMessage, { { "OK", ok, false }, { "Cancel", cancel, true } } };
    // If the dialog is not shown nobody can agree to the reset, so this counts as a cancel.
    if (! host.getOverlayManager().showDialog (Dialog::createUIDialog (config), true, {}))
        cancel();
}
