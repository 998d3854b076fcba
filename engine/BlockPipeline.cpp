/*
 * Passes blocks from a feeding thread to stage threads through a ring, using counters that only
 * grow while the pipeline runs. The feeder fills the slot at `handedOver` modulo the ring's depth
 * and then raises that counter; each stage follows with its own `done`. The smallest `done`
 * decides which slots can be reused and when a waiting feeder may go on. Nothing can be handed
 * over until `start` has succeeded.
 */
#include "engine/BlockPipeline.h"

#include <algorithm>

namespace Audio
{

BlockPipeline::~BlockPipeline()
{
    stop();
}

bool BlockPipeline::start (int numChannels, int maxBlockSize, int depth, std::vector<Stage> stagesToRun)
{
    stop();

    // At least one slot, channel and sample, so that the modulo by the depth and the clamps from 1
    // to the capacity stay valid.
    depth = std::max (1, depth);
    capacityChannels = std::max (1, numChannels);
    capacitySamples = std::max (1, maxBlockSize);
    slots.clear();
    slots.resize ((std::size_t) depth);
    for (auto& slot : slots)
        slot.buffer.setSize (capacityChannels, capacitySamples);

    handedOver = 0;
    feederNeeds = 0;
    feederWaiting = false;
    stopping = false;
    stages.clear();

    for (auto& s : stagesToRun)
    {
        auto state = std::make_unique<StageState>();
        state->step = std::move (s.step);
        state->wakeAt = std::max (1, s.wakeAt);
        stages.push_back (std::move (state));
    }

    // Threads start only once `stages` is complete, because a running stage may walk that vector
    // in `leastDone`.
    for (auto& stage : stages)
    {
        try
        {
            stage->thread = std::thread ([this, s = stage.get()] { run (*s); });
        }
        catch (...)
        {
            running = true; // lets `stop` join the threads that did start
            stop();
            return false;
        }
    }

    running = ! stages.empty();
    return running;
}

void BlockPipeline::stop()
{
    if (! running)
        return;

    {
        // Setting the flag under the lock keeps it from falling between a stage's check of its
        // wait condition and its sleep, where the notification would be lost.
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
        for (auto& stage : stages)
            stage->workArrived.notify_one();
    }

    for (auto& stage : stages)
        if (stage->thread.joinable())
            stage->thread.join();

    running = false;
}

std::uint64_t BlockPipeline::leastDone() const noexcept
{
    // Starting from `handedOver` caps the result and gives a sensible answer without stages.
    auto least = handedOver.load();
    for (const auto& stage : stages)
        least = std::min (least, stage->done.load());
    return least;
}

bool BlockPipeline::shouldWake (const StageState& stage, bool urgent) const noexcept
{
    // With `wakeAt` 4, three waiting blocks leave the stage asleep; the fourth wakes it, or an
    // urgent call does so earlier.
    const auto backlog = handedOver.load() - stage.done.load();
    return backlog > 0 && (urgent || backlog >= (std::uint64_t) stage.wakeAt);
}

void BlockPipeline::waitUntilAllDone (std::unique_lock<std::mutex>& lock, std::uint64_t needed)
{
    feederNeeds = needed;
    feederWaiting = true;

    // Every stage with a backlog runs now, whatever its `wakeAt`.
    for (auto& stage : stages)
        if (stage->sleeping.load() && shouldWake (*stage, true))
            stage->workArrived.notify_one();

    workTaken.wait (lock, [this, needed] { return leastDone() >= needed; });
    feederWaiting = false;
}

BlockPipeline::Slot& BlockPipeline::freeSlot()
{
    const auto depth = (std::uint64_t) slots.size();

    // Full: sleep until half of the ring is free, so that the threads meet rarely.
    if (handedOver.load() - leastDone() >= depth)
    {
        // With depth 8, 20 handed over and 12 done, the ring is full and the wait lasts until 16
        // are done. With depth 1 it lasts until everything is done.
        std::unique_lock<std::mutex> lock (mutex);
        waitUntilAllDone (lock, handedOver.load() - depth / 2);
    }

    // The slot is free: only this thread touches it until it is handed over.
    return slots[(std::size_t) (handedOver.load() % depth)];
}

juce::AudioBuffer<float>& BlockPipeline::nextBuffer (int numChannels, int numSamples)
{
    auto& buffer = freeSlot().buffer;
    buffer.setSize (std::clamp (numChannels, 1, capacityChannels), std::clamp (numSamples, 1, capacitySamples), false, false, true);
    return buffer;
}

void BlockPipeline::pushView (const ProcessingBlock& block, const std::optional<Time>& position)
{
    if (! running)
        return;

    auto& slot = freeSlot();
    slot.position = position;

    // The samples already lie in this slot, as after `nextBuffer`, or there are none, so the block
    // is taken unchanged.
    if (block.buffer == nullptr || block.buffer == &slot.buffer)
    {
        slot.block = block;
    }
    else if (block.buffer->hasBeenCleared())
    {
        // Clearing the slot's own buffer keeps the cleared mark visible to the steps; a buffer set
        // to refer to outside data would lose it.
        slot.buffer.setSize (std::clamp (block.buffer->getNumChannels(), 1, capacityChannels), capacitySamples, false, false, true);
        slot.buffer.clear();
        slot.block = { &slot.buffer, 0, std::clamp (block.numSamples, 0, capacitySamples) };
    }
    else
    {
        const int numChannels = block.buffer->getNumChannels();
        slot.channels.resize ((std::size_t) numChannels);
        // The pointers already include `startSample`, hence the 0 in the block below.
        for (int c = 0; c < numChannels; ++c)
            slot.channels[(std::size_t) c] = const_cast<float*> (block.buffer->getReadPointer (c, block.startSample));
        slot.reference.setDataToReferTo (slot.channels.data(), numChannels, block.numSamples);
        slot.block = { &slot.reference, 0, block.numSamples, block.samplesStay };
    }

    ++handedOver; // publishes the slot

    for (auto& stage : stages)
    {
        if (stage->sleeping.load() && shouldWake (*stage, false))
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stage->workArrived.notify_one();
        }
    }
}

