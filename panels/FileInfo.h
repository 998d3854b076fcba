#pragma once

#include "engine/base/TimeRange.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** What the dropped-file window knows of the file it measures, and the lines it shows of it.
    A plain value: the measuring thread writes the window's copy under a lock, the window paints a
    copy. */
struct FileInfo
{
    /** The measured audio file or the reopened session file. */
    juce::File file;
    /** The part of the file fed so far: the end of the last fed block over the file's length. It
        ends somewhat above 1, because the last block is filled up with silence; exactly 1 for a
        reopened session. */
    float progress = 0.0f;
    /** The file's span, [0, length] at its sample rate; all zero until the file is read. */
    Audio::TimeRange range;
    /** The file's channel layout; empty until the file is read. */
    juce::AudioChannelSet layout;
    /** The compliance summary: "Profile: " and the profile's name, then (once the whole file was
        measured) one line per judged value. */
    juce::String summary;
    /** Why the file or session is not measured (one sentence), or empty. */
    juce::String error;
    /** What was found wrong with a file that was measured all the same, one sentence each. */
    juce::StringArray notes;

    /** The lines of the file-information block: "File: " and the name; "Length: " and "SR: "
        once the range has a rate; "ChannelLayout: "; the error, the notes and the summary's
        lines; "Progress: " and the whole percent while it is 99 or less (never beside an
        error). */
    juce::StringArray describe() const;

    /** A duration as the block shows it: [-]HH:MM:SS:mmm, leaving out leading zero parts (3723.5
        gives 01:02:03:500, 63.25 gives 01:03:250, 5.5 gives 05:500 and 0.25 gives :250). */
    static juce::String formatDuration (double seconds);
};
