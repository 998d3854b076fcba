// Audio files opened for measuring: what is refused, lengths as the files really hold them,
// FLAC read whole and as JUCE reads it, damaged streams reported, layouts of unnamed channels.

#include "engine/files/AudioFileSource.h"
#include "engine/files/FlacDecoder.h"
#include "support/AudioFileWriting.h"
#include "support/FlacFixtures.h"
#include "support/ScratchFolder.h"
#include "support/Signals.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Audio::AudioFileSource;
using Audio::FlacDecoder;
using CS = juce::AudioChannelSet;
using orvala::test::Channels;
using orvala::test::ScratchFolder;

/** Writes `channels` with a JUCE writer of `format` (16-bit at 48 kHz unless given). */
void writeAudio (juce::AudioFormat& format, const juce::File& file, const Channels& channels, double rate = 48000.0,
                 int bits = 16)
{
    orvala::test::writeAudioFile (format, file, channels, rate, bits);
}

/** Everything the source delivers, read in blocks of 1000, and the samples that came from the file. */
struct ReadResult
{
    juce::AudioBuffer<float> audio;
    juce::int64 fromFile = 0;
};

ReadResult readAll (AudioFileSource& source)
{
    ReadResult result;
    juce::AudioBuffer<float> block (source.getNumChannels(), 1000);
    result.audio.setSize (source.getNumChannels(), 0);
    for (int got; (got = source.read (block)) > 0;)
    {
        const int start = result.audio.getNumSamples();
        result.audio.setSize (source.getNumChannels(), start + got, true);
        for (int c = 0; c < source.getNumChannels(); ++c)
            result.audio.copyFrom (c, start, block, c, 0, got);
        result.fromFile += got;
    }
    return result;
}

/** The samples JUCE's own reader of the file gives (the first `numSamples`, or all). */
juce::AudioBuffer<float> readWithJuce (const juce::File& file, juce::int64 numSamples = -1)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "JUCE reads no " << file.getFullPathName();
        return {};
    }
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) (numSamples < 0 ? reader->lengthInSamples : numSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numSamples)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) numSamples) != 0)
            return false;
    return true;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

void writeBytes (const juce::File& file, const void* data, size_t size)
{
    file.deleteFile();
    ASSERT_TRUE (file.appendData (data, size));
}

/** Offset of the first occurrence of `tag` in `bytes`. */
size_t find (const juce::MemoryBlock& bytes, const char* tag)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, tag, 4) == 0)
            return i;
    ADD_FAILURE() << "no " << tag;
    return 0;
}

/** Opens `file`, which must read exactly as `expected`, without problems. */
void expectReadsAs (const juce::File& file, const juce::AudioBuffer<float>& expected)
{
    juce::String error;
    const auto source = AudioFileSource::open (file, error);
    ASSERT_NE (source, nullptr) << error;
    const auto read = readAll (*source);
    ASSERT_EQ (read.fromFile, expected.getNumSamples());
    EXPECT_TRUE (sameSamples (read.audio, expected, expected.getNumSamples()));
    EXPECT_TRUE (source->getProblems().isEmpty()) << source->getProblems().joinIntoString ("\n");
}

/** Damages `numBytes` in the middle of `file` (whose intact bytes are `original`): the damage is
    reported, the length stays, and the last `tail` samples still read as `expected`'s (they
    keep their place in time). */
void expectDamageReported (const juce::File& file, const juce::MemoryBlock& original, size_t numBytes,
                           const juce::AudioBuffer<float>& expected, int tail)
{
    auto damaged = original;
    for (size_t i = original.getSize() / 2; i < original.getSize() / 2 + numBytes; ++i)
        static_cast<char*> (damaged.getData())[i] ^= 0x5A;
    writeBytes (file, damaged.getData(), damaged.getSize());

    juce::String error;
    const auto source = AudioFileSource::open (file, error);
    ASSERT_NE (source, nullptr) << error;
    const auto read = readAll (*source);
    EXPECT_EQ (read.fromFile, expected.getNumSamples());
    for (int c = 0; c < expected.getNumChannels(); ++c)
        EXPECT_EQ (std::memcmp (read.audio.getReadPointer (c, read.audio.getNumSamples() - tail),
                                expected.getReadPointer (c, expected.getNumSamples() - tail), (size_t) tail * sizeof (float)),
                   0)
            << c;
    ASSERT_EQ (source->getProblems().size(), 1);
    EXPECT_TRUE (source->getProblems()[0].contains ("damaged")) << source->getProblems()[0];
}

