#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace Audio
{

class RegularFile;

/** An audio file opened for measuring, read from the start in blocks.

    Only regular files are opened (links are followed): a folder, a named pipe, a device or a
    socket is refused before anything is opened, so nothing ever waits on a pipe without a writer.
    The file's content decides its format (WAV, AIFF, FLAC, Ogg Vorbis); FLAC and Ogg Vorbis are
    read with our own decoders, which keep lengths in 64 bits and bring the channels into WAV
    order. The length is what the file really holds: a WAV or AIFF header that announces more
    audio than the file contains (a file written to a pipe, a file cut short) is corrected when
    the file is opened, a file that shrinks while it is read and a FLAC stream that ends early are
    corrected when reading reaches their end, and a FLAC stream that holds more than its header
    announces is read to its end. Nothing past where the data end is ever read as audio. Such
    corrections and damaged stretches of a stream are listed by `getProblems`, one sentence each.
    A WAV file whose format fields disagree is refused; one whose samples do not fill their bytes
    (12 bits in 2, 20 in 3) is read as it stores them, each sample left-justified.

    Used from one thread at a time (open on any thread, then read on one).

    @code
    juce::String error;
    if (auto source = Audio::AudioFileSource::open (file, error))
    {
        juce::AudioBuffer<float> block (source->getNumChannels(), 2048);
        while (source->read (block) > 0)
            measure (block);
        for (auto& problem : source->getProblems())
            warn (problem);
    }
    else
        fail (error);
    @endcode */
class AudioFileSource
{
public:
    /** Opens `file` and reads its header. On failure returns nullptr and sets `error` to one
        sentence that names the file and says what is wrong; `recognised` (when given) tells
        whether its content is audio of a format the source reads all the same, damaged or
        contradicting itself (true also when it opens). */
    static std::unique_ptr<AudioFileSource> open (const juce::File& file, juce::String& error, bool* recognised = nullptr);

    ~AudioFileSource();

    const juce::File& getFile() const noexcept { return file; }

    /** "WAV file", "AIFF file", "FLAC file", "Ogg-Vorbis file". */
    const juce::String& getFormatName() const noexcept { return formatName; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }

    /** The file's speakers: as a WAV or AIFF file names them, as FLAC and Ogg Vorbis define them
        for their channel count; for a file that names none, the first named layout of its
        channel count (see `defaultLayoutFor`). */
    const juce::AudioChannelSet& getChannelLayout() const noexcept { return layout; }

    /** Samples per channel that the file holds, as far as known: it shrinks while reading when a
        FLAC stream turns out to end early or the file itself shrinks. */
    juce::int64 getLengthInSamples() const noexcept;

    /** Whether the length is known from the start (every format but FLAC and Ogg Vorbis, whose
        streams can turn out shorter while they are read), short of a file that shrinks, whose
        data end where reading finds them end: reading many blocks at once then gives the same
        samples and results as reading them one by one. */
    bool hasFixedLength() const noexcept { return decoded == nullptr; }

    /** Samples per channel read so far. */
    juce::int64 getPosition() const noexcept { return position; }

    /** Fills every channel of `buffer` (from sample 0, all its samples) with the next samples of
        the file; channels the file lacks and samples past its end are silence. Returns how many
        samples came from the file: 0 once everything was read. */
    int read (juce::AudioBuffer<float>& buffer);

    /** Plain 16- and 24-bit and float WAV data is read and converted by the source itself (the
        same samples as through JUCE's reader, which reads it otherwise); false lets JUCE's reader
        read everything it can (to compare). Samples that do not fill their bytes are always read
        by the source. */
    void setPcmReadingEnabled (bool enabled) noexcept { pcmReadingEnabled = enabled; }

    /** What was found wrong with the file so far, one sentence each (without the file's name). */
    juce::StringArray getProblems() const;

    /** The layout a file of `numChannels` channels without speaker names is measured as: the
        first layout JUCE lists for that count that names its speakers (mono, stereo, LCR,
        quadraphonic, 5.0, 5.1, 7.0, 7.1, 7.0.2, 5.1.4, ...), else discrete channels. */
    static juce::AudioChannelSet defaultLayoutFor (int numChannels);

private:
    class DecodedStream;
    class WatchedStream;

    explicit AudioFileSource (const juce::File&);

    /** Reads up to `wanted` frames of the plain PCM data at the position into `buffer`, the rest
        of its samples silent; returns how many frames the file held. */
    int readPcm (juce::AudioBuffer<float>& buffer, int wanted);

    /** Reads the samples through JUCE's reader, as `readPcm`. */
    int readWithReader (juce::AudioBuffer<float>& buffer, int wanted);

    /** Checks a WAV file's format fields against each other and against JUCE's reading of them,
        and sets up samples that do not fill their bytes to be read here. Returns why the file is
        refused (one sentence naming it), or an empty text. */
    juce::String takeWavFormat (juce::int64 fileSize, const juce::File& opened);

    /** The data were found to end after `framesHeld` frames: the length ends there. */
    void dataEndAt (juce::int64 framesHeld);

    /** Where a WAV or AIFF file's audio data lie (a frame size of 0 when unknown), and how the
        source reads them when it reads them itself (`stream` set). */
    struct PcmData
    {
        juce::int64 dataStart = 0;
        int bytesPerFrame = 0;
        std::unique_ptr<juce::FileInputStream> stream;
        int bitsPerSample = 0;
        bool isFloat = false;
        /** Samples that do not fill their containers: the sample's bits (0: they fill them), read
            from containers of `containerBytes`; JUCE's reader cannot read them. */
        int justifiedBits = 0;
        int containerBytes = 0;
        std::vector<std::uint8_t> bytes;
        std::vector<float*> channels; ///< the buffer's, and `dropped` for channels it lacks
        std::vector<float> dropped;
    };

    const juce::File file;
    std::unique_ptr<RegularFile> regularFile; ///< keeps the checked file open: it is reached through it only
    std::unique_ptr<juce::AudioFormatReader> reader;
    WatchedStream* readerStream = nullptr; ///< the stream `reader` owns and reads
    std::unique_ptr<DecodedStream> decoded;
    juce::String formatName;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::AudioChannelSet layout;
    juce::int64 headerLength = 0;
    juce::int64 length = 0;
    juce::int64 position = 0;
    PcmData pcm;
    bool pcmReadingEnabled = true;

    JUCE_DECLARE_NON_COPYABLE (AudioFileSource)
};

} // namespace Audio
