#pragma once

#include "dsp/metering/SpeechClassifierBase.h"

namespace tulmar::Metering
{

/** The speech classifier of the dialogue loudness measurement: a SpeechClassifierBase over one
    dialogue classifier engine, whose state lives in one memory block that this object owns.

    It classifies blocks of sampleRate x 512 / 1000 samples (8192 at 16000 Hz) and its decisions
    lag by sampleRate x 1536 / 1000 samples (three blocks). The engine supports 16000, 32000,
    44100 and 48000 Hz: prepare fails for other rates and when no memory is left, and a
    classifier without an engine answers noDecisionYet. Allocates only in prepare and reset; one
    thread at a time. */
class DialogueClassifier : public SpeechClassifierBase
{
public:
    /** A new classifier without engine, owned by the caller: the "classifierFactory" that the
        measuring unit hands to its speech-gated meter. */
    static SpeechClassifierBase* create();

    DialogueClassifier() = default;
    ~DialogueClassifier() override;

    DialogueClassifier (const DialogueClassifier&) = delete;
    DialogueClassifier& operator= (const DialogueClassifier&) = delete;

    /** Frees an earlier engine, keeps the rate and starts a fresh engine for it. False when the
        rate is not supported or the memory could not be obtained (there is then no engine). */
    bool prepare (float sampleRate) override;

    /** Feeds the block to the engine: speech, noSpeech, or noDecisionYet during the engine's
        warm-up (2.048 s) and whenever there is no engine. */
    Class classify (const float* samples, std::int32_t count) override;

    /** Starts a fresh engine for the kept rate. */
    void reset() override;

    float getMaxInputBlockSize() override;
    std::int32_t getLatency() override;

private:
    void freeEngine();

    void* engineMemory = nullptr;
    float sampleRate = 0.0f;
};

} // namespace tulmar::Metering
