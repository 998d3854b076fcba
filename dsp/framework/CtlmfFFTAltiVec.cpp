/*
 * Computes a real FFT of N = transformLength points, and its inverse, through a complex FFT of
 * half that length. forward packs even and odd samples as real and imaginary parts, transforms
 * them and separates the real spectrum; inverse rebuilds the packed spectrum and runs the same
 * forward transform on its conjugate. init must come first, since it allocates the tables and work
 * arrays. Both directions overwrite the work arrays, so one instance serves one call at a time.
 */
#include "dsp/framework/CtlmfFFTAltiVec.h"

#include <cmath>
#include <cstring>

#include "dsp/framework/VectorOperations.h"

namespace tulmar
{

CtlmfFFTAltiVec::CtlmfFFTAltiVec (std::int32_t frames, std::int32_t zeroPaddingFactor, std::uint32_t type)
    : CtlmfFFT_If (frames, zeroPaddingFactor, type),
      halfLength (transformLength / 2)
{
    while ((1 << log2n) < transformLength)
        ++log2n;
}

CtlmfFFTAltiVec::~CtlmfFFTAltiVec()
{
    // The class is final, so this virtual call reaches the destroySetup below even from a
    // destructor.
    destroySetup();
    tlmfVecFree (&realWork);
    tlmfVecFree (&imagWork);
    tlmfVecFree (&output);
}

void CtlmfFFTAltiVec::init()
{
    fillWindow();
    realWork = tlmfVecAlloc (halfLength);
    imagWork = tlmfVecAlloc (halfLength);
    output = tlmfVecAlloc (transformLength);
    errorFlags |= createSetup();
}

std::int32_t CtlmfFFTAltiVec::createSetup()
{
    const double twoPi = 6.283185307179586476925286766559;
    setupCos = tlmfVecAlloc (halfLength + 1);
    setupSin = tlmfVecAlloc (halfLength + 1);
    // Each angle is computed afresh from j, so rounding errors do not build up along the table.
    for (std::int32_t j = 0; j <= halfLength; ++j)
    {
        setupCos[j] = (float) std::cos (twoPi * j / transformLength);
        setupSin[j] = (float) std::sin (twoPi * j / transformLength);
    }
    return 0;
}

void CtlmfFFTAltiVec::destroySetup()
{
    tlmfVecFree (&setupCos);
    tlmfVecFree (&setupSin);
}

// Radix-2 decimation in frequency over split arrays of m = N/2 points, then bit reversal. The
// twiddle e^(-2 pi i t / s) is (cos, -sin) of table index 2 t m / s.
void CtlmfFFTAltiVec::complexTransform (float* re, float* im) const
{
    const std::int32_t m = halfLength;
    for (std::int32_t span = m; span >= 2; span /= 2)
    {
        const std::int32_t half = span / 2;
        for (std::int32_t t = 0; t < half; ++t)
        {
            // The product is formed in 64 bits because t * m can exceed 32 bits for long
            // transforms. With m = 8, span = 4 and t = 1 the index is 4, a quarter turn in the
            // table of N = 16.
            const auto index = (std::int32_t) (2ll * t * m / span);
            const float c = setupCos[index], s = -setupSin[index];
            for (std::int32_t j = t; j < m; j += span)
            {
                const std::int32_t k = j + half;
                const float dr = re[j] - re[k], di = im[j] - im[k];
                re[j] += re[k];
                im[j] += im[k];
                re[k] = dr * c - di * s;
                im[k] = dr * s + di * c;
            }
        }
    }

    // j counts in bit-reversed order by carrying from the top bit down: for m = 8 it runs 0, 4, 2,
    // 6, 1, 5, 3, 7. Testing i < j swaps each pair once; swapping at both ends would undo it.
    for (std::int32_t i = 0, j = 0; i < m; ++i)
    {
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
        std::int32_t bit = m >> 1;
        while (bit > 0 && (j & bit) != 0)
        {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
}

void CtlmfFFTAltiVec::forward (float* dst, const float* src)
{
    // dst serves as scratch for the prepared frame, so it needs N floats even when the frame is
    // shorter.
    prepareFrame (dst, src);
    const std::int32_t m = halfLength;
    for (std::int32_t j = 0; j < m; ++j)
    {
        realWork[j] = dst[2 * j];
        imagWork[j] = dst[2 * j + 1];
    }
    complexTransform (realWork, imagWork);

    // X[k] = E + e^(-2 pi i k / N) O with E = (Z[k] + conj Z[m-k]) / 2, O = (Z[k] - conj Z[m-k]) / 2i.
    dst[0] = realWork[0] + imagWork[0];
    // Bins 0 and N/2 are real, so the second takes the slot where bin 0's imaginary part would
    // sit. For a prepared frame 1, 2, 3, 4, Z[0] = 4 + 6i gives dst[0] = 10 and dst[2] = -2.
    dst[m] = realWork[0] - imagWork[0];
    for (std::int32_t k = 1; k < m; ++k)
    {
        const std::int32_t l = m - k;
        const float er = 0.5f * (realWork[k] + realWork[l]), ei = 0.5f * (imagWork[k] - imagWork[l]);
        const float or_ = 0.5f * (imagWork[k] + imagWork[l]), oi = -0.5f * (realWork[k] - realWork[l]);
        const float c = setupCos[k], s = -setupSin[k];
        dst[k] = er + (or_ * c - oi * s);
        dst[m + k] = ei + (or_ * s + oi * c);
    }
}

void CtlmfFFTAltiVec::inverse (float* dst, const float* src)
{
    const std::int32_t m = halfLength;
    // Z[k] = E + i O with E = (X[k] + conj X[m-k]) / 2, O = (X[k] - conj X[m-k]) / 2 e^(2 pi i k / N).
    realWork[0] = 0.5f * (src[0] + src[m]);
    imagWork[0] = 0.5f * (src[0] - src[m]);
    for (std::int32_t k = 1; k < m; ++k)
    {
        const std::int32_t l = m - k;
        const float xr = src[k], xi = src[m + k];
        const float yr = src[l], yi = src[m + l];
        const float er = 0.5f * (xr + yr), ei = 0.5f * (xi - yi);
        const float dr = 0.5f * (xr - yr), di = 0.5f * (xi + yi);
        const float c = setupCos[k], s = setupSin[k];
        const float or_ = dr * c - di * s, oi = dr * s + di * c;
        // The conjugate goes into the forward transform, which then yields the inverse conjugated.
        realWork[k] = er - oi;
        imagWork[k] = -(ei + or_);
    }
    // The loop starts at 1, so bin 0 is conjugated here.
    imagWork[0] = -imagWork[0];
    complexTransform (realWork, imagWork);

    for (std::int32_t j = 0; j < m; ++j)
    {
        // The minus sign below undoes the conjugation. The half-length transform scales by N/2 and
        // the 2 completes it, so forward then inverse returns the prepared frame times N.
        output[2 * j] = 2.0f * realWork[j];
        output[2 * j + 1] = -2.0f * imagWork[j];
    }
    // Only the frame is copied; the rest of the N samples, present with zero padding, is dropped.
    std::memcpy (dst, output, (size_t) frameSize * sizeof (float));
}

} // namespace tulmar
