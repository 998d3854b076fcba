/*
 * Makes and frees FFT objects for the portable and the fast set, and holds the window table and
 * frame preparation of their base class. A create call checks the configuration, constructs the
 * transform, runs init and only then hands out the pointer, so the caller ends up with a ready
 * object or null. prepareFrame multiplies by the table that fillWindow makes, so for window types
 * other than 0 the table must be filled before the first frame.
 */
#include "dsp/framework/CtlmfFFT_If.h"

#include <cmath>
#include <cstring>
#include <new>

#include "dsp/framework/CtlmfFFTAltiVec.h"
#include "dsp/framework/CtlmfFFTGen.h"
#include "dsp/framework/ErrorCodes.h"
#include "dsp/framework/VectorOperations.h"

namespace tulmar
{
namespace
{

bool isPowerOfTwo (std::int32_t n)
{
    // n & (n - 1) clears the lowest set bit, so it is 0 for a single-bit number (8 & 7 = 0) but
    // not otherwise (12 & 11 = 8). The n > 0 test keeps out 0, which would also pass.
    return n > 0 && (n & (n - 1)) == 0;
}

template <typename Transform>
std::int32_t create (CtlmfFFT_If** fft, std::int32_t frameSize, std::int32_t zeroPaddingFactor, std::uint32_t windowType)
{
    if (fft == nullptr)
        return ErrorCodes::invalidArgument;
    *fft = nullptr;
    if (! isValidFFTConfiguration (frameSize, zeroPaddingFactor, windowType))
        return ErrorCodes::invalidArgument;

    auto* made = new Transform (frameSize, zeroPaddingFactor, windowType);
    try
    {
        made->init();
    }
    catch (const std::bad_alloc&)
    {
        // *fft is still null here, so this is the last pointer to the object.
        delete made;
        throw;
    }
    *fft = made;
    return ErrorCodes::success;
}

template <typename Transform>
std::int32_t destroy (CtlmfFFT_If** fft)
{
    // The cast yields null for an object of the other set, which then stays alive with its pointer
    // unchanged.
    if (fft == nullptr || *fft == nullptr || dynamic_cast<Transform*> (*fft) == nullptr)
        return ErrorCodes::invalidArgument;
    delete *fft;
    *fft = nullptr;
    return ErrorCodes::success;
}

} // namespace

bool isValidFFTConfiguration (std::int32_t frameSize, std::int32_t zeroPaddingFactor, std::uint32_t windowType)
{
    // The product is taken in 64 bits because 65536 x 65536 does not fit 32. A frame of at least 4
    // also keeps the divisor l - 1 in fillWindow above zero.
    return isPowerOfTwo (frameSize) && frameSize >= 4 && isPowerOfTwo (zeroPaddingFactor)
           && (std::int64_t) frameSize * zeroPaddingFactor <= (1 << 30) && windowType < CtlmfFFT_If::numWindowTypes;
}

CtlmfFFT_If::CtlmfFFT_If (std::int32_t frames, std::int32_t zeroPaddingFactor, std::uint32_t type)
    : transformLength (frames * zeroPaddingFactor), frameSize (frames), windowType (type)
{
}

CtlmfFFT_If::~CtlmfFFT_If()
{
    tlmfVecFree (&window);
}

void CtlmfFFT_If::fillWindow()
{
    window = tlmfVecAlloc (frameSize);
    const std::int32_t l = frameSize;
    const float pi = 3.1415927f;
    const float twoPi = 6.2831855f;

    switch (windowType)
    {
        case 1:
            // Dividing by l + 1 and starting at 1 keeps both ends above zero: l = 4 gives angles
            // from pi / 5 to 4 pi / 5.
            for (std::int32_t i = 0; i < l; ++i)
                window[i] = std::sin ((float) (i + 1) * pi / (float) (l + 1));
            break;
        case 2:
            for (std::int32_t i = 0; i < l; ++i)
                window[i] = 0.5f * (1.0f - std::cos ((float) (i + 1) * twoPi / (float) (l + 1)));
            break;
        case 3:
            // Dividing by l - 1 puts the first and last samples on the ends of the curve, here
            // 0.54 - 0.46 = 0.08.
            for (std::int32_t i = 0; i < l; ++i)
                window[i] = 0.54f - 0.46f * std::cos (twoPi * (float) i / (float) (l - 1));
            break;
        case 4:
            for (std::int32_t i = 0; i < l; ++i)
                window[i] = 0.42f - 0.5f * std::cos (twoPi * (float) i / (float) (l - 1))
                            + 0.08f * std::cos ((float) (2 * i) * twoPi / (float) (l - 1));
            break;
        case 5:
        case 6:
            // One rising ramp fills both halves, and an even l leaves no middle sample over. With
            // l = 8, k = 3 gives 3 / 3.5 = 0.857, or 0.735 when squared.
            for (std::int32_t k = 0; k < l / 2; ++k)
            {
                float w = (float) k / ((float) (l - 1) * 0.5f);
                if (windowType == 6)
                    w *= w;
                window[k] = window[l - 1 - k] = w;
            }
            break;
        case 7:
            tlmfVecZero (window, l);
            break;
        default:
            for (std::int32_t i = 0; i < l; ++i)
                window[i] = 1.0f;
            break;
    }
}

void CtlmfFFT_If::prepareFrame (float* dst, const float* src) const
{
    if (dst != src)
        std::memmove (dst, src, (size_t) frameSize * sizeof (float));
    // dst must hold transformLength values: a frame of 1024 with factor 2 gets 1024 zeros behind
    // it. The window then needs to cover just the frame.
    tlmfVecZero (dst + frameSize, transformLength - frameSize);
    if (windowType != 0)
        tlmfVecMul (dst, window, frameSize);
}

std::int32_t tlmfFFTCreatePortable (CtlmfFFT_If** fft, std::int32_t frameSize, std::int32_t zeroPaddingFactor,
                                    std::uint32_t windowType)
{
    return create<CtlmfFFTGen> (fft, frameSize, zeroPaddingFactor, windowType);
}

std::int32_t tlmfFFTDestroyPortable (CtlmfFFT_If** fft)
{
    return destroy<CtlmfFFTGen> (fft);
}

std::int32_t tlmfFFTCreateFast (CtlmfFFT_If** fft, std::int32_t frameSize, std::int32_t zeroPaddingFactor,
                                std::uint32_t windowType)
{
    return create<CtlmfFFTAltiVec> (fft, frameSize, zeroPaddingFactor, windowType);
}

std::int32_t tlmfFFTDestroyFast (CtlmfFFT_If** fft)
{
    return destroy<CtlmfFFTAltiVec> (fft);
}

} // namespace tulmar