void BlockPipeline::push (const ProcessingBlock& block, const std::optional<Time>& position)
{
    if (! running)
        return;

    const int sourceChannels = block.buffer != nullptr ? block.buffer->getNumChannels() : 1;
    auto& buffer = nextBuffer (sourceChannels, capacitySamples);
    const int numSamples = std::clamp (block.numSamples, 0, buffer.getNumSamples());
    const int numChannels = block.buffer != nullptr ? std::min (sourceChannels, buffer.getNumChannels()) : 0;
    buffer.clear();
    for (int c = 0; c < numChannels; ++c)
        buffer.copyFrom (c, 0, *block.buffer, c, block.startSample, numSamples);

    // `handedOver` has not changed since `nextBuffer`, so `pushView` finds the same slot and does
    // not copy again.
    pushView ({ &buffer, 0, numSamples }, position);
}

void BlockPipeline::drain()
{
    if (! running || leastDone() >= handedOver.load())
        return;

    std::unique_lock<std::mutex> lock (mutex);
    waitUntilAllDone (lock, handedOver.load());
}

int BlockPipeline::getNumPending() const
{
    return (int) (handedOver.load() - leastDone());
}

void BlockPipeline::run (StageState& stage)
{
    const auto depth = (std::uint64_t) slots.size();

    for (;;)
    {
        const auto done = stage.done.load();

        if (done == handedOver.load())
        {
            std::unique_lock<std::mutex> lock (mutex);
            stage.sleeping = true;
            stage.workArrived.wait (lock, [this, &stage] { return stopping || shouldWake (stage, feederWaiting.load()); });
            stage.sleeping = false;
            // A stage told to stop leaves only when its backlog is empty; otherwise it loops and
            // works through the rest first.
            if (stopping && stage.done.load() == handedOver.load())
                return;
            continue;
        }

        const auto& slot = slots[(std::size_t) (done % depth)];
        stage.step (slot.block, slot.position);
        // Raised only after the step returns, since this may free the slot for overwriting.
        stage.done = done + 1;

        if (feederWaiting.load())
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // Checked again under the lock, which guards `feederNeeds`; another stage may have
            // released the feeder meanwhile.
            if (feederWaiting.load() && leastDone() >= feederNeeds)
                workTaken.notify_one();
        }
    }
}

} // namespace Audio
