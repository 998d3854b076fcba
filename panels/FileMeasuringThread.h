#pragma once

#include "engine/PluginProcessor.h"
#include "panels/FileInfo.h"
#include "ui/toolkit/base/ScaleDescription.h"

#include <juce_core/juce_core.h>

/** The thread "FileMeterComponent" of a dropped-file window: measures the window's file with the
    window's private processor, standing in for the processor's audio thread. An audio file is fed
    block by block as fast as the processor measures (`Audio::FileFeeder`); a session file is read
    and taken on instead (`Audio::SessionFile`). Along the way it keeps the file information
    current, asks the window to repaint at most every 51 ms, asks it to show the whole file once the
    processor has re-initialised, widens the loudness scale when the file is louder than it, and
    writes the compliance summary at the end. A file or session that cannot be measured leaves a
    sentence in the file information and the processor as it was.

    The thread writes the processor's settings and configuration only with the message manager
    locked, and gives up that lock's wait when asked to stop; the listener's calls come on the
    thread and must not wait for the message thread. Stopping (the destructor or `stop`) signals
    the thread and waits until it has left: it checks once per block, and is never killed.

    @code
    FileMeasuringThread thread (processor, file, window);
    thread.startThread();
    ...
    const auto info = thread.getInfo(); // any thread
    @endcode */
class FileMeasuringThread : public juce::Thread
{
public:
    /** What the window is told, on the measuring thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The file information changed; repaint (asked at most every 51 ms, and at the end). */
        virtual void repaintRequested() = 0;
        /** The first block was fed, or the processor re-initialised its measurement: show
            `range`, the whole file, from now on (the window does so 500 ms later, when the first
            history has come in). */
        virtual void wholeFileShouldBeShown (const Audio::TimeRange& range) = 0;
        /** The file was louder than the history's scale: use `scale` from now on. */
        virtual void loudnessScaleWidened (const tulmar::ScaleDescription& scale) = 0;
    };

    /** The processor and the listener must outlive the thread. Not started. */
    FileMeasuringThread (Audio::PluginProcessor& processor, const juce::File& file, Listener& listener);

    /** Stops the thread (see `stop`). */
    ~FileMeasuringThread() override;

    /** Signals the thread to stop and waits until it has: within the block being fed. Message
        thread or any other but the measuring thread. */
    void stop();

    /** A copy of the file information. Any thread; never waits for the measuring thread longer
        than it takes to copy. */
    FileInfo getInfo() const;

    void run() override;

    /** The summary of `engine`'s measurement against its active profile: "Profile: " and the
        profile's name; once `progress` reaches 1, a line per judged value (integrated loudness,
        dialogue-gated loudness, loudness range, maximum momentary and short-term loudness, maximum
        true peak): "\n", the short name, " : ", the value with one decimal, " ", the profile
        value's unit and, when the value takes part in the verdict, " [COMPLIANT]" or
        " [NOT COMPLIANT]". A value that the profile lacks is listed with its number alone. While
        the engine's measured range is empty, nothing was measured and no line gets a verdict. Read
        the engine on the message thread or with the message manager locked. */
    static juce::String complianceSummary (Audio::Engine& engine, float progress);

    /** The history's loudness scale before anything is measured: (-59.000004, 0) and
        (-5.0000038, 1), unit "LUFS", not subdivided. */
    static tulmar::ScaleDescription createDefaultLoudnessScale();

    /** The gap between two repaint requests, at least. */
    static constexpr int repaintIntervalMs = 51;

private:
    void measureAudio();
    void measureSession();
    void update (const std::function<void (FileInfo&)>& change);
    void widenScaleToFit();
    void writeSummary();

    Audio::PluginProcessor& processor;
    Listener& listener;
    mutable juce::CriticalSection infoLock;
    FileInfo info;

    JUCE_DECLARE_NON_COPYABLE (FileMeasuringThread)
};
