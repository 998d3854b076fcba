#pragma once

#include <cstdint>

namespace tulmar::Metering
{

/** A classifier that decides for every block of a mono stream whether it holds speech. The
    library only defines the interface; the measuring units supply the implementation through a
    factory (see DialogueClassifier). */
class SpeechClassifierBase
{
public:
    /** The decision for one block; consumers treat only `speech` as speech. */
    enum Class : std::int32_t
    {
        speech = 0,
        noSpeech = 1,
        noDecisionYet = 2    // not enough audio seen since prepare or reset
    };

    /** Function without arguments that returns a new classifier; the caller owns it and deletes
        it through the virtual destructor. */
    using Factory = SpeechClassifierBase* (*)();

    virtual ~SpeechClassifierBase() = default;

    /** Sets the classifier up for the input rate, discarding any earlier state; true on success. */
    virtual bool prepare (float sampleRate) = 0;

    /** Consumes one block of `count` samples (full scale +-1.0) and returns the current decision. */
    virtual Class classify (const float* samples, std::int32_t count) = 0;

    /** Back to the state right after prepare with the same rate (decisions restart with
        noDecisionYet). */
    virtual void reset() = 0;

    /** The block length in samples that classify takes, at the prepared rate. */
    virtual float getMaxInputBlockSize() = 0;

    /** The delay of the decisions in samples at the prepared rate. */
    virtual std::int32_t getLatency() = 0;
};

} // namespace tulmar::Metering
