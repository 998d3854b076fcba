/*
 * These tests check how a processing unit owns its meter while one thread measures and another
 * resets or replaces it, and how a cached value is read while it is refreshed. A counting meter
 * stands in for a real one and notes when two threads are inside it at once, and a ledger records
 * which meters were created and deleted. The ledger is declared before the unit and outlives it,
 * so deletions made by the unit's destructor are recorded too. The cached value is tested for when
 * it asks its source, for its size limit and for torn reads.
 */
#include "engine/units/AbstractThreadSafeProcessingUnit.h"
#include "engine/units/CachedForwardingValue.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
/** A stand-in meter that counts the samples it measured. */
struct CountingMeter
{
    // Numbered from 1 in order of creation. The ledger goes by this number because a deleted
    // meter's address may be used again.
    int id = 0;
    int samples = 0;
    bool resetCalled = false;
    std::atomic<int> users { 0 }; // threads inside the meter right now
};

/** Marks a thread inside a meter; records when two threads are inside at once. */
struct ScopedUse
{
    // fetch_add returns the count before the addition, so anything but zero means that another
    // user is already inside. The flag is only ever set, so a single overlap during a test is
    // remembered to its end.
    ScopedUse (CountingMeter& m, std::atomic<bool>& overlapFlag) : meter (m)
    {
        if (meter.users.fetch_add (1) != 0)
            overlapFlag = true;
    }
    ~ScopedUse() { meter.users.fetch_sub (1); }
    CountingMeter& meter;
};

/** Records every meter created and deleted, to prove that each is deleted exactly once. */
struct Ledger
{
    std::vector<int> created;
    // A multiset, so that a second deletion of the same meter would count as two instead of
    // vanishing.
    std::multiset<int> deleted;
    std::atomic<bool> overlap { false };
};

class CountingUnit : public tulmar::AbstractThreadSafeProcessingUnit<CountingMeter>
{
public:
    explicit CountingUnit (Ledger& l) : ledger (l) {}
    ~CountingUnit() override = default;

    // Two ways to fail: with initSucceeds off a meter is created but refused by onInit, and with
    // createsMeters off none is created at all.
    bool initSucceeds = true;
    bool createsMeters = true;
    // Atomic because the threaded test waits on it from the control thread while the worker
    // counts.
    std::atomic<int> blocksSeen { 0 };
    std::function<void()> duringProcess;

    using AbstractThreadSafeProcessingUnit::getInstance;

protected:
    bool onInit (const tulmar::AudioStreamDescription&, const juce::NamedValueSet&) override { return initSucceeds; }

    // The meter is used without a null check, which relies on the base class not calling this
    // without one; the first test below confirms that.
    int onProcess (const ProcessingBlock& block) override
    {
        ++blocksSeen;
        const ScopedUse use (*getInstance(), ledger.overlap);
        getInstance()->samples += block.numSamples;
        if (duringProcess)
            duringProcess();
        return block.numSamples;
    }

    int getNumPendingResults() const override { return 0; }
    void onInitFailed() override {}

    // The meter is moved out of the unit before it is changed, so the worker finds none and cannot
    // measure into it meanwhile. The base class puts the same meter back afterwards.
    void onReset (InstanceHolder& holder) override
    {
        takeInstanceInto (holder);
        EXPECT_EQ (getInstance(), nullptr);
        const ScopedUse use (*holder.instance, ledger.overlap);
        holder.instance->resetCalled = true;
        holder.instance->samples = 0;
    }

    std::unique_ptr<InstanceDisposal> createInstanceDisposal() override
    {
        struct Disposal : InstanceDisposal
        {
            // The base class disposes of its meters after the unit's own part is gone: deletion
            // uses the ledger only.
            Disposal (CountingUnit& u, Ledger& l) : unit (u), ledger (l) {}
            // Returning null means that no meter could be made, and the unit then keeps the one it
            // has.
            CountingMeter* createInstance (const tulmar::AudioStreamDescription&, const juce::NamedValueSet&) override
            {
                if (! unit.createsMeters)
                    return nullptr;
                auto* meter = new CountingMeter();
                // The number is taken before the meter is entered, so the first one gets 0 + 1 =
                // 1.
                meter->id = static_cast<int> (ledger.created.size()) + 1;
                ledger.created.push_back (meter->id);
                return meter;
            }
            bool disposeInstance (CountingMeter* meter) override
            {
                if (meter != nullptr)
                {
                    // The marker must go out of scope before the delete below, because its
                    // destructor still writes to the meter.
                    const ScopedUse use (*meter, ledger.overlap);
                    ledger.deleted.insert (meter->id);
                }
                delete meter;
                return true;
            }
            CountingUnit& unit;
            Ledger& ledger;
        };
        return std::make_unique<Disposal> (*this, ledger);
    }

private:
    Ledger& ledger;
};

