#pragma once

#include "engine/base/Restorable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Audio
{

/** The channel configuration of the measurement: the external layout (the processor's main input
    bus), the internal layout (the measured channels), a label per channel and the routing map that
    says which external channel feeds which internal channel.

    Every change of the internal layout or the routing re-prepares the processor (release, then
    prepare with its current rate and block size) with processing suspended, and then tells the
    listeners. Call it on the message thread or on the thread on which the host changes the buses.

    Routing keys are `input << 16 | output`; for each output the first enabled entry in ascending key
    order (the lowest input) feeds it. The worker reads the map while it holds its processing lock;
    give that lock to `setProcessingLock` so that changes of the map never overlap a block. */
class IOManager : public Restorable,
                  private juce::AsyncUpdater
{
public:
    /** Told about every change of the layouts, the labels or the routing. */
    class Listener
    {
    public:
        virtual void connectionChanged() = 0;
        virtual ~Listener() = default;
    };

    using IOMap = std::map<std::uint64_t, bool>;

    explicit IOManager (juce::AudioProcessor& processor);
    ~IOManager() override;

    int save (juce::ValueTree tree) override;

    /** Takes layouts, labels and routing from `tree` as they stand (no re-preparation). Channel types
        that are negative or beyond the discrete range are ignored. */
    int restore (const juce::ValueTree& tree, juce::NotificationType notification) override;

    /** Synchronises the external layout with the processor's first input bus, picks an internal
        layout when there is none, and notifies at once. */
    void updateFromProcessor();

    /** Sets the internal layout and resets the routing to the diagonal. `sendNotificationAsync`
        notifies later on the message thread, `dontSendNotification` not at all, anything else at once. */
    void setLayout (const juce::AudioChannelSet& layout, juce::NotificationType notification);

    /** Sets one internal label (an index beyond the labels appends); notifies at once when it changed. */
    void setChannelLabel (int index, const juce::String& label);

    /** Switches one routing entry. `sendNotificationAsync` notifies later, any other kind at once. */
    void setMapEntry (std::uint64_t input, std::uint64_t output, bool enabled, juce::NotificationType notification);

    /** Diagonal routing for the current layouts and abbreviated internal labels. */
    void resetIOMap();

    /** The layouts a user may choose, without duplicates, ending with 7.0.2 and 7.1.2. */
    static std::vector<juce::AudioChannelSet> getSupportedLayouts();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The lock under which the worker reads the routing; held while the map or layout changes. */
    void setProcessingLock (const juce::CriticalSection* lock) noexcept { processingLock = lock; }

    const juce::AudioChannelSet& getInternalLayout() const noexcept { return internalLayout; }
    const juce::StringArray& getInternalLabels() const noexcept { return internalLabels; }
    const juce::AudioChannelSet& getExternalLayout() const noexcept { return externalLayout; }
    const juce::StringArray& getExternalLabels() const noexcept { return externalLabels; }
    const IOMap& getIOMap() const noexcept { return ioMap; }

    /** The external channel feeding internal channel `output`, or -1 when none is enabled. Call it
        with the processing lock held (the worker does). */
    int getInputFor (int output) const noexcept;

    static std::uint64_t makeKey (std::uint64_t input, std::uint64_t output) noexcept { return input << 16 | output; }

private:
    void handleAsyncUpdate() override;
    void notifyListeners();
    void notify (juce::NotificationType notification, bool noneMeansNone);

    template <typename Change>
    void withRepreparation (Change&& change);

    juce::AudioProcessor& processor;
    juce::AudioChannelSet internalLayout;
    juce::StringArray internalLabels;
    juce::AudioChannelSet externalLayout;
    juce::StringArray externalLabels;
    IOMap ioMap;
    juce::ListenerList<Listener> listeners;
    const juce::CriticalSection* processingLock = nullptr;

    JUCE_DECLARE_NON_COPYABLE (IOManager)
};

} // namespace Audio
