#pragma once

#include "dsp/framework/MultiChannel.h"

namespace tulmar
{

/** Writes the average of all channels of input into output (channel 0, plus the others, times the
    float 1 / channel count). A block without channels leaves output untouched. Throws
    std::runtime_error "Number of samples in of input and output must match." when the lengths
    differ. Allocates nothing. */
void downmixToMono (const MultiChannel<Vector<float>>& input, Vector<float>& output);

} // namespace tulmar
