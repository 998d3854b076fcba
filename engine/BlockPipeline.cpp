#include "engine/BlockPipeline.h"

#include <algorithm>

namespace Audio
{

BlockPipeline::~BlockPipeline()
{
    stop();
}

bool BlockPipeline::start (int numChannels, int maxBlockSize, int depth, Step stepToRun)
{
    stop();

    depth = std::max (1, depth);
    slots.clear();
    slots.resize ((std::size_t) depth);
    for (auto& slot : slots)
        slot.buffer.setSize (std::max (1, numChannels), std::max (1, maxBlockSize));

    step = std::move (stepToRun);
    filled = 0;
    readIndex = writeIndex = 0;
    wakeFeederAt = -1;
    stepperSleeping = false;
    stopping = false;

    try
    {
        thread = std::thread ([this] { run(); });
    }
    catch (...)
    {
        return false;
    }

    running = true;
    return true;
}

void BlockPipeline::stop()
{
    if (! running)
        return;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    workArrived.notify_all();
    thread.join();
    running = false;
}

void BlockPipeline::push (const ProcessingBlock& block, const std::optional<Time>& position)
{
    const auto depth = (int) slots.size();
    std::unique_lock<std::mutex> lock (mutex);

    if (filled == depth)
    {
        // Full: sleep until half of the ring is free, so that the two sides meet rarely.
        wakeFeederAt = depth / 2;
        if (stepperSleeping)
            workArrived.notify_one();
        workTaken.wait (lock, [this] { return filled <= wakeFeederAt; });
        wakeFeederAt = -1;
    }

    // The slot is free: only this thread touches it until it is counted as filled.
    auto& slot = slots[writeIndex];
    lock.unlock();

    const int numSamples = std::clamp (block.numSamples, 0, slot.buffer.getNumSamples());
    const int numChannels = block.buffer != nullptr ? std::min (block.buffer->getNumChannels(), slot.buffer.getNumChannels()) : 0;
    slot.buffer.clear();
    for (int c = 0; c < numChannels; ++c)
        slot.buffer.copyFrom (c, 0, *block.buffer, c, block.startSample, numSamples);
    slot.numSamples = numSamples;
    slot.position = position;

    lock.lock();
    writeIndex = (writeIndex + 1) % slots.size();
    ++filled;
    const bool wake = stepperSleeping;
    lock.unlock();

    if (wake)
        workArrived.notify_one();
}

void BlockPipeline::drain()
{
    if (! running)
        return;

    std::unique_lock<std::mutex> lock (mutex);
    if (filled == 0)
        return;

    wakeFeederAt = 0;
    if (stepperSleeping)
        workArrived.notify_one();
    workTaken.wait (lock, [this] { return filled == 0; });
    wakeFeederAt = -1;
}

int BlockPipeline::getNumPending() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return filled;
}

void BlockPipeline::run()
{
    std::unique_lock<std::mutex> lock (mutex);

    for (;;)
    {
        if (filled == 0)
        {
            if (stopping)
                return;

            stepperSleeping = true;
            workArrived.wait (lock, [this] { return filled > 0 || stopping; });
            stepperSleeping = false;
            continue;
        }

        auto& slot = slots[readIndex];
        lock.unlock();
        step (ProcessingBlock { &slot.buffer, 0, slot.numSamples }, slot.position);
        lock.lock();

        readIndex = (readIndex + 1) % slots.size();
        --filled;

        if (wakeFeederAt >= 0 && filled <= wakeFeederAt)
            workTaken.notify_all();
    }
}

} // namespace Audio
