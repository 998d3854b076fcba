#pragma once

#include "dsp/framework/AlgorithmBase.h"
#include "dsp/framework/MultiChannel.h"
#include "dsp/framework/Specification.h"

#include <exception>

namespace tulmar
{

/** The output type of meters whose results are only aux outputs. */
struct NoInputOrOutput_t
{
};

/** An algorithm that reads an In and writes an Out per block.

    Callers size their buffers from the maximum specifications and call processOrThrow for every
    block; process only checks the buffers against getInputSpecification / getOutputSpecification
    and doProcess does the work. */
template <typename In, typename Out>
class Algorithm : public AlgorithmBase
{
public:
    using InputType = In;
    using OutputType = Out;

    using AlgorithmBase::AlgorithmBase;

    /** Defaults to getInputSpecification. */
    virtual Specification<In> getMaxInputSpecification() const { return getInputSpecification(); }

    /** Defaults to an unconstrained specification. */
    virtual Specification<In> getInputSpecification() const { return {}; }

    /** Defaults to getOutputSpecification. */
    virtual Specification<Out> getMaxOutputSpecification() const { return getOutputSpecification(); }

    /** Defaults to an unconstrained (for scalars: empty) specification. */
    virtual Specification<Out> getOutputSpecification() const { return {}; }

    /** Checks only: "was not prepared", or the input and output checks under the prefixes
        "invalid input" and "invalid output". Exceptions become failed Results. */
    virtual Result process (const In& input, Out& output)
    {
        try
        {
            if (! isPrepared())
                return Result (false, "was not prepared");

            Result r (true);
            r.mergeWithPrefix ("invalid input", getInputSpecification().check (input));
            r.mergeWithPrefix ("invalid output", getOutputSpecification().check (output));
            return r;
        }
        catch (const std::exception& e)
        {
            return Result (false, e.what());
        }
        catch (...)
        {
            return Result (false, "unknown exception");
        }
    }

    /** process, then doProcess. Throws AlgorithmExceptions::CannotProcess with the joined messages
        when process fails; exceptions of doProcess pass through unchanged. */
    void processOrThrow (const In& input, Out& output)
    {
        const auto r = process (input, output);
        if (! r.isOk())
            throw AlgorithmExceptions::CannotProcess (this, r.getMessage());
        doProcess (input, output);
        setProcessed (true);
    }

protected:
    /** The derived class's work for one checked block. */
    virtual void doProcess (const In& input, Out& output) = 0;
};

} // namespace tulmar
