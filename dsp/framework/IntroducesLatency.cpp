/*
 * Finds an algorithm's latency with a run-time cast, so callers need not know which algorithms
 * have one.
 */
#include "dsp/framework/IntroducesLatency.h"

#include "dsp/framework/AlgorithmBase.h"

namespace tulmar::AlgorithmExtensions
{

int getLatency (const AlgorithmBase* algorithm)
{
    if (const auto* latent = dynamic_cast<const IntroducesLatency*> (algorithm))
        return latent->getLatency();
    return 0;
}

} // namespace tulmar::AlgorithmExtensions
