/*
 * Sums the channels directly in output and scales once at the end, so no scratch buffer is needed.
 */
#include "dsp/framework/DownmixToMono.h"

#include "dsp/framework/VectorOperations.h"

#include <algorithm>
#include <stdexcept>

namespace tulmar
{

namespace
{
// Runs tlmfVecInit during static initialisation for its side effect; the stored result is not
// read.
[[maybe_unused]] const std::int32_t vectorOperationsReady = tlmfVecInit (-1);
} // namespace

void downmixToMono (const MultiChannel<Vector<float>>& input, Vector<float>& output)
{
    const int n = input.getNumSamples();
    if (n != output.numElements)
        throw std::runtime_error ("Number of samples in of input and output must match.");

    const int numChannels = input.getNumChannels();
    if (numChannels <= 0 || n <= 0)
        return;

    // Copying channel 0 overwrites old output, so nothing has to be cleared before the others are
    // added.
    std::copy_n (input[0].data, n, output.data);
    for (int c = 1; c < numChannels; ++c)
        tlmfVecAdd (output.data, input[c].data, n);
    tlmfVecScale (output.data, n, 1.0f / static_cast<float> (numChannels));
}

} // namespace tulmar
