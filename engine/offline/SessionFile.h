#pragma once

#include "engine/offline/SessionFileFormat.h"
#include "engine/PluginProcessor.h"

#include <optional>

namespace Audio
{

/** Saves the configuration of a private offline processor as a session file and takes it on
    again (see `SessionFileFormat` for the bytes): the processor's host-state block, sample rate,
    block size and the WAVE channel mask of its main input bus. A reopened session has measured
    nothing.

    @code
    if (auto content = Audio::SessionFile::read (file, error))
        error = Audio::SessionFile::restore (processor, *content);
    @endcode */
class SessionFile
{
public:
    /** "orvala", the extension of session files, and the pattern that the save dialog offers. */
    static constexpr const char* fileExtension = "orvala";
    static constexpr const char* filePattern = "*.orvala";

    /** The whole session file that describes `processor` now: the magic and the tree
        "sessionState", as `juce::ValueTree::writeToStream` writes it. Message thread. */
    static juce::MemoryBlock create (PluginProcessor& processor);

    /** Writes `create` into `file`, replacing what it held only once the whole session is written
        (a failed write leaves the old file as it was). Returns why it failed, if it did. */
    static juce::Result save (PluginProcessor& processor, const juce::File& file);

    /** Reads and checks a session file: regular files only, at most
        `SessionFileFormat::maxFileSize` bytes, the exact layout. On failure returns nothing and
        sets `error` to one sentence. Any thread. */
    static std::optional<SessionFileFormat::Content> read (const juce::File& file, juce::String& error);

    /** The input layout a session names: `juce::AudioChannelSet::fromWaveChannelMask` of its mask
        (the mask's low 18 bits). */
    static juce::AudioChannelSet layoutOf (const SessionFileFormat::Content& content);

    /** Takes the session on (`PluginProcessor::restoreSession`). Returns an empty text, or why the
        processor cannot be so configured ("The session's ..."). Threads as `restoreSession`. */
    static juce::String restore (PluginProcessor& processor, const SessionFileFormat::Content& content);

    /** Where "Save as..." proposes to save the session of a measured file: its name with the
        extension "orvala", in the user's home folder. */
    static juce::File proposeFileFor (const juce::File& measured);
};

} // namespace Audio
