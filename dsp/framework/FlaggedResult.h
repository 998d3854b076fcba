#pragma once

#include "dsp/framework/Result.h"

namespace tulmar
{

/** A Result plus one flag. From a runtime parameter handler the flag means "offer the change to
    the children"; from an aux-output check it means "this algorithm knows the aux output and the
    Result is the final answer". */
struct FlaggedResult
{
    FlaggedResult (Result r, bool f) : result (std::move (r)), flag (f) {}

    /** Result(false) without a message, and the flag. */
    explicit FlaggedResult (bool f) : result (false), flag (f) {}

    /** The given Result, flag true. */
    static FlaggedResult handled (Result r) { return FlaggedResult (std::move (r), true); }

    /** Result(false, "requested aux output is not supported"), flag false. */
    static FlaggedResult notSupported() { return FlaggedResult (Result (false, "requested aux output is not supported"), false); }

    Result result;
    bool flag;
};

} // namespace tulmar