// A rate of 48 kHz, blocks of up to 512 samples, and two entries for two channels.
const tulmar::AudioStreamDescription stereo { 48000.0f, 512, { 0, 0 } };

// Call this once the unit is gone, since a living unit still holds its current and perhaps a
// retired meter, which would count as not deleted.
void expectEachDeletedOnce (const Ledger& ledger)
{
    for (auto id : ledger.created)
        EXPECT_EQ (ledger.deleted.count (id), 1u) << "meter " << id;
    EXPECT_FALSE (ledger.overlap);
}
} // namespace

TEST (ThreadSafeProcessingUnit, WithoutMeterBlocksPassUnmeasured)
{
    Ledger ledger;
    CountingUnit unit (ledger);
    juce::AudioBuffer<float> buffer (2, 16);
    // Before any init there is no meter, so the block must not reach onProcess, and the
    // description still has its default rate of -1.
    unit.process ({ &buffer, 0, 16 });
    EXPECT_EQ (unit.blocksSeen, 0);
    EXPECT_EQ (unit.getDescription().sampleRate, -1.0f);
}

TEST (ThreadSafeProcessingUnit, InitReplacesAndRetiresMeters)
{
    Ledger ledger;
    {
        CountingUnit unit (ledger);
        unit.init (stereo, {});
        auto* first = unit.getInstance();
        ASSERT_NE (first, nullptr);
        // The number is read now, because the third init deletes this meter and the pointer must
        // not be followed after that.
        const int firstId = first->id;
        EXPECT_EQ (unit.getRetiredInstance(), nullptr);

        unit.init (stereo, {});
        // A replaced meter is kept for one more init instead of being deleted at once. Only its
        // address is compared here.
        EXPECT_EQ (unit.getRetiredInstance(), first);

        unit.init (stereo, {});
        EXPECT_EQ (ledger.deleted.count (firstId), 1u); // retired by the second init, deleted by the third
        EXPECT_EQ (unit.getDescription(), stereo);
        EXPECT_EQ (unit.getNumChannels(), 2);
    }
    expectEachDeletedOnce (ledger); // destruction deletes the current and the retired meter
}

TEST (ThreadSafeProcessingUnit, FailedInitLeavesNoMeterAndNoCreationKeepsTheOldOne)
{
    Ledger ledger;
    {
        CountingUnit unit (ledger);
        unit.init (stereo, {});
        auto* kept = unit.getInstance();

        unit.createsMeters = false;
        // Creation gives null, so the unit goes on with the meter it had.
        unit.init (stereo, {});
        EXPECT_EQ (unit.getInstance(), kept);

        unit.createsMeters = true;
        unit.initSucceeds = false;
        // Here a new meter is made but onInit refuses it. The unit ends up without a meter, and
        // the refused one, the last in the ledger, is already deleted.
        unit.init (stereo, {});
        EXPECT_EQ (unit.getInstance(), nullptr);
        EXPECT_EQ (ledger.deleted.count (ledger.created.back()), 1u);
    }
    expectEachDeletedOnce (ledger);
}

TEST (ThreadSafeProcessingUnit, ResetKeepsTheMeterAndStampsTheTime)
{
    Ledger ledger;
    CountingUnit unit (ledger);
    unit.init (stereo, {});
    auto* meter = unit.getInstance();
    juce::AudioBuffer<float> buffer (2, 16);
    unit.process ({ &buffer, 0, 16 });
    EXPECT_EQ (meter->samples, 16);

    const auto before = unit.getLastResetTimeInMs();
    // The time stamp is in milliseconds, so without a pause both readings could be equal and the
    // strict comparison would fail.
    juce::Thread::sleep (2);
    unit.reset();
    EXPECT_EQ (unit.getInstance(), meter);
    EXPECT_TRUE (meter->resetCalled);
    EXPECT_GT (unit.getLastResetTimeInMs(), before);
}

