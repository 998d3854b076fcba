/*
 * Keeps the input layout, the measured layout, their labels and the routing between them in step,
 * and converts them to and from a settings tree. Edits of the measured layout or the routing go
 * through withRepreparation, which changes the state while the processor is released and the
 * processing lock is held. Restoring and switching off stale routes take the lock alone. Listeners
 * are told after the lock is given up, directly or through the message queue. The routing is
 * rebuilt from both layouts, so these must be assigned first.
 */
#include "engine/interface/IOManager.h"

#include "engine/base/FailureReport.h"

#include <algorithm>
#include <optional>

namespace Audio
{

namespace
{
// Property names in stored sessions: after a rename, restore would find nothing under the new name
// and fall back to empty layouts, labels or routing.
const juce::Identifier extLayoutKey { "Ext_Layout" };
const juce::Identifier extLabelKey { "Ext_ChannelLabel" };
const juce::Identifier intLayoutKey { "Int_Layout" };
const juce::Identifier intLabelKey { "Int_ChannelLabel" };
const juce::Identifier ioMapKey { "IOMap" };

/** Channel types a stored layout may name: the typed speakers and a bounded discrete range, so that
    a damaged session cannot make the layout's bit set huge. */
constexpr int maxStoredChannelType = juce::AudioChannelSet::discreteChannel0 + 1024;

// Stores the channel types as numbers in the set's own order; stereo becomes [1, 2].
juce::var layoutToVar (const juce::AudioChannelSet& layout)
{
    juce::Array<juce::var> types;
    for (auto type : layout.getChannelTypes())
        types.add ((int) type);
    return types;
}

// A missing property or one that is not an array gives an empty layout, which updateFromProcessor
// later takes as "none chosen". The layout is a set, so a repeated type counts once.
juce::AudioChannelSet layoutFromVar (const juce::var& value)
{
    juce::AudioChannelSet layout;
    if (const auto* types = value.getArray())
        for (const auto& t : *types)
        {
            const int type = (int) t;
            if (type >= 0 && type <= maxStoredChannelType)
                layout.addChannel ((juce::AudioChannelSet::ChannelType) type);
        }
    return layout;
}

// The number of labels is taken as stored and not matched to the layout, so readers must not
// assume one label per channel.
juce::StringArray labelsFromVar (const juce::var& value)
{
    juce::StringArray labels;
    if (const auto* items = value.getArray())
        for (const auto& item : *items)
            labels.add (item.toString());
    return labels;
}
} // namespace

IOManager::IOManager (juce::AudioProcessor& p) : processor (p) {}

IOManager::~IOManager()
{
    // A queued notification would otherwise be left pending on an object that is going away.
    cancelPendingUpdate();
}

template <typename Change>
void IOManager::withRepreparation (Change&& change)
{
    processor.suspendProcessing (true);
    // The rate is 0 until the first preparation; the change is then made without a release, and
    // the host's later prepare picks it up.
    const bool prepared = processor.getSampleRate() > 0.0;
    if (prepared)
        processor.releaseResources();
    {
        // Releasing stops the worker; the processing lock also keeps out a worker that was never
        // stopped, so no block sees a half-made change.
        std::optional<juce::ScopedLock> hold;
        if (processingLock != nullptr)
            hold.emplace (*processingLock);
        change();
    }
    // The lock has been given up by now, so preparation does not run under it.
    if (prepared)
        processor.prepareToPlay (processor.getSampleRate(), processor.getBlockSize());
    processor.suspendProcessing (false);
}

void IOManager::updateFromProcessor()
{
    if (processor.getBusCount (true) == 0)
        return;

    const auto bus = processor.getChannelLayoutOfBus (true, 0);
    // Labels are rebuilt only for a different bus layout, so restored labels survive an update
    // with the same bus.
    if (bus != externalLayout)
    {
        externalLabels.clear();
        for (auto type : bus.getChannelTypes())
            externalLabels.add (juce::AudioChannelSet::getChannelTypeName (type));
    }
    // Must come before the choice below, since resetIOMap reads the new external layout.
    externalLayout = bus;

    // A layout already chosen or restored is kept when the bus changes.
    if (internalLayout.size() == 0)
    {
        auto supported = getSupportedLayouts();
        juce::AudioChannelSet choice;
        if (std::find (supported.begin(), supported.end(), externalLayout) != supported.end())
        {
            choice = externalLayout;
        }
        else if (! supported.empty())
        {
            // The stable sort keeps the listed order among equal sizes, and puts the smallest
            // layout in front as the fallback. A mono bus finds no layout of its size and gets
            // stereo, with 0 to 0 enabled and 1 to 1 disabled.
            std::stable_sort (supported.begin(), supported.end(),
                              [] (const auto& a, const auto& b) { return a.size() < b.size(); });
            auto match = std::find_if (supported.begin(), supported.end(),
                                       [this] (const auto& s) { return s.size() == externalLayout.size(); });
            choice = match != supported.end() ? *match : supported.front();
        }

        withRepreparation ([&] {
            internalLayout = choice;
            resetIOMap();
        });
    }

    if (externalLayout.size() <= internalLayout.size())
    {
        std::optional<juce::ScopedLock> hold;
        if (processingLock != nullptr)
            hold.emplace (*processingLock);
        const auto numInternal = (std::uint64_t) internalLayout.size();
        // The upper bits of a key are the input. With six measured channels and a bus of at most
        // six, an entry from input 6 or above is switched off but stays in the map.
        for (auto& [key, enabled] : ioMap)
            if ((key >> 16) >= numInternal)
                enabled = false;
    }

    notifyListeners();
}

void IOManager::setLayout (const juce::AudioChannelSet& layout, juce::NotificationType notification)
{
    // An unchanged layout is not skipped: setting it again also discards custom routing and
    // labels.
    withRepreparation ([&] {
        internalLayout = layout;
        resetIOMap();
    });
    notify (notification, true);
}

void IOManager::setChannelLabel (int index, const juce::String& label)
{
    // An index out of range reads as an empty label, so empty text there changes nothing. With six
    // labels, other text for index 10 is appended at index 6.
    const auto current = index >= 0 && index < internalLabels.size() ? internalLabels[index] : juce::String();
    if (label == current)
        return;
    if (index >= 0)
    {
        if (index < internalLabels.size())
            internalLabels.set (index, label);
        else
            internalLabels.add (label);
    }
    notifyListeners();
}

void IOManager::setMapEntry (std::uint64_t input, std::uint64_t output, bool enabled,
                             juce::NotificationType notification)
{
    // Creates the entry if needed and leaves the output's other entries alone. Enabling 3 to 0
    // while 0 to 0 is on has no effect on getInputFor, which still returns 0.
    withRepreparation ([&] { ioMap[makeKey (input, output)] = enabled; });
    notify (notification, false);
}

// Takes no lock itself; setLayout and updateFromProcessor call it inside withRepreparation.
void IOManager::resetIOMap()
{
    internalLabels.clear();
    for (auto type : internalLayout.getChannelTypes())
        internalLabels.add (juce::AudioChannelSet::getAbbreviatedChannelTypeName (type));

    ioMap.clear();
    const int numInternal = internalLayout.size();
    const int numExternal = externalLayout.size();
    // Covers the larger layout: six measured channels on a stereo bus give six entries, with 0 and
    // 1 enabled and 2 to 5 disabled.
    for (int i = 0; i < std::max (numInternal, numExternal); ++i)
        ioMap[makeKey ((std::uint64_t) i, (std::uint64_t) i)] = i < numInternal && i < numExternal;
}

int IOManager::getInputFor (int output) const noexcept
{
    // Map order sorts by input first. Key 131073 is 2 << 16 | 1, so it feeds output 1 from input
    // 2.
    for (const auto& [key, enabled] : ioMap)
        if (enabled && (int) (key & 0xffff) == output)
            return (int) (key >> 16);
    return -1;
}

std::vector<juce::AudioChannelSet> IOManager::getSupportedLayouts()
{
    std::vector<juce::AudioChannelSet> all;
    for (int c = 1; c <= 63; ++c)
        for (const auto& set : juce::AudioChannelSet::channelSetsWithNumberOfChannels (c))
            all.push_back (juce::AudioChannelSet::channelSetWithChannels (set.getChannelTypes()));
    all.push_back (juce::AudioChannelSet::create7point0point2());
    all.push_back (juce::AudioChannelSet::create7point1point2());

    // A bus with one of these layouts is given another of the same size by updateFromProcessor, if
    // one is listed.
    const juce::AudioChannelSet excluded[] = {
        juce::AudioChannelSet::mono(),          juce::AudioChannelSet::quadraphonic(),
        juce::AudioChannelSet::pentagonal(),    juce::AudioChannelSet::hexagonal(),
        juce::AudioChannelSet::octagonal(),     juce::AudioChannelSet::create7point0SDDS(),
        juce::AudioChannelSet::create7point1SDDS(),
    };

    std::vector<juce::AudioChannelSet> result;
    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& set = all[i];
        // The ambisonic order is -1 for other layouts, so this drops order 0 and up.
        if (set.getAmbisonicOrder() >= 0 || set.isDiscreteLayout())
            continue;
        if (std::find (std::begin (excluded), std::end (excluded), set) != std::end (excluded))
            continue;
        // A layout listed twice keeps its last place, so 7.0.2 and 7.1.2 stay at the end.
        if (std::find (all.begin() + (std::ptrdiff_t) i + 1, all.end(), set) != all.end())
            continue;
        result.push_back (set);
    }
    return result;
}

