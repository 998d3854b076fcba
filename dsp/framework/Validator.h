#pragma once

#include "dsp/framework/MultiChannelLayout.h"
#include "dsp/framework/ReferenceWrapper.h"
#include "dsp/framework/ValueText.h"

#include <string>

namespace tulmar
{

/** A condition that every value of a parameter must meet, with a fixed description used in
    validation messages. Validators are immutable after construction. For floating types a NaN
    satisfies no condition. */
template <typename T>
class Validator
{
public:
    explicit Validator (std::string conditionDescription) : description (std::move (conditionDescription)) {}
    virtual ~Validator() = default;

    virtual bool isValid (const T& value) const = 0;

    const std::string& getDescription() const noexcept { return description; }

private:
    std::string description;
};

/** value > bound; described as "> " + bound. */
template <typename T>
class IsGreaterThan : public Validator<T>
{
public:
    explicit IsGreaterThan (T lowerBound) : Validator<T> ("> " + valueText (lowerBound)), bound (lowerBound) {}
    bool isValid (const T& value) const override { return value > bound; }

private:
    T bound;
};

/** value <= bound; described as "<= " + bound. */
template <typename T>
class IsLessThanOrEqual : public Validator<T>
{
public:
    explicit IsLessThanOrEqual (T upperBound) : Validator<T> ("<= " + valueText (upperBound)), bound (upperBound) {}
    bool isValid (const T& value) const override { return value <= bound; }

private:
    T bound;
};

/** low <= value, and value <= high (inclusive upper bound) or value < high; described as
    "in [low, high]" or "in [low, high)". */
template <typename T>
class IsInRange : public Validator<T>
{
public:
    IsInRange (T lowBound, T highBound, bool upperBoundIsInclusive = true)
        : Validator<T> ("in [" + valueText (lowBound) + ", " + valueText (highBound) + (upperBoundIsInclusive ? "]" : ")")),
          low (lowBound), high (highBound), inclusive (upperBoundIsInclusive)
    {
    }

    bool isValid (const T& value) const override
    {
        return low <= value && (inclusive ? value <= high : value < high);
    }

private:
    T low;
    T high;
    bool inclusive;
};

/** The referenced layout has at least one channel; described as " is no empty channel layout". */
class IsNoEmptyChannelLayout : public Validator<ReferenceWrapper<MultiChannelLayout const>>
{
public:
    IsNoEmptyChannelLayout() : Validator (" is no empty channel layout") {}

    bool isValid (const ReferenceWrapper<MultiChannelLayout const>& layout) const override
    {
        return layout.get().getNumChannels() > 0;
    }
};

namespace Metering
{
/** The referenced layout has at least n channels; described as "number of channels >= " + n. */
template <typename Layout>
class NumChannelsIsGreaterOrEqualThan : public Validator<ReferenceWrapper<Layout>>
{
public:
    explicit NumChannelsIsGreaterOrEqualThan (int minimumNumChannels)
        : Validator<ReferenceWrapper<Layout>> ("number of channels >= " + valueText (minimumNumChannels)),
          minimum (minimumNumChannels)
    {
    }

    bool isValid (const ReferenceWrapper<Layout>& layout) const override
    {
        return static_cast<int> (layout.get().getNumChannels()) >= minimum;
    }

private:
    int minimum;
};
} // namespace Metering

} // namespace tulmar
