#pragma once

#include "dsp/framework/CtlmfFFT_If.h"

namespace tulmar
{

/** The portable set's real FFT, in the interleaved spectrum layout: the N real samples are taken
    as N/2 complex ones, transformed by radix-4 butterflies (one radix-2 stage for odd powers) in
    bit-reversed order, and separated into the real spectrum by the real-to-complex
    post-processing. Single precision throughout; the twiddle tables are built in float on the
    first transform. */
class CtlmfFFTGen final : public CtlmfFFT_If
{
public:
    CtlmfFFTGen (std::int32_t frameSize, std::int32_t zeroPaddingFactor, std::uint32_t windowType);
    ~CtlmfFFTGen() override;

    void forward (float* dst, const float* src) override;
    void inverse (float* dst, const float* src) override;
    std::int32_t createSetup() override { return 0; }
    void destroySetup() override {}
    void init() override;

private:
    void buildTables();
    void complexTransform (float* a) const;
    void realForward (float* a);
    void realInverse (float* a);

    std::int32_t* ip = nullptr;    // ip[0]: transform length the tables were built for
    float* w = nullptr;            // (cos, sin) of j x 2 pi / N for j = 0..N/4
    float* work = nullptr;         // N floats for the inverse
};

} // namespace tulmar