void IOManager::addListener (Listener* listener)
{
    // A second registration is ignored, so a listener is called once per notification. The list
    // does not own it; it must be removed before it is destroyed.
    if (listener != nullptr && ! listeners.contains (listener))
        listeners.add (listener);
}

void IOManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

int IOManager::save (juce::ValueTree tree)
{
    tree.setProperty (extLayoutKey, layoutToVar (externalLayout), nullptr);
    tree.setProperty (extLabelKey, juce::var (externalLabels), nullptr);
    tree.setProperty (intLayoutKey, layoutToVar (internalLayout), nullptr);
    tree.setProperty (intLabelKey, juce::var (internalLabels), nullptr);

    // Keys and switches alternate in one flat array: 1 to 1 enabled is stored as 65537, true.
    juce::Array<juce::var> map;
    for (const auto& [key, enabled] : ioMap)
    {
        map.add ((juce::int64) key);
        map.add (enabled);
    }
    tree.setProperty (ioMapKey, map, nullptr);
    return saved;
}

int IOManager::restore (const juce::ValueTree& tree, juce::NotificationType notification)
{
    // Parsed before the lock is taken, to hold up the worker only for the assignments. A last key
    // without a switch counts as disabled: [0, true, 65537] enables only 0 to 0.
    IOMap map;
    if (const auto* items = tree.getProperty (ioMapKey).getArray())
        for (int i = 0; i < items->size(); i += 2)
            map[(std::uint64_t) (juce::int64) (*items)[i]] = i + 1 < items->size() && (bool) (*items)[i + 1];

    {
        std::optional<juce::ScopedLock> hold;
        if (processingLock != nullptr)
            hold.emplace (*processingLock);
        externalLayout = layoutFromVar (tree.getProperty (extLayoutKey));
        internalLayout = layoutFromVar (tree.getProperty (intLayoutKey));
        externalLabels = labelsFromVar (tree.getProperty (extLabelKey));
        internalLabels = labelsFromVar (tree.getProperty (intLabelKey));
        ioMap = std::move (map);
    }
    notify (notification, false);
    return restored;
}

// Only setLayout passes true for noneMeansNone; for setMapEntry and restore, dontSendNotification
// still notifies at once.
void IOManager::notify (juce::NotificationType notification, bool noneMeansNone)
{
    if (notification == juce::sendNotificationAsync)
        triggerAsyncUpdate();
    else if (! (noneMeansNone && notification == juce::dontSendNotification))
        notifyListeners();
}

// Several triggers before the message loop runs end in one call, so listeners cannot count
// changes.
void IOManager::handleAsyncUpdate()
{
    Audio::guarded ("IOManager notification", [this] { notifyListeners(); });
}

// JUCE's listener list keeps the address of its on-stack iterator while it calls, so that a
// listener removed meanwhile is skipped, and takes it back before returning; GCC 12 reads that as
// a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
// Says nothing about what changed; listeners read the current state through the getters.
void IOManager::notifyListeners()
{
    listeners.call ([] (Listener& l) { l.connectionChanged(); });
}
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic pop
#endif

} // namespace Audio
