#pragma once

#include <cstdint>

namespace Audio
{

/** Makes the plug-in wrappers' own message thread cheap while it serves no editor.

    Without an open editor, JUCE's LV2 and VST3 wrappers on Linux deliver messages (timers,
    asynchronous updates) on a thread of their own, "JUCE Plugin Message Thread", that looks for
    messages and then sleeps for one millisecond, again and again: a thousand wake-ups a second,
    most of what an idle meter costs its host. `relaxSoon` lets the kernel end that thread's sleeps
    up to `relaxedSlackNs` late (its timer slack), so it wakes about ten times a second instead;
    messages, and a host's calls that wait for that thread, then wait at most about that long
    (nothing without an editor needs them sooner: the constant log's timer ticks once a second).
    While an editor is open the host drives the message loop and that thread does not run; when
    the editor closes, the wrappers start a new one.

    Any other message thread (a host's own, the Standalone's main thread) is left alone. */
class PluginMessageThreadSlack
{
public:
    /** How late the wrapper's message thread may wake, in nanoseconds. */
    static constexpr std::uint64_t relaxedSlackNs = 100'000'000;

    /** The name of the wrappers' message thread. */
    static const char* const pollingThreadName;

    /** Posts `relaxThisThread` to the message thread. Call it when a host-facing processor is
        made and when its editor goes away. Any thread; never throws. */
    static void relaxSoon() noexcept;

    /** On the calling thread: when it is the wrappers' message thread, sets its timer slack to
        `relaxedSlackNs` and returns true; otherwise changes nothing and returns false. */
    static bool relaxThisThread() noexcept;
};

} // namespace Audio