Channels tone (double seconds, int numChannels = 1, double rate = 48000.0)
{
    return Channels ((size_t) numChannels, orvala::test::sine (rate, seconds, 997.0, -6.0));
}

/** A byte source over memory, for the decoder on its own. */
class MemoryBytes : public Audio::StreamDecoder::ByteSource
{
public:
    explicit MemoryBytes (std::vector<std::uint8_t> b) : bytes (std::move (b)) {}
    std::size_t read (void* destination, std::size_t n) override
    {
        n = std::min<std::size_t> (n, bytes.size() - (size_t) position);
        std::memcpy (destination, bytes.data() + position, n);
        position += n;
        return n;
    }
    bool setPosition (std::uint64_t p) override { return p <= bytes.size() && ((position = p), true); }
    std::uint64_t getPosition() override { return position; }
    std::uint64_t getLength() override { return bytes.size(); }

private:
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
};
} // namespace

TEST (AudioFileSource, OpensOnlyRegularFilesAndNeverWaits)
{
    ScratchFolder scratch;
    const auto wav = scratch.folder.getChildFile ("tone.wav");
    juce::WavAudioFormat wavFormat;
    writeAudio (wavFormat, wav, tone (0.1));

    const auto pipe = scratch.folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto folderLink = scratch.folder.getChildFile ("folder.wav");
    ASSERT_EQ (::symlink (scratch.folder.getFullPathName().toRawUTF8(), folderLink.getFullPathName().toRawUTF8()), 0);
    const auto fileLink = scratch.folder.getChildFile ("link.wav");
    ASSERT_EQ (::symlink (wav.getFullPathName().toRawUTF8(), fileLink.getFullPathName().toRawUTF8()), 0);
    const auto text = scratch.folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");
    const auto badFlac = scratch.folder.getChildFile ("bad.flac");
    writeBytes (badFlac, "fLaC\x80\x00\x00\x05garbage", 16);

    struct Case
    {
        juce::File file;
        const char* expected; // in the error; nullptr: opens
    };

    for (const auto& c : { Case { wav, nullptr }, Case { fileLink, nullptr },
                           Case { scratch.folder.getChildFile ("missing.wav"), "no such file" },
                           Case { scratch.folder, "is a folder" }, Case { folderLink, "is a folder" },
                           Case { pipe, "is a named pipe" }, Case { juce::File ("/dev/null"), "is a device" },
                           Case { text, "not an audio file" }, Case { badFlac, "damaged or unsupported FLAC file" } })
    {
        const auto start = std::chrono::steady_clock::now();
        juce::String error;
        const auto source = AudioFileSource::open (c.file, error);
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5)) << c.file.getFullPathName();

        if (c.expected == nullptr)
        {
            ASSERT_NE (source, nullptr) << error;
            EXPECT_EQ (source->getLengthInSamples(), 4800);
            EXPECT_TRUE (error.isEmpty());
        }
        else
        {
            EXPECT_EQ (source, nullptr) << c.file.getFullPathName();
            EXPECT_TRUE (error.contains (c.expected)) << error;
            EXPECT_TRUE (error.contains (c.file.getFullPathName())) << error;
        }
    }
}

