#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tulmar
{

/** Counts values in equally wide bins. Bin i stands for the value float(i) * binWidth + minValue;
    values below the range count in the first bin, values above it in the last, and a value that is
    not a number in bin 0.

    A histogram owns its count array; a Section is a non-owning view of a run of another
    histogram's bins and must not outlive it. Not copyable. */
template <typename CountType>
class Histogram
{
public:
    class Section;

    Histogram() = default;
    virtual ~Histogram() { freeBins(); }

    Histogram (const Histogram&) = delete;
    Histogram& operator= (const Histogram&) = delete;

    /** Sets the histogram up anew with zeroed counts. Throws std::invalid_argument for a width or
        count that is not above 0, leaving the old bins untouched. */
    virtual void init (int newNumberOfBins, float newMinValue, float newBinWidth)
    {
        if (! (newBinWidth > 0.0f))
            throw std::invalid_argument ("binWidth must be greater than 0.");
        if (newNumberOfBins <= 0)
            throw std::invalid_argument ("numberOfBins must be greater than 0.");

        auto* newBins = new CountType[(std::size_t) newNumberOfBins]();
        std::vector<std::uint64_t> newOccupied (((std::size_t) newNumberOfBins + 63) / 64, 0);
        freeBins();
        bins = newBins;
        ownsBins = true;
        occupied = std::move (newOccupied);
        numberOfBins = newNumberOfBins;
        minValue = newMinValue;
        binWidth = newBinWidth;
        clear();
    }

    /** Sets every count to 0 and keeps the geometry. */
    virtual void clear()
    {
        std::fill (bins, bins + std::max (numberOfBins, 0), CountType {});
        std::fill (occupied.begin(), occupied.end(), 0);
    }

    /** Returns to the not-set-up state (no bins). */
    virtual void release()
    {
        freeBins();
        occupied.clear();
        numberOfBins = 0;
        minValue = 0.0f;
        binWidth = 0.0f;
    }

    /** Index of the bin a value belongs to, rounded half away from zero and clamped to the bins.
        Infinite and NaN values are mapped without any out-of-range conversion. */
    int getBinIndex (float value) const noexcept
    {
        const float r = (value - minValue) / binWidth;
        const int lastIndex = std::max (numberOfBins, 1) - 1;

        if (std::isnan (r))
            return 0;

        double rounded = (double) r;
        rounded += rounded >= 0.0 ? 0.5 : -0.5;

        if (rounded < 1.0)
            return 0;
        if (rounded >= (double) lastIndex)
            return lastIndex;
        return std::min ((int) rounded, lastIndex);
    }

    /** The value that bin `index` stands for. */
    float getBinValue (int index) const noexcept { return (float) index * binWidth + minValue; }

    void addValue (float value)
    {
        throwIfNoBins();
        const int index = getBinIndex (value);
        ++bins[index];
        markOccupancy (index);
    }

    /** Lowers the count of the bin of `value` by one, never below 0. */
    void removeValue (float value)
    {
        throwIfNoBins();
        const int index = getBinIndex (value);
        auto& count = bins[index];
        if (count > CountType {})
            --count;
        markOccupancy (index);
    }

    /** Calls `visit (index, count)` for every bin from `firstIndex` (clamped to 0) on whose
        count is not 0, in ascending order. A histogram that owns its bins knows which they are;
        a Section looks at every bin. */
    template <typename Visit>
    void forEachNonEmptyBin (int firstIndex, Visit&& visit) const
    {
        firstIndex = std::max (firstIndex, 0);
        if (! ownsBins || occupied.empty())
        {
            for (int i = firstIndex; i < numberOfBins; ++i)
                if (bins[i] != CountType {})
                    visit (i, bins[i]);
            return;
        }

        for (int word = firstIndex / 64; word < (int) occupied.size(); ++word)
        {
            auto bits = occupied[(std::size_t) word];
            if (word == firstIndex / 64)
                bits &= ~std::uint64_t {} << (firstIndex % 64);
            while (bits != 0)
            {
                const int index = word * 64 + __builtin_ctzll (bits);
                bits &= bits - 1;
                visit (index, bins[index]);
            }
        }
    }

    /** The value of the first bin at which the running count reaches `percentage` % of all
        counts. */
    float getPercentile (float percentage) const
    {
        throwIfNoBins();

        CountType total {};
        for (int i = 0; i < numberOfBins; ++i)
            total += bins[i];

        if (total == CountType {})
            throw std::runtime_error ("Cannot compute a percentile of an empty histogram.");
        if (percentage < 0.0f || percentage > 100.0f)
            throw std::invalid_argument ("Percentage must be between 0.f and 100.f");

        const double target = (double) ((percentage / 100.0f) * (float) total);
        CountType running {};

        for (int k = 0; k < numberOfBins; ++k)
        {
            running += bins[k];
            if ((double) running >= target)
                return getBinValue (k);
        }

        throw std::invalid_argument ("binIndex out of range");
    }

    int getNumberOfBins() const noexcept { return numberOfBins; }
    float getMinValue() const noexcept { return minValue; }
    float getBinWidth() const noexcept { return binWidth; }
    bool hasBins() const noexcept { return numberOfBins > 0 && bins != nullptr; }

    /** Count of bin `index`; the index must lie in 0 ... getNumberOfBins() - 1. */
    CountType getCount (int index) const noexcept { return bins[index]; }

    /** Sum of the counts from bin `firstIndex` (clamped to 0) to the last bin. */
    CountType getCountFrom (int firstIndex) const noexcept
    {
        CountType total {};
        for (int i = std::max (firstIndex, 0); i < numberOfBins; ++i)
            total += bins[i];
        return total;
    }

protected:
    void throwIfNoBins() const
    {
        if (! hasBins())
            throw std::runtime_error ("histogram does not contain any bins");
    }

    void freeBins() noexcept
    {
        if (ownsBins)
            delete[] bins;
        bins = nullptr;
        ownsBins = false;
    }

    /** Keeps bit `index` of `occupied` set while bin `index` is not empty. */
    void markOccupancy (int index) noexcept
    {
        if (! ownsBins || occupied.empty())
            return;
        const auto bit = std::uint64_t { 1 } << (index % 64);
        auto& word = occupied[(std::size_t) index / 64];
        word = bins[index] != CountType {} ? word | bit : word & ~bit;
    }

    int numberOfBins = 0;
    CountType* bins = nullptr;
    bool ownsBins = false;
    float minValue = 0.0f;
    float binWidth = 0.0f;
    std::vector<std::uint64_t> occupied; ///< one bit per bin of an owned histogram: not empty
};

/** A non-owning view of the bins from `firstBinIndex` on of another histogram. */
template <typename CountType>
class Histogram<CountType>::Section : public Histogram<CountType>
{
public:
    Section (const Histogram& histogram, int firstBinIndex, int sectionNumberOfBins)
    {
        if (firstBinIndex < 0 || firstBinIndex >= histogram.numberOfBins)
            throw std::invalid_argument ("binIndex out of range");

        this->numberOfBins = std::clamp (sectionNumberOfBins, 0, histogram.numberOfBins - firstBinIndex);
        this->bins = histogram.bins + firstBinIndex;
        this->ownsBins = false;
        this->binWidth = histogram.binWidth;
        this->minValue = (float) firstBinIndex * histogram.binWidth + histogram.minValue;
    }
};

} // namespace tulmar
