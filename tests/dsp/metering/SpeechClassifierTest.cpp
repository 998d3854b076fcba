#include "dsp/metering/DialogueClassifier.h"
#include "dsp/metering/SpeechClassifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"
#include "support/Signals.h"

using namespace tulmar;
using tulmar::Metering::DialogueClassifier;
using tulmar::Metering::SpeechClassifier;
using tulmar::Metering::SpeechClassifierBase;

namespace
{

/** A classifier that counts what happens to it. */
struct CountingClassifier : SpeechClassifierBase
{
    // Static because the tests never see the instance: the algorithm creates it through a plain
    // function pointer. The values therefore carry over from one test to the next unless clear is
    // called first.
    static inline int made = 0, alive = 0, resets = 0, classified = 0;
    static inline bool prepareSucceeds = true;
    // Fractional so that the conversion to a whole block length shows: 8192.6 has to become 8192,
    // where rounding to nearest would give 8193.
    static inline float maxBlock = 8192.6f;

    CountingClassifier()
    {
        ++made;
        ++alive;
    }
    ~CountingClassifier() override { --alive; }

    // Call it only while no instance exists. It sets alive to 0, so an instance destroyed later
    // would take the count to -1.
    static void clear()
    {
        made = alive = resets = classified = 0;
        prepareSucceeds = true;
        maxBlock = 8192.6f;
    }

    bool prepare (float) override { return prepareSucceeds; }
    Class classify (const float*, std::int32_t) override
    {
        ++classified;
        return noSpeech;
    }
    void reset() override { ++resets; }
    float getMaxInputBlockSize() override { return maxBlock; }
    std::int32_t getLatency() override { return 24576; }

    static SpeechClassifierBase* create() { return new CountingClassifier(); }
};

SpeechClassifierBase* makeNothing()
{
    return nullptr;
}

// Taking the argument as Factory gives the stored value that exact type even for nullptr, so the
// null case tests the pointer's value and not a type mismatch.
ParameterMap classifierParameters (SpeechClassifierBase::Factory factory, float sampleRate = 16000.0f)
{
    ParameterMap map;
    map[Metering::Keys::classifierFactory] = any (factory);
    map[Keys::sampleRate] = any (sampleRate);
    return map;
}

} // namespace

TEST (SpeechClassifier, RunsItsClassifierPerBlock)
{
    CountingClassifier::clear();
    {
        SpeechClassifier algorithm ("c");
        algorithm.prepare (classifierParameters (CountingClassifier::create), true);
        EXPECT_EQ (CountingClassifier::made, 1);
        EXPECT_EQ (algorithm.getInputSpecification().getFixedValue(), 8192);
        EXPECT_EQ (algorithm.getLatency(), 24576);
        EXPECT_EQ (AlgorithmExtensions::getLatency (&algorithm), 24576);

        Vector<float> block (8192), shortBlock (8191);
        // Starts as the opposite of what the classifier answers, so the check below proves that
        // the decision was written.
        auto decision = SpeechClassifierBase::speech;
        algorithm.processOrThrow (block, decision);
        EXPECT_EQ (decision, SpeechClassifierBase::noSpeech);
        EXPECT_THROW (algorithm.processOrThrow (shortBlock, decision), AlgorithmExceptions::CannotProcess);
        // Still 1: the block that is one sample short was refused before it reached the
        // classifier.
        EXPECT_EQ (CountingClassifier::classified, 1);

        // reset keeps the classifier; unprepare and prepare make a new one.
        algorithm.reset();
        EXPECT_EQ (CountingClassifier::made, 1);
        algorithm.unprepare();
        EXPECT_EQ (CountingClassifier::alive, 0);
        algorithm.prepare (classifierParameters (CountingClassifier::create), true);
        EXPECT_EQ (CountingClassifier::made, 2);
        EXPECT_EQ (CountingClassifier::alive, 1);
    }
    // The scope above ends the algorithm's life while it is prepared, so its destructor has to
    // release the classifier.
    EXPECT_EQ (CountingClassifier::alive, 0);
}