TEST (AudioFileSource, LengthIsWhatTheFileHoldsWhateverTheHeaderAnnounces)
{
    ScratchFolder scratch;
    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    const auto audio = tone (2.0, 2);

    struct Case
    {
        const char* name;
        juce::AudioFormat& format;
        std::function<void (juce::MemoryBlock&)> damage; // changes the written file's bytes
        juce::int64 held;
    };

    const auto cutToOneSecond = [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 48000 * 2 * 2); };
    const auto asFromAPipe = [] (juce::MemoryBlock& b)
    {
        // Sizes a writer to a pipe cannot go back to fill in; then 1 s of the data is gone too.
        const juce::uint32 unknown = 0xFFFFFFFF;
        std::memcpy (static_cast<char*> (b.getData()) + 4, &unknown, 4);
        std::memcpy (static_cast<char*> (b.getData()) + find (b, "data") + 4, &unknown, 4);
        b.setSize (b.getSize() - 48000 * 2 * 2);
    };
    const auto headerOnly = [] (juce::MemoryBlock& b) { b.setSize (find (b, "data") + 8); };

    for (const auto& c : { Case { "complete WAV", wavFormat, nullptr, 96000 }, Case { "WAV cut short", wavFormat, cutToOneSecond, 48000 },
                           Case { "WAV written to a pipe", wavFormat, asFromAPipe, 48000 },
                           Case { "WAV of a header only", wavFormat, headerOnly, 0 },
                           Case { "AIFF cut short", aiffFormat, cutToOneSecond, 48000 } })
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch.folder.getChildFile (&c.format == &wavFormat ? "file.wav" : "file.aif");
        writeAudio (c.format, file, audio);
        auto bytes = bytesOf (file);
        if (c.damage)
            c.damage (bytes);
        writeBytes (file, bytes.getData(), bytes.getSize());

        juce::String error;
        const auto source = AudioFileSource::open (file, error);
        ASSERT_NE (source, nullptr) << error;
        EXPECT_EQ (source->getLengthInSamples(), c.held);

        const auto read = readAll (*source);
        EXPECT_EQ (read.fromFile, c.held);
        if (c.held > 0)
        {
            EXPECT_TRUE (sameSamples (read.audio, readWithJuce (file, c.held), (int) c.held));
        }

        const auto problems = source->getProblems();
        if (c.held == 96000)
            EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
        else
        {
            ASSERT_EQ (problems.size(), 1);
            EXPECT_TRUE (problems[0].contains ("holds only " + juce::String (c.held / 48000.0, 1) + " s")) << problems[0];
        }
    }
}

TEST (AudioFileSource, ReadsFlacExactlyAsTheSameWavAndReportsDamage)
{
    // The reference is a WAV file written from the same samples at the same bit depth, read by
    // JUCE: the samples (and so every figure) of a FLAC file are those of its WAV twin. (JUCE's
    // own FLAC reader shifts negative numbers, which the sanitizer pass refuses.)
    ScratchFolder scratch;
    juce::FlacAudioFormat flacFormat;
    juce::WavAudioFormat wavFormat;
    const auto file = scratch.folder.getChildFile ("tone.flac");
    const auto twin = scratch.folder.getChildFile ("tone.wav");

    for (const int bits : { 16, 24 })
    {
        SCOPED_TRACE (bits);
        writeAudio (flacFormat, file, tone (1.5, 2, 44100.0), 44100.0, bits);
        writeAudio (wavFormat, twin, tone (1.5, 2, 44100.0), 44100.0, bits);

        juce::String error;
        auto source = AudioFileSource::open (file, error);
        ASSERT_NE (source, nullptr) << error;
        EXPECT_EQ (source->getFormatName(), "FLAC file");
        EXPECT_EQ (source->getSampleRate(), 44100.0);
        EXPECT_EQ (source->getChannelLayout(), CS::stereo());
        expectReadsAs (file, readWithJuce (twin));
    }

    const auto original = bytesOf (file);
    const auto juceSamples = readWithJuce (twin);

    // Cut: the stream ends early; what it holds is read, and the end is found while reading.
    auto cut = original;
    cut.setSize (original.getSize() / 2);
    writeBytes (file, cut.getData(), cut.getSize());
    {
        juce::String error;
        auto source = AudioFileSource::open (file, error);
        ASSERT_NE (source, nullptr) << error;
        const auto read = readAll (*source);
        EXPECT_GT (read.fromFile, 10000);
        EXPECT_LT (read.fromFile, juceSamples.getNumSamples() * 3 / 4);
        EXPECT_EQ (source->getLengthInSamples(), read.fromFile);
        EXPECT_TRUE (sameSamples (read.audio, juceSamples, (int) read.fromFile));
        ASSERT_EQ (source->getProblems().size(), 1);
        EXPECT_TRUE (source->getProblems()[0].contains ("announces 1.5 s")) << source->getProblems()[0];
    }

    // Damaged in the middle: reported; the audio after the damage keeps its place in time.
    expectDamageReported (file, original, 40, juceSamples, 10000);
}