TEST (ThreadSafeProcessingUnit, ProcessingAndPropertiesArePublished)
{
    Ledger ledger;
    CountingUnit unit (ledger);
    juce::NamedValueSet properties;
    properties.set ("absoluteGatingThresholdInLUFS", -70.0);
    unit.init (stereo, properties);
    EXPECT_EQ (unit.getProperties(), properties);
}

// The worker measures without a break while the control thread resets or replaces the meter. The
// ledger then shows whether two threads ever met inside one meter and whether each meter was
// deleted once.
TEST (ThreadSafeProcessingUnitThreaded, ControlOperationsNeverShareAMeterWithTheWorker)
{
    Ledger ledger;
    {
        CountingUnit unit (ledger);
        unit.init (stereo, {});

        std::atomic<bool> stop { false };

        std::thread worker ([&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            while (! stop)
                unit.process ({ &buffer, 0, 64 });
        });

        // Every third round resets, which makes 40 resets and 80 inits. The wait at the end of a
        // round lasts until another block has been measured, so it needs a meter in place after
        // each operation.
        for (int i = 0; i < 120; ++i)
        {
            if (i % 3 == 0)
                unit.reset();
            else
                unit.init (stereo, {});

            // Let the worker in between two control operations.
            for (const auto seen = unit.blocksSeen.load(); unit.blocksSeen.load() == seen;)
                std::this_thread::yield();
        }

        stop = true;
        // The worker must have ended before the unit is destroyed at the end of this scope.
        worker.join();
        EXPECT_GT (unit.blocksSeen, 0);
    }
    expectEachDeletedOnce (ledger);
}

TEST (CachedForwardingValue, AsksTheSourceOnlyWhenPendingOrRefreshed)
{
    int calls = 0;
    float current = 1.0f;
    tulmar::CachedForwardingValue<float> value (-120.0f);
    // Setting a source leaves the value pending, so the first get asks it and returns 1 instead of
    // the default. Later reads use the stored value until a refresh.
    value.setSource ([&] { ++calls; return current; });

    EXPECT_EQ (value.get(), 1.0f);
    current = 2.0f;
    EXPECT_EQ (value.get(), 1.0f);
    EXPECT_EQ (calls, 1);

    value.refresh();
    EXPECT_EQ (value.get(), 2.0f);
    EXPECT_EQ (calls, 2);

    // Going back to the default does not ask the source, and neither does the read after it, so
    // the count stays at 2.
    value.resetToDefault();
    EXPECT_EQ (value.get(), -120.0f);
    EXPECT_EQ (calls, 2);
}

TEST (CachedForwardingValue, VectorsKeepAtMostTheLargestLayout)
{
    // Five elements more than the largest layout: the surplus must be cut off, while the shorter
    // vector further down is kept whole.
    std::vector<float> current (Audio::maxNumChannels + 5, 0.5f);
    tulmar::CachedForwardingValue<std::vector<float>> value ({});
    value.setSource ([&] { return current; });
    value.refresh();
    EXPECT_EQ (value.get().size(), static_cast<std::size_t> (Audio::maxNumChannels));

    current = { 1.0f, 2.0f };
    value.refresh();
    EXPECT_EQ (value.get(), current);
}

TEST (CachedForwardingValueThreaded, ReadersSeeWholeRanges)
{
    // The two halves are written as opposites, so a read that mixes two writes shows as low
    // differing from -high.
    struct Pair
    {
        float low, high;
    };
    tulmar::CachedForwardingValue<Pair> value ({ 0.0f, 0.0f });
    std::atomic<int> counter { 0 };
    // The counter is loaded once and used for both halves. Two loads could see different counts
    // and look like a torn read.
    value.setSource ([&] { const auto c = static_cast<float> (counter.load()); return Pair { c, -c }; });
    value.refresh();

    std::atomic<bool> stop { false };
    std::atomic<bool> torn { false };
    std::thread reader ([&]
    {
        while (! stop)
        {
            const auto p = value.get();
            if (p.low != -p.high)
                torn = true;
        }
    });

    // Every count up to 200000 is exact as a float, so rounding cannot disturb the comparison.
    for (int i = 0; i < 200000; ++i)
    {
        counter = i;
        value.refresh();
    }

    stop = true;
    reader.join();
    EXPECT_FALSE (torn);
}
