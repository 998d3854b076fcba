/*
 * Checks the small value types used to report and hand over results: a status that collects
 * messages, a type-erased holder, and exceptions with composed texts. Each test builds its own
 * objects, so no state passes between them and their order doesn't matter. The status tests follow
 * messages from construction through adding and merging to the joined text; the holder tests store
 * a value, then cast or compare it.
 */
#include "dsp/framework/AlgorithmExceptions.h"
#include "dsp/framework/Any.h"
#include "dsp/framework/Range.h"
#include "dsp/framework/ReferenceWrapper.h"
#include "dsp/framework/Result.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tulmar;

TEST (Result, MessagesAreJoinedAndOnlyNonEmptyOnesAreAddedAtConstruction)
{
    EXPECT_EQ (Result (true).getMessage(), "");
    EXPECT_EQ (Result (false, "").getNumMessages(), 0u);
    EXPECT_EQ (Result (false, std::string()).getNumMessages(), 0u);

    Result okWithMessage (true, "note");
    EXPECT_TRUE (okWithMessage.isOk());
    EXPECT_EQ (okWithMessage.getMessage(), "note");

    Result r (false, "a");
    r.addError ("b");
    EXPECT_EQ (r.getMessage(), "a; b");

    // Adding differs from constructing: an empty text given to addError is kept as a message and
    // turns an ok result into a failed one, so the count goes from 0 to 1.
    Result ok (true);
    ok.addError ("");
    EXPECT_FALSE (ok.isOk());
    EXPECT_EQ (ok.getNumMessages(), 1u);
}

TEST (Result, MergeAndMergeWithPrefix)
{
    // A failure without a message must survive the merge, so success can't be derived from the
    // message count, which stays 0 here.
    Result r (true);
    r.merge (Result (false));
    EXPECT_FALSE (r.isOk());
    EXPECT_EQ (r.getNumMessages(), 0u);

    Result prefixed (true);
    prefixed.mergeWithPrefix ("invalid input", Result (false, "m"));
    EXPECT_FALSE (prefixed.isOk());
    EXPECT_EQ (prefixed.getMessage(), "invalid input: m");

    // Merging a Result into itself doubles its messages without touching freed memory.
    Result self (false, "x");
    // The merge turns one message into two, and the prefixed merge appends both again as "p: x",
    // which makes four. Appending while walking the same list would risk reading storage that has
    // just been reallocated.
    self.merge (self);
    self.mergeWithPrefix ("p", self);
    EXPECT_EQ (self.getMessage(), "x; x; p: x; p: x");

    Result copy (self);
    copy.addError ("y");
    EXPECT_EQ (self.getNumMessages(), 4u);
}

TEST (Any, CastsOnlyToTheExactHeldType)
{
    any value (5);
    EXPECT_EQ (value.type(), typeid (int));
    EXPECT_EQ (any_cast<int> (value), 5);
    EXPECT_THROW (any_cast<float> (value), bad_any_cast);
    EXPECT_THROW (any_cast<unsigned int> (value), bad_any_cast);

    // 64-bit values: long long and long are different types on this platform.
    any wide ((long long) 1 << 40);
    EXPECT_EQ (any_cast<long long> (wide), 1LL << 40);
    // long and long long are distinct types even where both have 64 bits, so the cast throws
    // although the value would fit.
    if constexpr (! std::is_same_v<long, long long>)
    {
        EXPECT_THROW (any_cast<long> (wide), bad_any_cast);
    }

    any empty;
    EXPECT_FALSE (empty.hasValue());
    EXPECT_EQ (empty.type(), typeid (void));
    EXPECT_THROW (any_cast<int> (empty), bad_any_cast);
}