TEST (AudioFileSource, ReadsOggVorbisAsJuceDoesInWavOrderAndReportsDamage)
{
    ScratchFolder scratch;
    juce::OggVorbisAudioFormat oggFormat;
    const auto file = scratch.folder.getChildFile ("tone.ogg");

    // Stereo: the codec's samples as JUCE's reader gives them.
    writeAudio (oggFormat, file, tone (6.0, 2), 48000.0, 16);
    const auto juceSamples = readWithJuce (file);
    expectReadsAs (file, juceSamples);

    // Damaged in the middle: reported; the audio after the damage keeps its place in time.
    expectDamageReported (file, bytesOf (file), 40, juceSamples, 48000);

    // 7.1 is stored L C R Lss Rss Ls Rs LFE; it is read in WAV order, L R C LFE Ls Rs Lss Rss.
    // (Not 5.1: the system's encoder leaks memory setting up six channels.)
    Channels eightChannels (8, std::vector<float> (48000, 0.0f));
    eightChannels[1] = orvala::test::sine (48000.0, 1.0, 60.0, -6.0);  // centre
    eightChannels[7] = orvala::test::sine (48000.0, 1.0, 60.0, -20.0); // LFE
    writeAudio (oggFormat, file, eightChannels, 48000.0, 16);
    juce::String error;
    auto source = AudioFileSource::open (file, error);
    ASSERT_NE (source, nullptr) << error;
    const auto& layout = source->getChannelLayout();
    EXPECT_EQ (layout.getTypeOfChannel (2), CS::centre);
    EXPECT_EQ (layout.getTypeOfChannel (3), CS::LFE);
    const auto read = readAll (*source);
    const double expectedDb[] { -100.0, -100.0, -6.0, -20.0, -100.0, -100.0, -100.0, -100.0 };
    for (int c = 0; c < 8; ++c)
        EXPECT_NEAR (juce::Decibels::gainToDecibels (read.audio.getMagnitude (c, 4800, 38400), -100.0f), expectedDb[c],
                     expectedDb[c] < -99.0 ? 50.0 : 3.0) << c;
}

TEST (AudioFileSource, ReadsFlacStreamsLongerThanTwoToThe32Samples)
{
    // 12.5 hours at 96 kHz in constant frames: quiet, and full scale in the last frame.
    const std::uint64_t total = 4'320'000'000ull;
    const std::uint32_t blockSize = 65535;
    const auto lastFrame = (total - 1) / blockSize;
    const auto bytes = orvala::test::constantFlacStream (96000, 1, total, blockSize,
                                                         [lastFrame] (std::uint64_t frame) { return (std::int16_t) (frame == lastFrame ? 32767 : 100); },
                                                         total);

    MemoryBytes memory (bytes);
    FlacDecoder decoder (memory);
    ASSERT_TRUE (decoder.open()) << decoder.getError();
    EXPECT_EQ (decoder.getLengthInSamples(), total);

    float samples[20];
    float* channels[] { samples };
    for (const auto& [at, value] : { std::pair { total / 2, 100.0f / 32768.0f }, std::pair { total - 20, 32767.0f / 32768.0f } })
    {
        ASSERT_TRUE (decoder.seek (at));
        ASSERT_EQ (decoder.read (channels, 1, 20), 20);
        EXPECT_NEAR (samples[19], value, 1e-6f) << at;
    }
    EXPECT_EQ (decoder.read (channels, 1, 20), 0);
    EXPECT_FALSE (decoder.getDamage().any());

    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("long.flac");
    writeBytes (file, bytes.data(), bytes.size());
    juce::String error;
    const auto source = AudioFileSource::open (file, error);
    ASSERT_NE (source, nullptr) << error;
    EXPECT_EQ (source->getLengthInSamples(), (juce::int64) total);
}