TEST (SpeechClassifier, PreparationFailures)
{
    CountingClassifier::clear();
    SpeechClassifier algorithm ("c");

    // Not registered: the dry run passes, preparation throws.
    EXPECT_TRUE (algorithm.canPrepare (ParameterMap()).isOk());
    ParameterMap noFactory;
    noFactory[Keys::sampleRate] = any (16000.0f);
    EXPECT_THROW (algorithm.prepare (noFactory, true), AlgorithmExceptions::MissingRequiredParameter);
    EXPECT_THROW (algorithm.prepare (classifierParameters (CountingClassifier::create, 0.0f), true),
                  AlgorithmExceptions::InvalidParameterValue);

    // A null factory, a factory that makes nothing and a classifier that cannot be prepared are
    // refused, and the algorithm does not count as prepared.
    EXPECT_THROW (algorithm.prepare (classifierParameters (nullptr), true), AlgorithmExceptions::InvalidParameterValue);
    EXPECT_THROW (algorithm.prepare (classifierParameters (makeNothing), true), AlgorithmExceptions::CannotPrepare);
    CountingClassifier::prepareSucceeds = false;
    EXPECT_THROW (algorithm.prepare (classifierParameters (CountingClassifier::create), true),
                  AlgorithmExceptions::CannotPrepare);
    EXPECT_FALSE (algorithm.isPrepared());
    // The last attempt did create a classifier before its prepare returned false; a count of 0
    // shows that it was destroyed again.
    EXPECT_EQ (CountingClassifier::alive, 0);

    CountingClassifier::prepareSucceeds = true;
    // The same object is used after all the failures, so none of them may leave state behind that
    // blocks a later preparation.
    algorithm.prepare (classifierParameters (CountingClassifier::create), true);
    EXPECT_TRUE (algorithm.isPrepared());
    EXPECT_EQ (CountingClassifier::alive, 1);
}

TEST (DialogueClassifier, TimingFollowsTheRate)
{
    std::unique_ptr<SpeechClassifierBase> classifier (DialogueClassifier::create());
    ASSERT_TRUE (classifier->prepare (16000.0f));
    EXPECT_EQ (classifier->getMaxInputBlockSize(), 8192.0f);
    EXPECT_EQ (classifier->getLatency(), 24576);
    ASSERT_TRUE (classifier->prepare (44100.0f));
    // A block lasts 0.512 s: 0.512 x 44100 = 22579.2. Three blocks are 67737.6 samples, and the
    // latency is reported as 67738, so it is not cut off.
    EXPECT_FLOAT_EQ (classifier->getMaxInputBlockSize(), 22579.2f);
    EXPECT_EQ (classifier->getLatency(), 67738);
}

TEST (DialogueClassifier, DecidesAfterThreeBlocksAndRestartsOnReset)
{
    std::unique_ptr<SpeechClassifierBase> classifier (DialogueClassifier::create());
    ASSERT_TRUE (classifier->prepare (16000.0f));
    const auto noise = orvala::test::pinkNoise (8192 * 5, -30.0);
    std::vector<SpeechClassifierBase::Class> decisions;
    for (int block = 0; block < 5; ++block)
        decisions.push_back (classifier->classify (noise.data() + 8192 * block, 8192));
    // Three blocks are the latency of 3 x 8192 = 24576 samples, so the fourth block brings the
    // first decision.
    for (int block = 0; block < 3; ++block)
        EXPECT_EQ (decisions[(size_t) block], SpeechClassifierBase::noDecisionYet);
    EXPECT_EQ (decisions[3], SpeechClassifierBase::noSpeech);

    // Without the reset the next block would be the sixth in a row and could still get a decision.
    classifier->reset();
    EXPECT_EQ (classifier->classify (noise.data(), 8192), SpeechClassifierBase::noDecisionYet);

    // A block longer than the engine's maximum is fed in pieces.
    EXPECT_EQ (classifier->classify (noise.data(), 8192 * 4), SpeechClassifierBase::noSpeech);
}

TEST (DialogueClassifier, UnsupportedRateFailsAndAnswersNoDecision)
{
    std::unique_ptr<SpeechClassifierBase> classifier (DialogueClassifier::create());
    // One block at 22050 Hz, 0.512 x 22050 = 11289.6, cut to whole samples.
    const std::vector<float> block (11289, 0.1f);
    EXPECT_EQ (classifier->classify (block.data(), 0), SpeechClassifierBase::noDecisionYet);
    EXPECT_FALSE (classifier->prepare (22050.0f));
    // Eight blocks are well past the three-block start-up, so the missing decision comes from the
    // failed preparation and not from the delay.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (classifier->classify (block.data(), (std::int32_t) block.size()), SpeechClassifierBase::noDecisionYet);
    classifier->reset();
    EXPECT_EQ (classifier->classify (block.data(), (std::int32_t) block.size()), SpeechClassifierBase::noDecisionYet);

    // Inside the algorithm the failure refuses the preparation.
    SpeechClassifier algorithm ("c");
    EXPECT_THROW (algorithm.prepare (classifierParameters (DialogueClassifier::create, 22050.0f), true),
                  AlgorithmExceptions::CannotPrepare);
    EXPECT_FALSE (algorithm.isPrepared());
}
