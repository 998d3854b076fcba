#include "dsp/framework/CtlmfFFTGen.h"

#include <cmath>
#include <cstring>

#include "dsp/framework/Allocator.h"
#include "dsp/framework/VectorOperations.h"

namespace tulmar
{

CtlmfFFTGen::CtlmfFFTGen (std::int32_t frames, std::int32_t zeroPaddingFactor, std::uint32_t type)
    : CtlmfFFT_If (frames, zeroPaddingFactor, type)
{
}

CtlmfFFTGen::~CtlmfFFTGen()
{
    tlmfFree (ip);
    tlmfFree (w);
    tlmfVecFree (&work);
}

void CtlmfFFTGen::init()
{
    const std::int32_t n = transformLength;
    const auto ipCount = (std::uint64_t) (2 + (std::int32_t) std::floor (std::sqrt ((double) (n / 2))));
    ip = static_cast<std::int32_t*> (tlmfMalloc (ipCount * sizeof (std::int32_t), 8));
    std::memset (ip, 0, (size_t) ipCount * sizeof (std::int32_t));
    w = static_cast<float*> (tlmfMalloc ((std::uint64_t) (n * 5 / 4 + 1) * sizeof (float), 8));
    work = tlmfVecAlloc (n);
    fillWindow();
    createSetup();
}

void CtlmfFFTGen::buildTables()
{
    const std::int32_t n = transformLength;
    const std::int32_t quarter = n / 4;
    if (n < 8)
    {
        w[0] = 1.0f, w[1] = 0.0f;    // N = 4: angles 0 and pi / 2
        w[2] = 0.0f, w[3] = 1.0f;
    }
    else
    {
        const float step = 0.7853982f / (float) (n / 8);
        for (std::int32_t j = 0; j <= quarter; ++j)
        {
            w[2 * j] = std::cos ((float) j * step);
            w[2 * j + 1] = std::sin ((float) j * step);
        }
        w[2 * quarter] = 0.0f;    // exactly pi / 2
        w[2 * quarter + 1] = 1.0f;
    }
    ip[0] = n;
    ip[1] = quarter;
}

// In-place forward transform of m = N/2 interleaved complex values (negative exponent): radix-4
// stages (a radix-2 stage first when log2 m is odd), outputs in bit-reversed order, then the
// bit-reversal permutation. Twiddle e^(-2 pi i t / s) is the conjugate of w at index 2 t m / s.
void CtlmfFFTGen::complexTransform (float* a) const
{
    const std::int32_t m = transformLength / 2;
    int log2m = 0;
    while ((1 << log2m) < m)
        ++log2m;

    // The table covers angles up to pi / 2; beyond, cos (pi/2 + a) = -sin a, sin (pi/2 + a) = cos a.
    const std::int32_t quarter = transformLength / 4;
    auto twiddle = [&] (std::int32_t t, std::int32_t span, float& c, float& s) {
        const auto index = (std::int32_t) (2ll * t * m / span);
        if (index <= quarter)
        {
            c = w[2 * index];
            s = -w[2 * index + 1];
        }
        else
        {
            c = -w[2 * (index - quarter) + 1];
            s = -w[2 * (index - quarter)];
        }
    };

    std::int32_t span = m;
    if (log2m % 2 == 1)
    {
        const std::int32_t half = span / 2;
        for (std::int32_t t = 0; t < half; ++t)
        {
            float c, s;
            twiddle (t, span, c, s);
            for (std::int32_t j = t; j < m; j += span)
            {
                float* x0 = a + 2 * j;
                float* x1 = a + 2 * (j + half);
                const float dr = x0[0] - x1[0], di = x0[1] - x1[1];
                x0[0] += x1[0];
                x0[1] += x1[1];
                x1[0] = dr * c - di * s;
                x1[1] = dr * s + di * c;
            }
        }
        span = half;
    }

    for (; span >= 4; span /= 4)
    {
        const std::int32_t q = span / 4;
        for (std::int32_t t = 0; t < q; ++t)
        {
            float c1, s1;
            twiddle (t, span, c1, s1);
            const float c2 = c1 * c1 - s1 * s1, s2 = 2.0f * c1 * s1;
            const float c3 = c2 * c1 - s2 * s1, s3 = c2 * s1 + s2 * c1;
            for (std::int32_t j = t; j < m; j += span)
            {
                float* x0 = a + 2 * j;
                float* x1 = a + 2 * (j + q);
                float* x2 = a + 2 * (j + 2 * q);
                float* x3 = a + 2 * (j + 3 * q);
                const float b0r = x0[0] + x2[0], b0i = x0[1] + x2[1];
                const float b1r = x0[0] - x2[0], b1i = x0[1] - x2[1];
                const float b2r = x1[0] + x3[0], b2i = x1[1] + x3[1];
                // (x1 - x3) times -i
                const float b3r = x1[1] - x3[1], b3i = x3[0] - x1[0];

                x0[0] = b0r + b2r, x0[1] = b0i + b2i;
                const float er = b0r - b2r, ei = b0i - b2i;
                x1[0] = er * c2 - ei * s2, x1[1] = er * s2 + ei * c2;
                const float fr = b1r + b3r, fi = b1i + b3i;
                x2[0] = fr * c1 - fi * s1, x2[1] = fr * s1 + fi * c1;
                const float gr = b1r - b3r, gi = b1i - b3i;
                x3[0] = gr * c3 - gi * s3, x3[1] = gr * s3 + gi * c3;
            }
        }
    }

    for (std::int32_t i = 0, j = 0; i < m; ++i)
    {
        if (i < j)
        {
            std::swap (a[2 * i], a[2 * j]);
            std::swap (a[2 * i + 1], a[2 * j + 1]);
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

// Z = FFT of the N/2 complex values (x[2j] + i x[2j+1]) gives the real spectrum by
// X[k] = E + e^(-2 pi i k / N) O, with E = (Z[k] + conj Z[N/2-k]) / 2 and
// O = (Z[k] - conj Z[N/2-k]) / 2i; bins k and N/2 - k are made together in place.
void CtlmfFFTGen::realForward (float* a)
{
    const std::int32_t m = transformLength / 2;
    complexTransform (a);

    const float z0r = a[0], z0i = a[1];
    a[0] = z0r + z0i;
    a[1] = z0r - z0i;

    for (std::int32_t k = 1; k <= m / 2; ++k)
    {
        const std::int32_t l = m - k;
        const float ar = a[2 * k], ai = a[2 * k + 1];
        const float br = a[2 * l], bi = a[2 * l + 1];
        const float c = w[2 * k], s = w[2 * k + 1];    // e^(-2 pi i k / N) = c - i s

        // k: E = ((A + conj B) / 2), O = -i (A - conj B) / 2
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
        const float or_ = 0.5f * (ai + bi), oi = -0.5f * (ar - br);
        a[2 * k] = er + (or_ * c + oi * s);
        a[2 * k + 1] = ei + (oi * c - or_ * s);

        if (l != k)
        {
            // N/2 - k: E' = conj E, O' = conj O, twiddle -(c + i s).
            a[2 * l] = er - (or_ * c + oi * s);
            a[2 * l + 1] = -ei + (oi * c - or_ * s);
        }
    }
}

void CtlmfFFTGen::realInverse (float* a)
{
    const std::int32_t m = transformLength / 2;
    const float x0 = a[0], xm = a[1];
    a[0] = 0.5f * (x0 + xm);
    a[1] = 0.5f * (x0 - xm);

    for (std::int32_t k = 1; k <= m / 2; ++k)
    {
        const std::int32_t l = m - k;
        const float xr = a[2 * k], xi = a[2 * k + 1];
        const float yr = a[2 * l], yi = a[2 * l + 1];    // X[N/2 - k]
        const float c = w[2 * k], s = w[2 * k + 1];

        // E = (X[k] + conj X[N/2-k]) / 2, O = (X[k] - conj X[N/2-k]) / 2 times (c + i s).
        const float er = 0.5f * (xr + yr), ei = 0.5f * (xi - yi);
        const float dr = 0.5f * (xr - yr), di = 0.5f * (xi + yi);
        const float or_ = dr * c - di * s, oi = dr * s + di * c;
        // Z[k] = E + i O, Z[N/2-k] = conj E + i conj O.
        a[2 * k] = er - oi;
        a[2 * k + 1] = ei + or_;
        if (l != k)
        {
            a[2 * l] = er + oi;
            a[2 * l + 1] = -ei + or_;
        }
    }

    // Inverse transform as the conjugate of the forward transform of the conjugate.
    for (std::int32_t j = 0; j < m; ++j)
        a[2 * j + 1] = -a[2 * j + 1];
    complexTransform (a);
    for (std::int32_t j = 0; j < m; ++j)
        a[2 * j + 1] = -a[2 * j + 1];
}

void CtlmfFFTGen::forward (float* dst, const float* src)
{
    if (ip[0] < transformLength)
        buildTables();
    prepareFrame (dst, src);
    realForward (dst);
}

void CtlmfFFTGen::inverse (float* dst, const float* src)
{
    if (ip[0] < transformLength)
        buildTables();
    std::memcpy (work, src, (size_t) transformLength * sizeof (float));
    realInverse (work);
    std::memcpy (dst, work, (size_t) frameSize * sizeof (float));
    tlmfVecScale (dst, frameSize, 2.0f);
}

} // namespace tulmar