TEST (AudioFileSource, FilesWithoutSpeakerNamesGetTheFirstNamedLayoutOfTheirCount)
{
    struct Case
    {
        int numChannels;
        CS expected;
    };

    for (const auto& c : { Case { 1, CS::mono() }, Case { 2, CS::stereo() }, Case { 6, CS::create5point1() },
                           Case { 8, CS::create7point1() }, Case { 9, CS::create7point0point2() }, Case { 10, CS::create5point1point4() },
                           Case { 12, CS::create7point1point4() }, Case { 13, CS::discreteChannels (13) } })
        EXPECT_EQ (AudioFileSource::defaultLayoutFor (c.numChannels), c.expected) << c.numChannels;

    // A 10-channel WAV names no speakers; it is read with the first named 10-channel layout.
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("ten.wav");
    juce::WavAudioFormat wavFormat;
    writeAudio (wavFormat, file, tone (0.1, 10));
    juce::String error;
    const auto source = AudioFileSource::open (file, error);
    ASSERT_NE (source, nullptr) << error;
    EXPECT_EQ (source->getChannelLayout(), CS::create5point1point4());
}

TEST (AudioFileSource, ReadsWavDataOfEveryKindAsJuceDoes)
{
    // 8-, 16-, 24-bit and float WAV files of 1, 2 and 6 channels, whole and cut off in the middle
    // of a frame: the source (which reads plain 16-, 24-bit and float data itself) gives exactly
    // the samples of JUCE's reader, block after block, silence past what the file holds included.
    ScratchFolder scratch;
    juce::WavAudioFormat wavFormat;
    auto noisy = orvala::test::whiteNoise (30000, -1.0, 17);
    noisy[5] = 1.0f;
    noisy[6] = -1.0f;
    noisy[7] = 0.0f;

    for (int bits : { 8, 16, 24, 32 })
        for (int numChannels : { 1, 2, 6 })
            for (bool cut : { false, true })
            {
                SCOPED_TRACE (testing::Message() << bits << " bits, " << numChannels << " channels" << (cut ? ", cut" : ""));
                Channels audio;
                for (int c = 0; c < numChannels; ++c)
                    audio.emplace_back (noisy.begin() + c * 1000, noisy.begin() + c * 1000 + 20000);
                const auto file = scratch.folder.getChildFile ("file.wav");
                writeAudio (wavFormat, file, audio, 48000.0, bits);
                if (cut)
                {
                    auto bytes = bytesOf (file);
                    bytes.setSize (bytes.getSize() - 3 * (size_t) numChannels * 100 - 1);
                    writeBytes (file, bytes.getData(), bytes.getSize());
                }

                juce::String error;
                const auto ours = AudioFileSource::open (file, error);
                const auto juces = AudioFileSource::open (file, error);
                ASSERT_TRUE (ours != nullptr && juces != nullptr) << error;
                juces->setPcmReadingEnabled (false);

                juce::AudioBuffer<float> a (numChannels, 2048), b (numChannels, 2048);
                for (int block = 0; block < 11; ++block)
                {
                    a.clear();
                    b.setSize (numChannels, 2048);
                    for (int c = 0; c < numChannels; ++c)
                        b.clear (c, 0, 2048); // marked not clear, as the source leaves it
                    ASSERT_EQ (ours->read (a), juces->read (b)) << "block " << block;
                    ASSERT_TRUE (sameSamples (a, b, 2048)) << "block " << block;
                }
                EXPECT_EQ (ours->getLengthInSamples(), juces->getLengthInSamples());
            }
}

