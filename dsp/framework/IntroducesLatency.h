#pragma once

namespace tulmar
{

class AlgorithmBase;

namespace AlgorithmExtensions
{

/** Mix-in of algorithms whose output lags their input. */
class IntroducesLatency
{
public:
    virtual ~IntroducesLatency() = default;

    /** The latency in input samples at the algorithm's sample rate. */
    virtual int getLatency() const = 0;
};

/** The latency of any algorithm: 0 for null and for algorithms without IntroducesLatency. */
int getLatency (const AlgorithmBase* algorithm);

} // namespace AlgorithmExtensions

} // namespace tulmar
