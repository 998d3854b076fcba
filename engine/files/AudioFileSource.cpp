#include "engine/files/AudioFileSource.h"

#include "engine/files/FlacDecoder.h"
#include "engine/files/PcmConversion.h"
#include "engine/files/RegularFile.h"
#include "engine/files/VorbisDecoder.h"
#include "engine/files/WavFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Audio
{

namespace
{
juce::String describeDuration (juce::int64 samples, double sampleRate)
{
    const double seconds = (double) samples / sampleRate;
    auto text = juce::String (seconds, 1) + " s";
    if (seconds >= 3600.0)
        text << " (" << juce::String (seconds / 3600.0, 1) << " h)";
    return text;
}

/** A length in samples and, after it, as a duration: "1000 samples (0.0 s)". */
juce::String describeLength (juce::int64 samples, double sampleRate)
{
    return juce::String (samples) + (samples == 1 ? " sample (" : " samples (") + describeDuration (samples, sampleRate) + ")";
}

/** Reads the audio data's place in a WAV or AIFF file from JUCE's memory-mapped reader of that
    format, which exposes it to subclasses only; nothing is mapped. */
struct MappedLayout : juce::MemoryMappedAudioFormatReader
{
    /** The whole frames of audio that a file of `fileSize` bytes holds from the data's start. */
    static juce::int64 framesHeld (const juce::MemoryMappedAudioFormatReader& mapped, juce::int64 fileSize)
    {
        const auto start = dataStart (mapped);
        const auto frameBytes = frameSize (mapped);
        return frameBytes > 0 ? std::max<juce::int64> (0, fileSize - start) / frameBytes : mapped.lengthInSamples;
    }

    static juce::int64 dataStart (const juce::MemoryMappedAudioFormatReader& mapped) { return mapped.*(&MappedLayout::dataChunkStart); }
    static int frameSize (const juce::MemoryMappedAudioFormatReader& mapped) { return (int) (mapped.*(&MappedLayout::bytesPerFrame)); }
};

/** The speakers of a decoded stream's channels, which come in WAV order (front left, front
    right, centre, LFE, back left, back right, back centre, side left, side right). */
juce::AudioChannelSet wavOrderLayout (int numChannels)
{
    using CS = juce::AudioChannelSet;
    switch (numChannels)
    {
        case 1: return CS::mono();
        case 2: return CS::stereo();
        case 3: return CS::createLCR();
        case 4: return CS::quadraphonic();
        case 5: return CS::create5point0();
        case 6: return CS::create5point1();
        case 7: return CS::channelSetWithChannels ({ CS::left, CS::right, CS::centre, CS::LFE, CS::centreSurround,
                                                     CS::leftSurroundSide, CS::rightSurroundSide });
        case 8: return CS::channelSetWithChannels ({ CS::left, CS::right, CS::centre, CS::LFE, CS::leftSurround,
                                                     CS::rightSurround, CS::leftSurroundSide, CS::rightSurroundSide });
        default: return AudioFileSource::defaultLayoutFor (numChannels);
    }
}
} // namespace

//==================================================================================================
/** A FLAC or Ogg Vorbis stream read through our decoders from a JUCE input stream. */
class AudioFileSource::DecodedStream : private StreamDecoder::ByteSource
{
public:
    DecodedStream (std::unique_ptr<juce::InputStream> input, bool isFlac)
        : stream (std::move (input))
    {
        auto& bytes = static_cast<ByteSource&> (*this);
        if (isFlac)
            decoder = std::make_unique<FlacDecoder> (bytes);
        else
            decoder = std::make_unique<VorbisDecoder> (bytes);
    }

    std::unique_ptr<juce::InputStream> stream;
    std::unique_ptr<StreamDecoder> decoder;

private:
    std::size_t read (void* destination, std::size_t numBytes) override
    {
        const auto got = stream->read (destination, (int) std::min<std::size_t> (numBytes, 1 << 30));
        return (std::size_t) std::max (0, got);
    }

    bool setPosition (std::uint64_t p) override { return stream->setPosition ((juce::int64) p); }
    std::uint64_t getPosition() override { return (std::uint64_t) stream->getPosition(); }
    std::uint64_t getLength() override { return (std::uint64_t) std::max<juce::int64> (0, stream->getTotalLength()); }
};

//==================================================================================================
/** The stream JUCE's WAV and AIFF readers read through. They fill a read that comes up short
    with silence, as if the file held it: this notes where the bytes ended. */
class AudioFileSource::WatchedStream : public juce::InputStream
{
public:
    explicit WatchedStream (std::unique_ptr<juce::InputStream> s) : stream (std::move (s)) {}

    /** Where a read since `forgetShortRead` first came up short (the first byte it lacked), or -1. */
    juce::int64 getShortReadEnd() const noexcept { return shortReadEnd; }
    void forgetShortRead() noexcept { shortReadEnd = -1; }

    juce::int64 getTotalLength() override { return stream->getTotalLength(); }
    bool isExhausted() override { return stream->isExhausted(); }
    juce::int64 getPosition() override { return stream->getPosition(); }
    bool setPosition (juce::int64 p) override { return stream->setPosition (p); }

    int read (void* destination, int numBytes) override
    {
        const auto at = stream->getPosition();
        const int got = stream->read (destination, numBytes);
        if (got < numBytes)
        {
            const auto end = at + std::max (0, got);
            shortReadEnd = shortReadEnd < 0 ? end : std::min (shortReadEnd, end);
        }
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> stream;
    juce::int64 shortReadEnd = -1;
};

//==================================================================================================
AudioFileSource::AudioFileSource (const juce::File& f) : file (f) {}

AudioFileSource::~AudioFileSource()
{
    reader.reset();
    decoded.reset();
}

juce::AudioChannelSet AudioFileSource::defaultLayoutFor (int count)
{
    for (const auto& set : juce::AudioChannelSet::channelSetsWithNumberOfChannels (count))
        if (! set.isDiscreteLayout() && set.getAmbisonicOrder() < 0)
            return set;
    return juce::AudioChannelSet::discreteChannels (count);
}

std::unique_ptr<AudioFileSource> AudioFileSource::open (const juce::File& file, juce::String& error, bool* recognised)
{
    bool recognisedHere = false;
    if (recognised == nullptr)
        recognised = &recognisedHere;
    *recognised = false;

    const auto path = file.getFullPathName();
    const auto failWith = [&error] (const juce::String& text) -> std::unique_ptr<AudioFileSource>
    {
        error = text;
        return nullptr;
    };

    std::unique_ptr<AudioFileSource> source (new AudioFileSource (file));
    source->regularFile = RegularFile::open (file, error);
    if (source->regularFile == nullptr)
        return nullptr;

    // Everything below reads the file through the descriptor checked when it was opened.
    const auto opened = source->regularFile->getOpenedFile();
    const auto fileSize = source->regularFile->getSize();
    auto fileStream = std::make_unique<juce::FileInputStream> (opened);
    if (fileStream->failedToOpen())
        return failWith ("cannot open " + path + ": " + fileStream->getStatus().getErrorMessage());
    std::unique_ptr<juce::InputStream> stream = std::make_unique<WatchedStream> (std::move (fileStream));

    char start[16] = {};
    const auto numStartBytes = stream->read (start, (int) sizeof (start));
    stream->setPosition (0);

    const auto startBytes = (std::size_t) std::max (0, numStartBytes);
    const bool isFlac = FlacDecoder::looksLikeFlac (start, startBytes);
    if (isFlac || VorbisDecoder::looksLikeOgg (start, startBytes))
    {
        auto decoded = std::make_unique<DecodedStream> (std::move (stream), isFlac);
        auto& decoder = *decoded->decoder;
        if (decoder.open())
        {
            *recognised = true;
            source->formatName = isFlac ? "FLAC file" : "Ogg-Vorbis file";
            source->sampleRate = decoder.getSampleRate();
            source->numChannels = decoder.getNumChannels();
            source->layout = wavOrderLayout (source->numChannels);
            source->headerLength = source->length = (juce::int64) decoder.getHeaderLengthInSamples();
            source->decoded = std::move (decoded);
            return source;
        }

        *recognised = std::memcmp (start, "ID3", 3) != 0;
        if (*recognised)
            return failWith (path + " is a damaged or unsupported " + (isFlac ? "FLAC" : "Ogg") + " file: " + juce::String (decoder.getError()));

        stream = std::move (decoded->stream); // an ID3 tag before something else: ask the other formats
        stream->setPosition (0);
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (int i = 0; i < formats.getNumKnownFormats() && source->reader == nullptr; ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (dynamic_cast<juce::FlacAudioFormat*> (format) != nullptr || dynamic_cast<juce::OggVorbisAudioFormat*> (format) != nullptr)
            continue; // ours read FLAC and Ogg Vorbis

        source->reader.reset (format->createReaderFor (stream.get(), false));
        if (source->reader == nullptr)
        {
            stream->setPosition (0);
            continue;
        }
        source->readerStream = static_cast<WatchedStream*> (stream.release()); // the reader owns it
        *recognised = true;

        auto& reader = *source->reader;
        source->formatName = reader.getFormatName();
        source->headerLength = source->length = std::max<juce::int64> (0, reader.lengthInSamples);

        if (source->formatName == "WAV file")
            if (const auto refusal = source->takeWavFormat (fileSize, opened); refusal.isNotEmpty())
                return failWith (refusal);

        // A header may announce more audio than the file holds (written to a pipe, cut short):
        // JUCE would read the missing part as silence.
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped;
        if (source->pcm.justifiedBits == 0)
            mapped.reset (format->createMemoryMappedReader (opened));
        if (mapped != nullptr)
        {
            source->length = std::min (source->length, MappedLayout::framesHeld (*mapped, fileSize));
            source->pcm.dataStart = MappedLayout::dataStart (*mapped);
            source->pcm.bytesPerFrame = MappedLayout::frameSize (*mapped);

            // Plain 16- and 24-bit and float WAV data is read and converted here, in one pass
            // and a read of the file per block, to the same samples JUCE's reader gives.
            const int bits = (int) reader.bitsPerSample;
            const bool plainPcm = ((bits == 16 || bits == 24) && ! reader.usesFloatingPointData) || (bits == 32 && reader.usesFloatingPointData);
            if (source->formatName == "WAV file" && plainPcm
                && MappedLayout::frameSize (*mapped) == bits / 8 * (int) reader.numChannels)
            {
                auto pcmStream = std::make_unique<juce::FileInputStream> (opened);
                if (! pcmStream->failedToOpen())
                {
                    source->pcm.stream = std::move (pcmStream);
                    source->pcm.bitsPerSample = bits;
                    source->pcm.isFloat = reader.usesFloatingPointData;
                }
            }
        }
        reader.lengthInSamples = source->length;
    }

    if (source->reader == nullptr)
        return failWith (path + " is not an audio file that can be read (WAV, AIFF, FLAC or Ogg Vorbis)");

    auto& reader = *source->reader;
    source->sampleRate = reader.sampleRate;
    source->numChannels = (int) reader.numChannels;

    if (! (source->sampleRate > 0.0) || source->numChannels < 1)
        return failWith (path + " holds no audio");

    source->layout = reader.getChannelLayout();
    if (source->layout.size() != source->numChannels || source->layout.isDiscreteLayout())
        source->layout = defaultLayoutFor (source->numChannels);

    return source;
}

//==================================================================================================
juce::int64 AudioFileSource::getLengthInSamples() const noexcept
{
    return decoded != nullptr ? (juce::int64) decoded->decoder->getLengthInSamples() : length;
}

int AudioFileSource::read (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const auto available = std::max<juce::int64> (0, getLengthInSamples() - position);
    int fromFile = (int) std::min<juce::int64> (numSamples, available);

    if (decoded != nullptr)
    {
        fromFile = decoded->decoder->read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), fromFile);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            if (c >= numChannels)
                buffer.clear (c, 0, numSamples);
            else if (fromFile < numSamples)
                buffer.clear (c, fromFile, numSamples - fromFile);
    }
    else if (numSamples > 0 && pcm.stream != nullptr
             && ((pcmReadingEnabled && buffer.getNumChannels() == numChannels) || pcm.justifiedBits > 0))
    {
        fromFile = readPcm (buffer, fromFile);
    }
    else if (numSamples > 0)
    {
        fromFile = readWithReader (buffer, fromFile);
    }

    position += numSamples;
    return fromFile;
}

int AudioFileSource::readPcm (juce::AudioBuffer<float>& buffer, int wanted)
{
    const int numSamples = buffer.getNumSamples();
    const auto bytesWanted = (std::size_t) wanted * (std::size_t) pcm.bytesPerFrame;
    if (pcm.bytes.size() < bytesWanted)
        pcm.bytes.resize (bytesWanted);

    int framesRead = 0;
    if (wanted > 0 && pcm.stream->setPosition (pcm.dataStart + position * pcm.bytesPerFrame))
    {
        const auto got = pcm.stream->read (pcm.bytes.data(), (int) bytesWanted);
        framesRead = std::max (0, got) / pcm.bytesPerFrame;
    }

    // Fewer frames than the length promised: the file has shrunk since it was opened.
    if (framesRead < wanted)
        dataEndAt (position + framesRead);

    // The file's channels go to the buffer's; those the buffer lacks are dropped.
    const int bufferChannels = buffer.getNumChannels();
    pcm.channels.resize ((std::size_t) numChannels);
    if (bufferChannels < numChannels && pcm.dropped.size() < (std::size_t) framesRead)
        pcm.dropped.resize ((std::size_t) framesRead);
    for (int c = 0; c < numChannels; ++c)
        pcm.channels[(std::size_t) c] = c < bufferChannels ? buffer.getWritePointer (c) : pcm.dropped.data();

    if (pcm.justifiedBits > 0)
        PcmConversion::justifiedToFloat (pcm.containerBytes, pcm.justifiedBits, pcm.bytes.data(), framesRead, numChannels,
                                         pcm.channels.data());
    else
        PcmConversion::toFloat (pcm.bitsPerSample, pcm.isFloat, pcm.bytes.data(), framesRead, numChannels, pcm.channels.data());

    for (int c = 0; c < bufferChannels; ++c)
    {
        const int from = c < numChannels ? framesRead : 0;
        if (from < numSamples)
            buffer.clear (c, from, numSamples - from);
    }
    return framesRead;
}

int AudioFileSource::readWithReader (juce::AudioBuffer<float>& buffer, int wanted)
{
    // Past the (corrected) length the reader gives silence; where the file ends before it, the
    // reader does too, and the stream tells where the bytes ended.
    readerStream->forgetShortRead();
    reader->read (&buffer, 0, buffer.getNumSamples(), position, true, true);

    const auto end = readerStream->getShortReadEnd();
    if (end < 0 || pcm.bytesPerFrame <= 0)
        return wanted;
    const auto held = std::max<juce::int64> (0, end - pcm.dataStart) / pcm.bytesPerFrame;
    if (held >= position + wanted)
        return wanted;

    // The file has shrunk since it was opened; a frame it cut in two is not audio either.
    dataEndAt (held);
    const int fromFile = (int) std::max<juce::int64> (0, held - position);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, fromFile, buffer.getNumSamples() - fromFile);
    return fromFile;
}