TEST (AudioFileSource, AFileThatShrinksWhileItIsReadEndsWhereItsDataEnd)
{
    // Cut after the first block, in the middle of a frame: what the file still holds is read
    // (every path: WAV read here, WAV and AIFF read by JUCE, FLAC), nothing after it, and the
    // cut is reported as a file cut short is.
    ScratchFolder scratch;
    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::FlacAudioFormat flacFormat;

    struct Case
    {
        const char* name;
        juce::AudioFormat& format;
        int bits;
        bool uncompressed; // its data, last in the file, cut to 23999 frames and a byte
    };

    for (const auto& c : { Case { "16-bit WAV", wavFormat, 16, true }, Case { "8-bit WAV", wavFormat, 8, true },
                           Case { "24-bit AIFF", aiffFormat, 24, true }, Case { "FLAC", flacFormat, 16, false } })
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch.folder.getChildFile (juce::String ("file") + c.format.getFileExtensions()[0]);
        writeAudio (c.format, file, tone (2.0, 2), 48000.0, c.bits);
        const auto size = file.getSize();
        std::vector<float> whole;
        {
            juce::String error;
            const auto intact = AudioFileSource::open (file, error);
            ASSERT_NE (intact, nullptr) << error;
            const auto read = readAll (*intact);
            whole.assign (read.audio.getReadPointer (0), read.audio.getReadPointer (0) + read.audio.getNumSamples());
        }

        juce::String error;
        const auto source = AudioFileSource::open (file, error);
        ASSERT_NE (source, nullptr) << error;
        std::vector<float> left;
        float pastTheData = 0.0f;
        juce::AudioBuffer<float> block (2, 1000);
        for (int n = -1; n != 0;)
        {
            if (! left.empty() && file.getSize() == size)
            {
                ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), c.uncompressed ? size - 72001 * 2 * c.bits / 8 + 1 : size / 2), 0);
            }
            n = source->read (block);
            left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
            if (n < block.getNumSamples())
                pastTheData = std::max (pastTheData, block.getMagnitude (n, block.getNumSamples() - n));
        }

        if (c.uncompressed)
        {
            EXPECT_EQ (left.size(), 23999u);
        }
        EXPECT_GT (left.size(), 1000u);
        EXPECT_LT (left.size(), 72000u);
        EXPECT_EQ (source->getLengthInSamples(), (juce::int64) left.size());
        EXPECT_TRUE (std::equal (left.begin(), left.end(), whole.begin()));
        EXPECT_EQ (pastTheData, 0.0f);
        ASSERT_EQ (source->getProblems().size(), 1);
        EXPECT_TRUE (source->getProblems()[0].contains ("announces 2.0 s of audio, but the file holds only")) << source->getProblems()[0];
    }
}

