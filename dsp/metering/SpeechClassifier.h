#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/IntroducesLatency.h"
#include "dsp/metering/MeterParameters.h"
#include "dsp/metering/SpeechClassifierBase.h"

namespace tulmar::Metering
{

/** A speech classifier (made by a factory) as a mono algorithm: one block of fixed length in,
    one decision out.

    Preparing reads "classifierFactory" (SpeechClassifierBase::Factory, not null) and
    "sampleRate" (float, > 0), makes a fresh classifier through the factory and prepares it at
    that rate; a classifier that cannot be prepared makes the preparation fail. The parameters
    are not registered, so canPrepare does not check them. The input length is the classifier's
    maximum block (truncated), the latency the classifier's; both are defined only while
    prepared. reset resets the classifier in place; unprepare deletes it. */
class SpeechClassifier : public Algorithm<Vector<float>, SpeechClassifierBase::Class>,
                         public AlgorithmExtensions::IntroducesLatency
{
public:
    explicit SpeechClassifier (std::string instanceName = {});
    ~SpeechClassifier() override;

    static const Parameter<SpeechClassifierBase::Factory>& getClassifierFactoryParameter() { return MeterParameters::classifierFactory(); }
    static const Parameter<float>& getSampleRateParameter() { return MeterParameters::sampleRate(); }

    Specification<Vector<float>> getInputSpecification() const override;
    int getLatency() const override;

protected:
    void onPrepare (const ParameterMap& parameters) override;
    void onReset() override;
    void onUnprepare() override;
    void doProcess (const Vector<float>& input, SpeechClassifierBase::Class& output) override;

private:
    void deleteClassifier();

    SpeechClassifierBase* classifier = nullptr;
};

} // namespace tulmar::Metering
