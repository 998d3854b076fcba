/*
 * Runs a speech classifier engine inside one malloc block and translates its decision codes into
 * the base class's values. A null block pointer stands for "no engine", and prepare, classify and
 * freeEngine all keep to that meaning. prepare has to succeed before classify can give a decision;
 * reset is simply prepare at the remembered rate, so it can fail too.
 */
#include "dsp/metering/DialogueClassifier.h"

#include <cmath>
#include <cstdlib>

#include "dsp/metering/DialogueClassifierEngine.h"

namespace tulmar::Metering
{

SpeechClassifierBase* DialogueClassifier::create()
{
    return new DialogueClassifier();
}

DialogueClassifier::~DialogueClassifier()
{
    freeEngine();
}

void DialogueClassifier::freeEngine()
{
    std::free (engineMemory);
    engineMemory = nullptr;
}

bool DialogueClassifier::prepare (float newSampleRate)
{
    freeEngine();
    sampleRate = newSampleRate;

    const auto rate = (std::int32_t) sampleRate;
    const auto maxBlock = (std::uint32_t) getMaxInputBlockSize();
    // The size query and the init call must receive the same rate and block size, since both
    // derive the block's layout from them.
    const std::uint64_t size = dialogueClassifierGetMemorySize (rate, maxBlock);
    engineMemory = std::malloc ((std::size_t) size);
    if (engineMemory == nullptr)
        return false;

    if (dialogueClassifierInit (engineMemory, size, rate, maxBlock) != 0)
    {
        freeEngine();
        return false;
    }
    return true;
}

SpeechClassifierBase::Class DialogueClassifier::classify (const float* samples, std::int32_t count)
{
    if (engineMemory == nullptr || count < 0)
        return noDecisionYet;

    // The engine takes at most one maximum block per call.
    const auto maxBlock = (std::int32_t) getMaxInputBlockSize();
    // The loop body runs once even for a count of 0, which fetches the engine's latest decision
    // without feeding it samples.
    std::int32_t decision = dialogueClassifierNoDecisionYet;
    do
    {
        const std::int32_t n = count < maxBlock ? count : maxBlock;
        decision = dialogueClassifierProcess (engineMemory, samples, (std::uint32_t) n);
        samples += n;
        count -= n;
    } while (count > 0 && maxBlock > 0);

    switch (decision)
    {
        case dialogueClassifierSpeech:
            return speech;
        case dialogueClassifierNoSpeech:
            return noSpeech;
        default:
            return noDecisionYet;
    }
}

void DialogueClassifier::reset()
{
    prepare (sampleRate);
}

float DialogueClassifier::getMaxInputBlockSize()
{
    return sampleRate * 512.0f / 1000.0f;
}

std::int32_t DialogueClassifier::getLatency()
{
    // At 44100 Hz this is 67737.6, rounded to 67738.
    return (std::int32_t) std::nearbyint (sampleRate * 1536.0f / 1000.0f);
}

} // namespace tulmar::Metering
