#pragma once

// Test-signal generators (standard C++ only): tones at a level in dBFS, level sequences,
// fades and noise. Channels are returned as one vector per channel.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace orvala::test
{

using Channels = std::vector<std::vector<float>>;

constexpr double pi = 3.14159265358979323846;

inline double dbToGain (double dB) { return std::pow (10.0, dB / 20.0); }

/** A sine of the given peak level (dBFS), frequency and start phase (radians). */
inline std::vector<float> sine (double sampleRate, double seconds, double frequencyHz, double peakDbfs,
                                double phaseRadians = 0.0)
{
    const auto n = (std::size_t) std::llround (seconds * sampleRate);
    const double gain = dbToGain (peakDbfs);
    std::vector<float> out (n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = (float) (gain * std::sin (2.0 * pi * frequencyHz * (double) i / sampleRate + phaseRadians));
    return out;
}

/** Raised-cosine fade in and out over `fadeSeconds` at each end. */
inline void fadeInOut (std::vector<float>& signal, double sampleRate, double fadeSeconds)
{
    const auto n = std::min (signal.size() / 2, (std::size_t) std::llround (fadeSeconds * sampleRate));
    for (std::size_t i = 0; i < n; ++i)
    {
        const float g = (float) (0.5 - 0.5 * std::cos (pi * (double) i / (double) n));
        signal[i] *= g;
        signal[signal.size() - 1 - i] *= g;
    }
}

/** Consecutive 1 kHz sine segments of (level dBFS, seconds), phase-continuous. */
inline std::vector<float> sineSequence (double sampleRate, const std::vector<std::pair<double, double>>& segments,
                                        double frequencyHz = 1000.0)
{
    std::vector<float> out;
    std::size_t index = 0;
    for (const auto& [levelDb, seconds] : segments)
    {
        const auto n = (std::size_t) std::llround (seconds * sampleRate);
        const double gain = dbToGain (levelDb);
        for (std::size_t i = 0; i < n; ++i, ++index)
            out.push_back ((float) (gain * std::sin (2.0 * pi * frequencyHz * (double) index / sampleRate)));
    }
    return out;
}

/** The same signal on `numChannels` channels. */
inline Channels replicate (const std::vector<float>& signal, std::size_t numChannels)
{
    return Channels (numChannels, signal);
}

/** Uniform white noise with the given peak level, reproducible from `seed`. */
inline std::vector<float> whiteNoise (std::size_t numSamples, double peakDbfs, std::uint32_t seed = 1)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    const float gain = (float) dbToGain (peakDbfs);
    std::vector<float> out (numSamples);
    for (auto& s : out)
        s = gain * dist (random);
    return out;
}

/** Pink noise (Paul Kellet's filter over white noise), roughly at the given RMS level. */
inline std::vector<float> pinkNoise (std::size_t numSamples, double rmsDbfs, std::uint32_t seed = 1)
{
    std::mt19937 random (seed);
    std::normal_distribution<double> dist (0.0, 1.0);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    std::vector<double> raw (numSamples);
    double energy = 0.0;
    for (auto& s : raw)
    {
        const double w = dist (random);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        s = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
        energy += s * s;
    }
    const double rms = numSamples > 0 ? std::sqrt (energy / (double) numSamples) : 1.0;
    const double gain = dbToGain (rmsDbfs) / (rms > 0 ? rms : 1.0);
    std::vector<float> out (numSamples);
    for (std::size_t i = 0; i < numSamples; ++i)
        out[i] = (float) (raw[i] * gain);
    return out;
}

} // namespace orvala::test
