#pragma once

// Parameter, runtime-parameter and aux-output keys of the meters. Every key is defined once
// here; the meters, the measuring units and the tests use these constants. Some stored keys keep
// historical spellings ("gatingThesholdInLUFS", "...Continious...") on purpose.

#include "dsp/framework/Keys.h"

namespace tulmar::Metering::Keys
{

} // namespace tulmar::Metering::Keys
