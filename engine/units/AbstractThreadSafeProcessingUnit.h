#pragma once

#include "engine/units/AudioStreamDescription.h"
#include "engine/units/ProcessingBlock.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <sys/time.h>

namespace tulmar
{

/** The base of every measuring unit: holds one meter of type `T` behind an atomic pointer so
    that the engine can install a new meter or reset the current one while the worker feeds
    blocks, without the worker ever waiting.

    Threads. `process` runs on the worker thread only. The control operations (`init`,
    `reset` and the units' `save` and `restore`) run on the worker between blocks or on another
    thread while the worker runs; one control operation at a time. A control operation takes
    the meter for itself: blocks that reach `process` meanwhile pass unmeasured, and the control
    operation waits (on its own thread, never on the worker) until a block already inside the
    meter has left it. So the worker never waits, no meter is touched by two threads at once,
    and every retired meter is disposed of exactly once. Other threads read `getDescription`,
    `getProperties` and `getLastResetTimeInMs` at any time. */
template <typename T>
class AbstractThreadSafeProcessingUnit
{
public:
    /** Creates and deletes the unit's meters. */
    class InstanceDisposal
    {
    public:
        virtual ~InstanceDisposal() = default;

        /** `createInstance` with empty properties. */
        virtual T* createInstance (const AudioStreamDescription& description)
        {
            return createInstance (description, juce::NamedValueSet());
        }

        /** A new meter, or null when none can be made. */
        virtual T* createInstance (const AudioStreamDescription& description, const juce::NamedValueSet& properties) = 0;

        /** Deletes `instance` (null is allowed). */
        virtual bool disposeInstance (T* instance) = 0;
    };

    /** Carries the meter while `reset` holds it outside the unit; puts it back when destroyed. */
    struct InstanceHolder
    {
        explicit InstanceHolder (AbstractThreadSafeProcessingUnit* owner) : unit (owner) {}
        InstanceHolder (const InstanceHolder&) = delete;
        InstanceHolder& operator= (const InstanceHolder&) = delete;

        ~InstanceHolder()
        {
            if (instance != nullptr)
                unit->instance.exchange (instance);
        }

        AbstractThreadSafeProcessingUnit* unit;
        T* instance = nullptr;
    };

    AbstractThreadSafeProcessingUnit()
        : lastResetTimeInMs (currentTimeInMs()),
          disposal (std::make_unique<InternalDisposal>())
    {
        publishSettings();
    }

    virtual ~AbstractThreadSafeProcessingUnit()
    {
        disposal->disposeInstance (instance.exchange (nullptr));
        disposal->disposeInstance (retiredInstance.exchange (nullptr));
    }

    AbstractThreadSafeProcessingUnit (const AbstractThreadSafeProcessingUnit&) = delete;
    AbstractThreadSafeProcessingUnit& operator= (const AbstractThreadSafeProcessingUnit&) = delete;

    /** Builds, installs and prepares a new meter for `newDescription` and `newProperties`.
        When no meter can be created the current one stays; when the new one fails to prepare
        the unit is left without a meter. A control operation. */
    void init (const AudioStreamDescription& newDescription, const juce::NamedValueSet& newProperties)
    {
        const ScopedExclusiveAccess access (*this);

        description = newDescription;
        properties = newProperties;
        publishSettings();

        disposal = createInstanceDisposal();

        if (auto* retired = retiredInstance.exchange (nullptr))
            disposal->disposeInstance (retired);

        auto* created = disposal->createInstance (description, properties);

        if (created == nullptr)
            return;

        retiredInstance.exchange (instance.exchange (created));

        if (onInit (description, properties))
            return;

        onInitFailed();
        disposal->disposeInstance (instance.exchange (nullptr));
    }

    /** Clears the measurement through `onReset` and stamps the reset time. A control
        operation. */
    void reset()
    {
        const ScopedExclusiveAccess access (*this);
        lastResetTimeInMs.exchange (currentTimeInMs());
        InstanceHolder holder (this);
        onReset (holder);
    }

    /** Measures one block. Worker thread (or, for re-fed audio, the thread of a control
        operation of this unit). A block passes unmeasured without a meter or while a control
        operation holds the unit. */
    void process (const ProcessingBlock& block)
    {
        runAsOwner ([this, &block] { processWithMeter (block); });
    }

    /** The current meter; null when none is ready. */
    T* getInstance() const noexcept { return instance.load(); }

    /** The meter that the latest `init` replaced. */
    T* getRetiredInstance() const noexcept { return retiredInstance.load(); }

    /** The description of the latest `init`; any thread. */
    AudioStreamDescription getDescription() const { return publishedSettings.load()->description; }

    /** The channel count of the latest `init`'s description; any thread, without copying. */
    int getNumChannels() const noexcept { return publishedSettings.load()->description.getNumChannels(); }

    /** The algorithm properties of the latest `init`; any thread. */
    juce::NamedValueSet getProperties() const { return publishedSettings.load()->properties; }

    /** Wall-clock milliseconds of construction or of the latest `reset`; history readers
        start over when it changes. */
    std::int64_t getLastResetTimeInMs() const noexcept { return lastResetTimeInMs.load(); }

protected:
    /** Prepares the freshly installed meter; false when that is impossible. */
    virtual bool onInit (const AudioStreamDescription& description, const juce::NamedValueSet& properties) = 0;

    /** Measures one block with the current meter; returns the block's `numSamples`. */
    virtual int onProcess (const ProcessingBlock& block) = 0;