void AudioFileSource::dataEndAt (juce::int64 framesHeld)
{
    length = std::min (length, std::max<juce::int64> (0, framesHeld));
    if (reader != nullptr)
        reader->lengthInSamples = length;
}

juce::String AudioFileSource::takeWavFormat (juce::int64 fileSize, const juce::File& opened)
{
    const auto path = file.getFullPathName();
    const auto format = WavFormat::read (
        [this] (std::uint64_t offset, void* destination, std::size_t numBytes)
        {
            const auto at = (juce::int64) std::min<std::uint64_t> (offset, (std::uint64_t) std::numeric_limits<juce::int64>::max());
            return (std::size_t) std::max (0, regularFile->readAt (at, destination, (int) std::min<std::size_t> (numBytes, 1 << 20)));
        },
        (std::uint64_t) std::max<juce::int64> (0, fileSize));
    if (! format)
        return {}; // nothing this can tell JUCE's reader: read as it reads it

    auto disagreement = format->findDisagreement();
    if (disagreement.empty() && format->coding != WavFormat::Coding::other
        && (format->numChannels != (int) reader->numChannels || format->bitsPerSample != (int) reader->bitsPerSample))
        disagreement = "its header describes its samples in more than one way";
    if (! disagreement.empty())
        return path + " is a damaged WAV file: " + juce::String (disagreement);

    if (! format->isJustified() || ! format->hasData)
        return {};

    // JUCE's reader would step through frames of the wrong size and give silence: the samples
    // are read here, whatever `setPcmReadingEnabled` says.
    auto stream = std::make_unique<juce::FileInputStream> (opened);
    if (stream->failedToOpen())
        return "cannot open " + path + ": " + stream->getStatus().getErrorMessage();

    pcm.stream = std::move (stream);
    pcm.dataStart = (juce::int64) format->dataStart;
    pcm.bytesPerFrame = format->getFrameBytes();
    pcm.containerBytes = format->getContainerBytes();
    pcm.justifiedBits = format->validBitsPerSample;

    const auto announced = format->dataLength / (std::uint64_t) pcm.bytesPerFrame;
    headerLength = (juce::int64) std::min<std::uint64_t> (announced, (std::uint64_t) std::numeric_limits<juce::int64>::max());
    length = std::min (headerLength, std::max<juce::int64> (0, fileSize - pcm.dataStart) / pcm.bytesPerFrame);
    return {};
}

juce::StringArray AudioFileSource::getProblems() const
{
    juce::StringArray problems;

    const auto held = getLengthInSamples();
    if (held < headerLength)
        problems.add ("its header announces " + describeDuration (headerLength, sampleRate) + " of audio, but the file holds only "
                      + describeDuration (held, sampleRate) + "; only what the file holds was measured");
    else if (held > headerLength)
        problems.add ("its header announces " + describeLength (headerLength, sampleRate) + " of audio, but the stream holds "
                      + describeLength (held, sampleRate) + "; the header's length is wrong, and the whole stream was measured");

    if (decoded != nullptr)
    {
        // A frame cut off at the end belongs to the shortened length said above.
        const auto& damage = decoded->decoder->getDamage();
        if (damage.any() && (juce::int64) damage.firstPosition < held)
            problems.add ("the stream is damaged from " + describeDuration ((juce::int64) damage.firstPosition, sampleRate)
                          + " on (" + juce::String ((juce::int64) damage.numBadFrames) + " frames could not be decoded, "
                          + juce::String ((juce::int64) damage.numMisplacedSamples)
                          + " samples were missing or repeated); those parts were read as silence");
    }

    return problems;
}

} // namespace Audio
