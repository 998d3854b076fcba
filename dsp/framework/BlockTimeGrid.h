#pragma once

namespace tulmar
{

/** Converts between a meter's block (hop) index and a time on the measurement time line, given the
    sample rate, the block length in samples and the time of block 0 in samples. A plain value;
    prepare it with a positive block length before asking for indices. */
class BlockTimeGrid
{
public:
    BlockTimeGrid() = default;
    BlockTimeGrid (float sampleRateHz, double blockLengthInSamples, double offsetInSamples)
        : sampleRate (sampleRateHz), blockLength (blockLengthInSamples), offset (offsetInSamples)
    {
    }

    void setOffset (double offsetInSamples) noexcept { offset = offsetInSamples; }
    double getOffset() const noexcept { return offset; }
    double getBlockLength() const noexcept { return blockLength; }
    float getSampleRate() const noexcept { return sampleRate; }

    /** blockIndex × blockLength + offset. */
    double getTimeInSamples (int blockIndex) const noexcept { return blockIndex * blockLength + offset; }

    /** getTimeInSamples / sampleRate. */
    double getTimeInSeconds (int blockIndex) const noexcept { return getTimeInSamples (blockIndex) / static_cast<double> (sampleRate); }

    /** The index of the block that contains the time (negative before the offset). Throws
        std::invalid_argument "timeInSamples causes block index overflow" when the index does not
        fit an int (also for a time or block length that gives no number). */
    int getBlockIndex (double timeInSamples) const;

    /** The same index, and the distance of the time from that block's start. */
    int getBlockIndexAndRemainder (double timeInSamples, double& remainder) const;

private:
    float sampleRate = 0.0f;
    double blockLength = 0.0;
    double offset = 0.0;
};

} // namespace tulmar
