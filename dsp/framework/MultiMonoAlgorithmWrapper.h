#pragma once

#include "dsp/framework/Algorithm.h"
#include "dsp/framework/IntroducesLatency.h"
#include "dsp/framework/Keys.h"
#include "dsp/framework/MultiChannel.h"
#include "dsp/framework/Parameter.h"
#include "dsp/framework/ReferenceWrapper.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace tulmar
{

/** Runs one mono algorithm per channel: channel c of every block goes through algorithm c.

    Fill it with setAlgorithms (one algorithm per channel of the layout that will be passed as
    "channelLayout"), then prepare it like any algorithm; the mono algorithms are its children and
    are prepared with a copy of its whole parameter map. Its specifications are the intersection of
    the mono algorithms' ones, its latency their common latency. Used from one thread at a time. */
template <typename In, typename Out>
class MultiMonoAlgorithmWrapper : public Algorithm<MultiChannel<In>, MultiChannel<Out>>,
                                  public AlgorithmExtensions::IntroducesLatency
{
public:
    using MonoAlgorithm = Algorithm<In, Out>;
    using Base = Algorithm<MultiChannel<In>, MultiChannel<Out>>;
    using InputSpecification = Specification<MultiChannel<In>>;
    using OutputSpecification = Specification<MultiChannel<Out>>;
    using LayoutReference = ReferenceWrapper<MultiChannelLayout const>;

    /** The required parameter "channelLayout" (ReferenceWrapper<MultiChannelLayout const>). */
    static const Parameter<LayoutReference>& getChannelLayoutParameter()
    {
        static const Parameter<LayoutReference> parameter (Keys::channelLayout);
        return parameter;
    }

    explicit MultiMonoAlgorithmWrapper (std::string instanceName) : Base ("MultiMonoAlgorithmWrapper", std::move (instanceName))
    {
        this->registerParameter (getChannelLayoutParameter());
    }

    ~MultiMonoAlgorithmWrapper() override { releaseAlgorithms(); }

    /** Replaces the mono algorithms (deleting the old ones if owned). The same object may serve
        several channels; it becomes one child and, when owned, is deleted once. Throws
        AlgorithmExceptions::InvalidArgument "You must set at least one algorithm!" for an empty list. */
    void setAlgorithms (const std::vector<MonoAlgorithm*>& algorithms, bool takeOwnership)
    {
        if (algorithms.empty())
            throw AlgorithmExceptions::InvalidArgument (this, "You must set at least one algorithm!");

        releaseAlgorithms();
        channelAlgorithms = algorithms;
        ownsAlgorithms = takeOwnership;

        for (auto* algorithm : channelAlgorithms)
            if (std::find (distinctAlgorithms.begin(), distinctAlgorithms.end(), algorithm) == distinctAlgorithms.end())
                distinctAlgorithms.push_back (algorithm);

        for (auto* algorithm : distinctAlgorithms)
            this->addChild (algorithm, AlgorithmBase::ChildOptions::all, 0);
    }

    /** The algorithm of each channel, in channel order. */
    const std::vector<MonoAlgorithm*>& getChannelAlgorithms() const noexcept { return channelAlgorithms; }

    /** The channel layout of the last preparation ("empty" before). */
    const MultiChannelLayout& getChannelLayout() const noexcept { return *layout; }

    InputSpecification getMaxInputSpecification() const override
    {
        return combine<InputSpecification> ([] (const MonoAlgorithm& a) { return a.getMaxInputSpecification(); },
                                             "all algorithms must have compatible maximum input specifications");
    }

    InputSpecification getInputSpecification() const override
    {
        return combine<InputSpecification> ([] (const MonoAlgorithm& a) { return a.getInputSpecification(); },
                                             "all algorithms must have compatible input specifications");
    }

    OutputSpecification getMaxOutputSpecification() const override
    {
        return combine<OutputSpecification> ([] (const MonoAlgorithm& a) { return a.getMaxOutputSpecification(); },
                                              "all algorithms must have compatible output specifications");
    }

    OutputSpecification getOutputSpecification() const override
    {
        return combine<OutputSpecification> ([] (const MonoAlgorithm& a) { return a.getOutputSpecification(); },
                                              "all algorithms must have compatible output specifications");
    }

    /** Checks the buffers ("invalid input buffer" / "invalid output buffer"), then lets every mono
        algorithm check its channel. Exceptions of the specification getters pass through. */
    Result process (const MultiChannel<In>& input, MultiChannel<Out>& output) override
    {
        Result result (true);
        result.mergeWithPrefix ("invalid input buffer", getInputSpecification().check (input));
        result.mergeWithPrefix ("invalid output buffer", getOutputSpecification().check (output));
        if (! result.isOk())
            return result;

        const int numChannels = input.getNumChannels();
        if (numChannels > static_cast<int> (channelAlgorithms.size()))
        {
            // Only possible before preparation, when no layout guards the channel count.
            result.addError ("invalid input buffer: invalid number of channels: " + std::to_string (numChannels)
                             + "; expected: " + std::to_string (channelAlgorithms.size()));
            return result;
        }

        for (int c = 0; c < numChannels; ++c)
            forChannel (input, output, c, [&] (const In& in, auto& out) { result.merge (channelAlgorithms[(std::size_t) c]->process (in, out)); });
        return result;
    }

    /** The mono algorithms' common latency; throws AlgorithmExceptions::InvalidState "no algorithms
        were set" or "all algorithms must have the same latency". */
    int getLatency() const override
    {
        if (channelAlgorithms.empty())
            throw AlgorithmExceptions::InvalidState (this, "no algorithms were set");

        const int latency = AlgorithmExtensions::getLatency (channelAlgorithms.front());
        for (const auto* algorithm : distinctAlgorithms)
            if (AlgorithmExtensions::getLatency (algorithm) != latency)
                throw AlgorithmExceptions::InvalidState (this, "all algorithms must have the same latency");
        return latency;
    }

protected:
    Result validateParameters (const ParameterMap& parameters) override
    {
        if (channelAlgorithms.empty())
            return Result (false, "no algorithm was set");

        const auto* entry = findParameterValue<LayoutReference> (parameters, Keys::channelLayout, this);
        if (entry == nullptr)
            return Result (false, std::string ("Missing required parameter: ") + Keys::channelLayout);

        const int numChannels = any_cast<LayoutReference> (entry->second).get().getNumChannels();
        if (numChannels != static_cast<int> (channelAlgorithms.size()))
            return Result (false, "invalid number of channels: " + std::to_string (numChannels) + "; expected: "
                                      + std::to_string (channelAlgorithms.size()));
        return Result (true);
    }

    void onPrepare (const ParameterMap& parameters) override
    {
        layout = &getParameterValue (parameters, getChannelLayoutParameter(), this).get();
    }

    void doProcess (const MultiChannel<In>& input, MultiChannel<Out>& output) override
    {
        const int numChannels = std::min (input.getNumChannels(), static_cast<int> (channelAlgorithms.size()));

        for (int c = 0; c < numChannels; ++c)
            processChannel (input, output, c);
    }

private:
    void processChannel (const MultiChannel<In>& input, MultiChannel<Out>& output, int c)
    {
        forChannel (input, output, c, [&] (const In& in, auto& out) { channelAlgorithms[(std::size_t) c]->processOrThrow (in, out); });
    }

    /** Calls f with the input view and the output target of channel c. */
    template <typename Function>
    static void forChannel (const MultiChannel<In>& input, MultiChannel<Out>& output, int c, Function&& f)
    {
        if constexpr (std::is_same_v<Out, Vector<float>>)
        {
            auto target = output[c];
            f (input[c], target);
        }
        else
        {
            f (input[c], output[c]);
        }
    }

    template <typename SpecificationType, typename Getter>
    SpecificationType combine (Getter&& get, const char* incompatibleText) const
    {
        if (channelAlgorithms.empty())
            throw AlgorithmExceptions::InvalidState (this, "no algorithms were set");

        SpecificationType specification;
        if (layout->isGeneric())
            specification.numChannels.setFixed (layout->getNumChannels());
        else
            specification.channelLayout = *layout;

        specification.elementSpecification = get (*channelAlgorithms.front());
        if (channelAlgorithms.size() >= 2)
        {
            for (const auto* algorithm : distinctAlgorithms)
            {
                const auto other = get (*algorithm);
                if (! specification.elementSpecification.isCompatible (other).isOk())
                    throw AlgorithmExceptions::InvalidState (this, incompatibleText);
                specification.elementSpecification.intersect (other);
            }
        }
        return specification;
    }

    void releaseAlgorithms()
    {
        for (auto* algorithm : distinctAlgorithms)
        {
            this->removeChild (algorithm);
            if (ownsAlgorithms)
                delete algorithm;
        }
        distinctAlgorithms.clear();
        channelAlgorithms.clear();
        ownsAlgorithms = false;
    }

    std::vector<MonoAlgorithm*> channelAlgorithms;
    std::vector<MonoAlgorithm*> distinctAlgorithms;
    bool ownsAlgorithms = false;
    const MultiChannelLayout* layout = &MultiChannelLayout::Default;
};

} // namespace tulmar
