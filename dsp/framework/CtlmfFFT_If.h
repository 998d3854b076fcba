#pragma once

// The library's windowed, zero-padded real FFT of a power-of-two length, with its inverse.
//
// Instances are made and destroyed only through the vector-operation table (tlmfFFTCreate,
// tlmfFFTDestroy in VectorOperations.h): the portable set makes a CtlmfFFTGen, whose spectrum is
// interleaved, the fast set a CtlmfFFTAltiVec, whose spectrum is split, so that a spectrum is
// always read by the spectrum operations of the set that made it. Both compute the plain,
// unnormalised DFT X[k] = sum x[j] e^(-2 pi i j k / N) of the windowed, zero-padded frame:
//
//   layout        element 0   element 1    bin k = 1..N/2-1              Nyquist X[N/2]
//   interleaved   Re X[0]     Re X[N/2]    Re at 2k, Im at 2k + 1         element 1
//   split         Re X[0]     Re X[1]      Re at k, Im at N/2 + k         element N/2
//
// All memory is allocated at creation; forward and inverse allocate nothing and may run on an
// audio thread. One instance must not be used by two threads at once.

#include <cstdint>

namespace tulmar
{

class CtlmfFFT_If
{
public:
    /** Window types: 0 rectangular (not applied), 1 sine, 2 Hann, 3 Hamming, 4 Blackman,
        5 triangle, 6 squared triangle, 7 all zero. */
    static constexpr std::uint32_t numWindowTypes = 8;

    /** Transforms src (frameSize samples; may be dst) into dst (N values, the set's layout):
        copy, zero padding up to N, window, transform. */
    virtual void forward (float* dst, const float* src) = 0;

    /** Inverse of a packed spectrum (N values, not modified): dst receives the first frameSize
        samples of N times the time signal. No window is removed. */
    virtual void inverse (float* dst, const float* src) = 0;

    virtual std::int32_t createSetup() = 0;
    virtual void destroySetup() = 0;

    /** Allocates the window and the work arrays, fills the window and creates the setup. */
    virtual void init() = 0;

    virtual ~CtlmfFFT_If();

    std::int32_t getTransformLength() const noexcept { return transformLength; }
    std::int32_t getFrameSize() const noexcept { return frameSize; }
    std::uint32_t getWindowType() const noexcept { return windowType; }
    const float* getWindow() const noexcept { return window; }

protected:
    CtlmfFFT_If (std::int32_t frameSize, std::int32_t zeroPaddingFactor, std::uint32_t windowType);

    /** Allocates and fills the window table of frameSize values. */
    void fillWindow();

    /** Copy (when dst != src), zero padding and window: the frame that is transformed. */
    void prepareFrame (float* dst, const float* src) const;

    std::int32_t transformLength;
    std::int32_t frameSize;
    std::uint32_t windowType;
    float* window = nullptr;
};

/** Whether (frameSize, zeroPaddingFactor, windowType) describe a transform that can be made:
    frameSize a power of two of at least 4, the factor a power of two of at least 1, a window
    type below 8 and a transform length that fits 32 bits. */
bool isValidFFTConfiguration (std::int32_t frameSize, std::int32_t zeroPaddingFactor, std::uint32_t windowType);

// The table entries of the two sets. Create: *fft is nulled first; 5000003 for an invalid
// configuration, 0 with the new object otherwise; std::bad_alloc when memory runs out (nothing
// is leaked). Destroy: 5000003 for a null pointer or an object of the other set, else 0 with the
// pointer nulled.
std::int32_t tlmfFFTCreatePortable (CtlmfFFT_If** fft, std::int32_t frameSize, std::int32_t zeroPaddingFactor,
                                    std::uint32_t windowType);
std::int32_t tlmfFFTDestroyPortable (CtlmfFFT_If** fft);
std::int32_t tlmfFFTCreateFast (CtlmfFFT_If** fft, std::int32_t frameSize, std::int32_t zeroPaddingFactor,
                                std::uint32_t windowType);
std::int32_t tlmfFFTDestroyFast (CtlmfFFT_If** fft);

} // namespace tulmar
