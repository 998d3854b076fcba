/*
 * Keeps the profiles and resolves the active one by name on each request, so switching profiles
 * means changing the text in activeProfileId. Changes reach subscribers by way of the change
 * listener, whose callback leads to dispatch, which picks the event to raise. With regular polls
 * off, valueChanged asks for a single poll after a switch, but only once ownerInPlace is set.
 */
#include "profiles/ProfileManager.h"

#include "profiles/ProfileKeys.h"
#include "engine/base/FailureReport.h"


namespace Processing
{

namespace
{
Profile& emptyProfile()
{
    static Profile profile;
    return profile;
}

juce::Identifier nameFromText (const juce::var& text)
{
    // Void, non-text or empty input becomes a null identifier, because juce::Identifier must not
    // be built from an empty string.
    const auto s = text.isString() ? text.toString() : juce::String();
    return s.isEmpty() ? juce::Identifier() : juce::Identifier (s);
}
} // namespace

ProfileManager::ProfileManager (bool editsExpected)
{
    changeListener = std::make_unique<ProfileManagerChangeListener> (
        *this, [this] (ProfileManagerChangeListener::ChangeType change) { dispatch (change); },
        editsExpected ? ProfileManagerChangeListener::defaultIntervalMs : 0);
    // Registered only once changeListener exists, since valueChanged dereferences it.
    activeProfileId.addListener (this);
}

ProfileManager::~ProfileManager()
{
    // Done in the reverse order of the constructor: no valueChanged can arrive once the change
    // listener is gone, and that listener goes while the profiles and events it leads to still
    // exist.
    activeProfileId.removeListener (this);
    changeListener.reset();
}

void ProfileManager::setEditsExpected (bool expected)
{
    ownerInPlace = true;

    // An edit made just before the editor went is still reported, by one last poll.
    if (! expected && changeListener->getIntervalMs() != 0)
        changeListener->pollSoon();

    // Set last because the check above needs the old interval; a second call with false finds 0
    // and asks for no further poll.
    changeListener->setIntervalMs (expected ? ProfileManagerChangeListener::defaultIntervalMs : 0);
}

void ProfileManager::pollSoon()
{
    ownerInPlace = true;
    changeListener->pollSoon();
}

void ProfileManager::valueChanged (juce::Value&)
{
    // Without polls another active profile would not reach the subscribers (the engine's own:
    // its gates, the log's profile line, the report's checker) until an editor opened.
    if (ownerInPlace.load() && changeListener->getIntervalMs() == 0)
        changeListener->pollSoon();
}

int ProfileManager::getPollIntervalMs() const
{
    return changeListener->getIntervalMs();
}

void ProfileManager::dispatch (ProfileManagerChangeListener::ChangeType change)
{
    auto& event = change == ProfileManagerChangeListener::ChangeType::otherProfileActive ? otherProfileActiveEvent
                                                                                         : activeProfileEditedEvent;
    // One failing subscriber must not keep the change from the others.
    event.notifyCatching ([] (std::exception_ptr error) { Audio::reportFailure ("profile subscriber", error); });
}

void ProfileManager::addProfile (const Profile& profile, bool makeActive)
{
    // Appended before it is activated, so that the new name already resolves when getActiveProfile
    // looks for it.
    profiles.push_back (profile);
    if (makeActive)
        activeProfileId = profile.identifier.toString();
}

Profile* ProfileManager::findProfile (const juce::Identifier& name)
{
    for (auto& profile : profiles)
        if (profile.identifier == name)
            return &profile;
    return nullptr;
}

Profile& ProfileManager::getActiveProfile()
{
    // Compared as text, so that asking takes no lock of the identifier pool.
    const auto& active = activeProfileId.getValue();
    if (active.isString())
    {
        const auto name = active.toString();
        // The check for an empty name keeps a profile without an identifier from being taken for
        // the active one.
        for (auto& profile : profiles)
            if (name.isNotEmpty() && profile.identifier.toString() == name)
                return profile;
    }
    return emptyProfile();
}

const Profile& ProfileManager::getActiveProfile() const
{
    return const_cast<ProfileManager*> (this)->getActiveProfile();
}

int ProfileManager::save (juce::ValueTree tree)
{
    tree.setProperty (Keys::activeProfileId, activeProfileId.getValue(), nullptr);
    // A profile without a valid identifier is left out, as its name has to serve as the child's
    // type.
    for (auto& profile : profiles)
        if (profile.identifier.isValid())
            profile.save (tree.getOrCreateChildWithName (profile.identifier, nullptr));
    return saved;
}

int ProfileManager::restore (const juce::ValueTree& tree, juce::NotificationType notification)
{
    for (const auto& child : tree)
    {
        // The search includes profiles appended earlier in this loop, so a second child of the
        // same type overwrites the first instead of adding a duplicate.
        if (auto* held = findProfile (child.getType()))
            held->restore (child, notification);
        else
            profiles.emplace_back (child);
    }

    if (profiles.empty())
        return nothingFound;

    const auto stored = nameFromText (tree.getProperty (Keys::activeProfileId));
    // Checked after the loop, so the stored name may refer to a profile that has only just been
    // appended.
    activeProfileId = (findProfile (stored) != nullptr ? stored : profiles.front().identifier).toString();

    // Makes the restored state the baseline for later polls, so it is not reported as a change. It
    // has to follow the assignment to activeProfileId, through which getActiveProfile finds the
    // profile.
    changeListener->setLastSeenProfile (getActiveProfile());
    return restored;
}

} // namespace Processing