    /** Every unit answers 0; nothing calls it. */
    virtual int getNumPendingResults() const = 0;

    /** Clears the unit's measurement; the unit moves the meter into `holder` first. */
    virtual void onReset (InstanceHolder& holder) { juce::ignoreUnused (holder); }

    /** Called by `init` when `onInit` failed. */
    virtual void onInitFailed() = 0;

    /** A new disposal for this unit's meter type. */
    virtual std::unique_ptr<InstanceDisposal> createInstanceDisposal() = 0;

    /** Runs `work` as the owner of the unit's state (the meter, the unit's own buffers and
        times): at once on the thread of a running control operation of this unit; on any other
        thread (the worker) only while no control operation holds the unit, which then waits for
        `work` to finish. Returns whether `work` ran. The worker never waits here. */
    template <typename Work>
    bool runAsOwner (Work&& work)
    {
        const auto self = std::this_thread::get_id();

        // Already the owner: inside a control operation, or nested inside `runAsOwner`.
        if ((exclusiveDepth.load() != 0 && exclusiveOwner.load() == self) || workerInside.load() == self)
        {
            work();
            return true;
        }

        workerInside.store (self);

        if (exclusiveDepth.load() != 0)
        {
            workerInside.store (std::thread::id());
            return false;
        }

        work();
        workerInside.store (std::thread::id());
        return true;
    }

    /** Installs `replacement` as the current meter and disposes of the previous one at once.
        Only inside a control operation (no block can be using the previous meter). */
    void replaceInstance (T* replacement)
    {
        disposal->disposeInstance (instance.exchange (replacement));
    }

    /** Moves the current meter into `holder` (the meter is then out of the unit). */
    void takeInstanceInto (InstanceHolder& holder) noexcept { holder.instance = instance.exchange (holder.instance); }

    /** Holds the unit for a control operation (`init`, `reset`, a derived unit's `save` and
        `restore`): work the worker brings through `runAsOwner` meanwhile is skipped (blocks pass
        unmeasured); construction waits until work already running has finished. Nests on one
        thread. */
    class ScopedExclusiveAccess
    {
    public:
        explicit ScopedExclusiveAccess (AbstractThreadSafeProcessingUnit& u) : unit (u)
        {
            if (unit.exclusiveDepth.fetch_add (1) == 0)
                unit.exclusiveOwner.store (std::this_thread::get_id());

            // (A control operation started from inside `runAsOwner` on the same thread waits for nothing.)
            for (int spins = 0;; ++spins)
            {
                const auto inside = unit.workerInside.load();

                if (inside == std::thread::id() || inside == std::this_thread::get_id())
                    break;

                if (spins > 64)
                    std::this_thread::yield();
            }
        }

        ~ScopedExclusiveAccess()
        {
            if (unit.exclusiveDepth.load() == 1)
                unit.exclusiveOwner.store (std::thread::id());

            unit.exclusiveDepth.fetch_sub (1);
        }

        ScopedExclusiveAccess (const ScopedExclusiveAccess&) = delete;
        ScopedExclusiveAccess& operator= (const ScopedExclusiveAccess&) = delete;

    private:
        AbstractThreadSafeProcessingUnit& unit;
    };

    /** Copy of the description of the latest `init` (owner thread of the meter). */
    AudioStreamDescription description { -1.0f, 0, {} };

    /** Copy of the algorithm properties of the latest `init` (owner thread of the meter). */
    juce::NamedValueSet properties;

    static std::int64_t currentTimeInMs()
    {
        timeval now {};
        gettimeofday (&now, nullptr);
        return static_cast<std::int64_t> (now.tv_sec) * 1000 + static_cast<std::int64_t> (now.tv_usec) / 1000;
    }

private:
    /** Stands in for a real disposal until the first `init`: creates nothing, deletes nothing. */
    class InternalDisposal : public InstanceDisposal
    {
    public:
        T* createInstance (const AudioStreamDescription&, const juce::NamedValueSet&) override { return nullptr; }
        bool disposeInstance (T*) override { return true; }
    };

    struct Settings
    {
        AudioStreamDescription description;
        juce::NamedValueSet properties;
    };

    void processWithMeter (const ProcessingBlock& block)
    {
        auto* meter = instance.load();

        if (meter == nullptr)
            return;

        onProcess (block);

        // An init installed another meter meanwhile: keep this one retired until the next init.
        if (instance.load() != meter)
        {
            auto* previous = retiredInstance.exchange (meter);

            if (previous != nullptr && previous != meter)
                disposal->disposeInstance (previous);
        }
    }

    /** Publishes description and properties for other threads. Readers may still hold an
        earlier copy, so copies are kept for the unit's life; an init with unchanged settings
        (every engine reset) adds none. */
    void publishSettings()
    {
        if (auto* current = publishedSettings.load())
            if (current->description == description && current->properties == properties)
                return;

        settingsCopies.push_back (std::make_unique<Settings> (Settings { description, properties }));
        publishedSettings.store (settingsCopies.back().get());
    }

    std::atomic<T*> instance { nullptr };
    std::atomic<T*> retiredInstance { nullptr };
    std::atomic<std::int64_t> lastResetTimeInMs;
    std::unique_ptr<InstanceDisposal> disposal;

    std::atomic<std::thread::id> workerInside {};
    std::atomic<int> exclusiveDepth { 0 };
    std::atomic<std::thread::id> exclusiveOwner {};

    std::atomic<const Settings*> publishedSettings { nullptr };
    std::vector<std::unique_ptr<Settings>> settingsCopies;
};

} // namespace tulmar