TEST (Any, CopiesAreIndependentAndCompareByValue)
{
    any first (std::vector<int> { 1, 2, 3 });
    any copy (first);
    copy.reset();
    EXPECT_TRUE (first.hasValue());
    EXPECT_EQ (any_cast<std::vector<int>> (first).size(), 3u);

    EXPECT_TRUE (any (1.5f).equals (any (1.5f)));
    EXPECT_FALSE (any (1.5f).equals (any (1.5)));
    EXPECT_TRUE (any().equals (any()));

    const int x = 1, y = 1;
    EXPECT_TRUE (any (ReferenceWrapper<const int> (x)).equals (any (ReferenceWrapper<const int> (x))));
    // x and y both hold 1, so this shows that wrapped references compare by address and not by
    // value.
    EXPECT_FALSE (any (ReferenceWrapper<const int> (x)).equals (any (ReferenceWrapper<const int> (y))));

    Range<float> unset;
    EXPECT_TRUE (any (unset).equals (any (Range<float>())));
    EXPECT_FALSE (any (unset).equals (any (Range<float> (0.0f, 1.0f))));
    EXPECT_TRUE (any (optional<Range<int>>()).equals (any (optional<Range<int>>())));

    // Values without == (e.g. a meter's record type) can be held; copies then compare unequal.
    struct NoEquality
    {
        int x;
    };
    any records (std::vector<NoEquality> { { 1 } });
    EXPECT_FALSE (records.equals (any (records)));
    EXPECT_EQ (any_cast<std::vector<NoEquality>> (records)[0].x, 1);

    any assigned;
    assigned.assign (new any::TypedValue<bool> (true));
    EXPECT_TRUE (any_cast<bool> (assigned));
}

namespace
{
struct Polymorphic
{
    // The virtual destructor makes typeid look at the object itself, so a Polymorphic pointer to a
    // Derived is named as Derived.
    virtual ~Polymorphic() = default;
};
struct Derived : Polymorphic
{
};
} // namespace

TEST (AlgorithmExceptions, TextsFollowTheMessageRule)
{
    // A text has up to three parts: the source type in brackets, a fixed sentence, and the details
    // after a colon. A null source drops the brackets, and empty details drop the colon too.
    const AlgorithmExceptions::CannotPrepare noSource (nullptr, "details");
    EXPECT_STREQ (noSource.what(), "Cannot prepare instance: details");

    const AlgorithmExceptions::InvalidState noDetails (nullptr, "");
    EXPECT_STREQ (noDetails.what(), "Instance is in an invalid state");

    // The dynamic type of the source, as the platform names it.
    Derived derived;
    const Polymorphic* source = &derived;
    const AlgorithmExceptions::InvalidArgument withSource (source, "d");
    EXPECT_EQ (std::string (withSource.what()), "[" + std::string (typeid (Derived).name()) + "] Invalid argument(s) given: d");

    const AlgorithmExceptions::InvalidParameterValue parameter (nullptr, "sampleRate", "value: 0; violated condition: > 0");
    EXPECT_STREQ (parameter.what(), "Invalid parameter value: key: sampleRate; value: 0; violated condition: > 0");

    const AlgorithmExceptions::MissingRequiredParameter missing (nullptr, "sampleRate");
    EXPECT_STREQ (missing.what(), "Missing required parameter: sampleRate");

    EXPECT_STREQ (AlgorithmExceptions::CannotProcess (nullptr, "").what(), "Instance cannot process");
    EXPECT_STREQ (AlgorithmExceptions::CannotComputeAuxOutput (nullptr, "").what(), "Instance cannot compute aux output");

    // The keyword, the tulmar namespace and the spaces are removed, so "struct  a b" shrinks to
    // "ab".
    EXPECT_EQ (AlgorithmExceptions::Error::cleanTypeName ("class tulmar::Metering::TruePeakMeter"), "Metering::TruePeakMeter");
    EXPECT_EQ (AlgorithmExceptions::Error::cleanTypeName ("struct  a b"), "ab");

    try
    {
        throw AlgorithmExceptions::CannotProcess (nullptr, "x");
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Instance cannot process: x");
    }
}