TEST (AudioFileSource, WavFormatFieldsThatDisagreeAreRefusedAndNarrowSamplesReadAsStored)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("fields.wav");
    const auto write = [&file] (const std::vector<std::uint8_t>& bytes) { writeBytes (file, bytes.data(), bytes.size()); };
    using orvala::test::WavFields;

    // A block smaller than the channels' whole bytes (the 7-bit file holds 16-bit stereo), and
    // other fields that contradict each other: refused, never read as silence of another length.
    const struct
    {
        WavFields fields;
        const char* expected;
    } refused[] = {
        { { 1, 2, 48000, 1, 7 }, "2 channels of 7-bit samples (1 byte each) but frames of only 1 byte" },
        { { 1, 2, 48000, 2, 16 }, "2 channels of 16-bit samples (2 bytes each) but frames of only 2 bytes" },
        { { 3, 2, 48000, 4, 16 }, "floating-point samples of 16 bits" },
        { { 1, 2, 48000, 4, 100 }, "integer samples of 100 bits" }, // JUCE would take 16 from the byte rate
        { { 0xfffe, 2, 48000, 4, 16, 24 }, "24 valid bits in samples of 16 bits" },
    };
    const std::vector<std::uint8_t> toneBytes (48000 * 4, 0x40);
    for (const auto& r : refused)
    {
        write (orvala::test::wavFile (r.fields, toneBytes));
        juce::String error;
        EXPECT_TRUE (AudioFileSource::open (file, error) == nullptr) << r.expected;
        EXPECT_TRUE (error.startsWith (file.getFullPathName() + " is a damaged WAV file: its header gives ")) << error;
        EXPECT_TRUE (error.contains (r.expected)) << error;
    }

    // Samples that do not fill their bytes: each read from the top of its container, the padding
    // below it (all ones here) ignored, scaled as JUCE scales the container's size.
    const struct
    {
        WavFields fields;
        int bits, containerBytes;
    } narrow[] = {
        { { 1, 2, 48000, 4, 12 }, 12, 2 },          { { 1, 2, 48000, 6, 20 }, 20, 3 },
        { { 0xfffe, 2, 48000, 6, 24, 20 }, 20, 3 }, { { 1, 2, 48000, 2, 7 }, 7, 1 },
        { { 1, 1, 44100, 4, 28 }, 28, 4 },
    };
    for (const auto& n : narrow)
    {
        SCOPED_TRACE (testing::Message() << n.bits << " bits in " << n.containerBytes << " bytes, tag " << n.fields.tag);
        const int numChannels = n.fields.numChannels;
        const std::int32_t top = (1 << (n.bits - 1)) - 1;
        std::vector<std::int32_t> samples;
        for (int i = 0; i < 4800; ++i)
            for (int c = 0; c < numChannels; ++c)
                samples.push_back (i == 0 ? (c == 0 ? -top - 1 : top) : (std::int32_t) std::lround (std::sin (i * 0.05 + c) * top * 0.9));
        write (orvala::test::wavFile (n.fields, orvala::test::justifiedSamples (samples, n.bits, n.containerBytes)));

        juce::String error;
        const auto source = AudioFileSource::open (file, error);
        ASSERT_NE (source, nullptr) << error;
        EXPECT_EQ (source->getNumChannels(), numChannels);
        const auto read = readAll (*source);
        ASSERT_EQ (read.fromFile, 4800);
        bool same = true;
        for (int i = 0; i < 4800; ++i)
            for (int c = 0; c < numChannels; ++c)
                same = same && read.audio.getSample (c, i) == (float) (std::int32_t) ((std::uint32_t) samples[(size_t) (i * numChannels + c)] << (32 - n.bits)) * (1.0f / (float) 0x7fffffff);
        EXPECT_TRUE (same);
        EXPECT_EQ (read.audio.getSample (0, 0), -1.0f);
        EXPECT_TRUE (source->getProblems().isEmpty()) << source->getProblems().joinIntoString ("\n");

        // Cut short, such a file is read as far as it goes, as any other.
        auto bytes = bytesOf (file);
        bytes.setSize (bytes.getSize() - 1001);
        writeBytes (file, bytes.getData(), bytes.getSize());
        const auto cut = AudioFileSource::open (file, error);
        ASSERT_NE (cut, nullptr) << error;
        const auto frameBytes = (size_t) (numChannels * n.containerBytes);
        EXPECT_EQ (readAll (*cut).fromFile, 4800 - (juce::int64) ((1001 + frameBytes - 1) / frameBytes));
        ASSERT_EQ (cut->getProblems().size(), 1);
        EXPECT_TRUE (cut->getProblems()[0].contains ("holds only")) << cut->getProblems()[0];
    }
}

TEST (AudioFileSource, AFlacStreamLongerThanItsHeaderSaysIsReadToItsEnd)
{
    // 10 s of stereo in frames of 4096, the value of each frame its number: the last samples are
    // those of the stream's last frame, whatever the header announces.
    const std::uint64_t held = 480000;
    const auto lastValue = (float) ((held - 1) / 4096 * 100) / 32768.0f;

    const struct
    {
        std::uint64_t announced;
        const char* warning; // nullptr: none
    } cases[] = {
        { 1000, "its header announces 1000 samples (0.0 s) of audio, but the stream holds 480000 samples (10.0 s); "
                "the header's length is wrong, and the whole stream was measured" },
        { 0, nullptr }, // the header says nothing: counted
        { held, nullptr },
    };

    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("long.flac");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.announced);
        const auto bytes = orvala::test::constantFlacStream (48000, 2, held, 4096,
                                                             [] (std::uint64_t frame) { return (std::int16_t) (frame * 100); }, c.announced);
        writeBytes (file, bytes.data(), bytes.size());

        juce::String error;
        const auto source = AudioFileSource::open (file, error);
        ASSERT_NE (source, nullptr) << error;
        EXPECT_EQ (source->getLengthInSamples(), (juce::int64) held);
        const auto read = readAll (*source);
        ASSERT_EQ (read.fromFile, (juce::int64) held);
        EXPECT_NEAR (read.audio.getSample (1, (int) held - 1), lastValue, 1e-6f);

        const auto problems = source->getProblems();
        ASSERT_EQ (problems.size(), c.warning != nullptr ? 1 : 0) << problems.joinIntoString ("\n");
        if (c.warning != nullptr)
        {
            EXPECT_EQ (problems[0], c.warning);
        }
    }
}
