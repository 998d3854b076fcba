#pragma once

#include "dsp/framework/CtlmfFFT_If.h"

namespace tulmar
{

/** The fast set's real FFT, in the split spectrum layout (real parts of bins 0..N/2-1 in the
    first half, the Nyquist value at N/2, imaginary parts of bins 1..N/2-1 in the second half).

    Where the platform's vector library would serve (Accelerate's split-complex real FFT), this
    platform has a transform of our own with the same layout, sign convention and scale: the even
    and odd samples are split into real and imaginary work arrays, a radix-2 complex FFT of N/2
    points runs on them with the twiddle table of the setup (rounded once from double
    precision), and the real spectrum is separated from the complex one. */
class CtlmfFFTAltiVec final : public CtlmfFFT_If
{
public:
    CtlmfFFTAltiVec (std::int32_t frameSize, std::int32_t zeroPaddingFactor, std::uint32_t windowType);
    ~CtlmfFFTAltiVec() override;

    void forward (float* dst, const float* src) override;
    void inverse (float* dst, const float* src) override;

    /** Builds the twiddle tables. Returns 0. */
    std::int32_t createSetup() override;
    void destroySetup() override;
    void init() override;

private:
    void complexTransform (float* re, float* im) const;

    std::int32_t log2n = 0;
    std::int32_t halfLength = 0;            // N / 2
    float* setupCos = nullptr;              // cos (2 pi j / N), j = 0..N/2
    float* setupSin = nullptr;              // sin (2 pi j / N)
    float* realWork = nullptr;
    float* imagWork = nullptr;
    float* output = nullptr;                // N floats for the inverse
    std::int32_t errorFlags = 0;
};

} // namespace tulmar
