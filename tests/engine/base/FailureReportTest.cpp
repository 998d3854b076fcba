/*
 * Checks that exceptions thrown by callbacks are caught and written to standard error, either once
 * per distinct failure or every time. Repeats are told apart by callback name and message
 * together, so "other" appears once for each of the two names.
 */
#include "engine/base/FailureReport.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>

namespace
{
/** What standard error receives while it lives. */
struct CapturedErrors
{
    // The stream must be declared before the saved pointer: members are initialised in declaration
    // order, and this initialiser already uses the stream's buffer.
    CapturedErrors() : previous (std::cerr.rdbuf (text.rdbuf())) {}
    ~CapturedErrors() { std::cerr.rdbuf (previous); }
    std::ostringstream text;
    std::streambuf* previous;
};
} // namespace

TEST (FailureReport, RepeatedFailuresOfACallbackAreWrittenOnce)
{
    CapturedErrors errors;
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_FALSE (Audio::guardedOnce ("test poll", [] { throw "cant find value for identifier"; }));
    EXPECT_FALSE (Audio::guardedOnce ("test poll", [] { throw std::runtime_error ("other"); }));
    EXPECT_TRUE (Audio::guardedOnce ("test poll", [] {}));
    Audio::reportFailureOnce ("test click", std::make_exception_ptr (std::runtime_error ("other")));
    Audio::reportFailureOnce ("test click", std::make_exception_ptr (std::runtime_error ("other")));

    EXPECT_EQ (errors.text.str(), "ORVALA: test poll failed: cant find value for identifier\n"
                                  "ORVALA: test poll failed: other\n"
                                  "ORVALA: test click failed: other\n");

    // The plain report writes every time.
    CapturedErrors again;
    // The inner capture takes over from the outer one and hands back to it when destroyed first.
    for (int i = 0; i < 2; ++i)
        Audio::guarded ("test handler", [] { throw std::runtime_error ("x"); });
    EXPECT_EQ (again.text.str(), "ORVALA: test handler failed: x\nORVALA: test handler failed: x\n");
}
