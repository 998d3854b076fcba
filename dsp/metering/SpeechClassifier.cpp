/*
 * Runs a factory-made classifier as an algorithm and owns it through a raw pointer. Preparation
 * installs and sets up a fresh classifier, after which blocks are passed straight to it.
 * Unpreparing, a failed set-up and destruction share one delete helper, which also nulls the
 * pointer so that reset and the queries can tell whether a classifier exists.
 */
#include "dsp/metering/SpeechClassifier.h"

#include "dsp/framework/Keys.h"
#include "dsp/metering/MeteringKeys.h"

namespace tulmar::Metering
{

SpeechClassifier::SpeechClassifier (std::string instanceName) : Algorithm ("SpeechClassifier", std::move (instanceName))
{
}

SpeechClassifier::~SpeechClassifier()
{
    deleteClassifier();
}

void SpeechClassifier::deleteClassifier()
{
    delete classifier;
    classifier = nullptr;
}

void SpeechClassifier::onPrepare (const ParameterMap& parameters)
{
    const auto factory = getParameterValue (parameters, getClassifierFactoryParameter(), this);
    if (factory == nullptr)
        throw AlgorithmExceptions::InvalidParameterValue (this, Keys::classifierFactory, "the factory must not be null");

    SpeechClassifierBase* made = factory();
    if (made == nullptr)
        throw AlgorithmExceptions::CannotPrepare (this, "the classifier factory made no classifier");
    // The old classifier goes only once a new one exists, so a null factory or a null result
    // leaves the previous one in place.
    deleteClassifier();
    classifier = made;

    const float sampleRate = getParameterValue (parameters, getSampleRateParameter(), this);
    if (! classifier->prepare (sampleRate))
    {
        // Never leave a classifier installed (or this algorithm prepared) that could not be set up.
        deleteClassifier();
        throw AlgorithmExceptions::CannotPrepare (this, "the speech classifier could not be prepared");
    }
}

void SpeechClassifier::onReset()
{
    if (classifier != nullptr)
        classifier->reset();
}

void SpeechClassifier::onUnprepare()
{
    deleteClassifier();
}

Specification<Vector<float>> SpeechClassifier::getInputSpecification() const
{
    if (classifier == nullptr)
        return {};
    return Specification<Vector<float>> ((int) classifier->getMaxInputBlockSize());
}

int SpeechClassifier::getLatency() const
{
    return classifier != nullptr ? classifier->getLatency() : 0;
}

void SpeechClassifier::doProcess (const Vector<float>& input, SpeechClassifierBase::Class& output)
{
    // Relies on onPrepare having installed a classifier.
    output = classifier->classify (input.data, input.numElements);
}

} // namespace tulmar::Metering
