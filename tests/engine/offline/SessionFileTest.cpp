// Session files: the exact bytes, a round trip, and every damaged, hostile or unmeasurable session
// refused with a sentence while the processor keeps what it had.

#include "engine/offline/SessionFile.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include <sys/stat.h>

namespace
{
using Audio::SessionFile;
using Audio::SessionFileFormat;
using CS = juce::AudioChannelSet;
using orvala::test::ScratchFolder;

// Reads the stored reference session from the test source tree. The check inside is an EXPECT
// because a gtest ASSERT needs a function that returns void, so a missing file yields an empty
// block and the calling test runs on with it.
juce::MemoryBlock goldenSession()
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (juce::File (ORVALA_TESTS_SOURCE_DIR "/engine/offline/data/stereo-48000-2048.orvala").loadFileAsData (bytes));
    return bytes;
}

/** A session written the way JUCE writes trees, with the given values. */
juce::MemoryBlock sessionWith (const juce::var& rate, const juce::var& blockSize, const juce::var& mask)
{
    juce::ValueTree tree (SessionFileFormat::treeType);
    // The state is present but zero bytes long, so a refusal in these tests comes from the rate,
    // the block size or the mask and not from a missing setting.
    tree.setProperty (SessionFileFormat::stateProperty, juce::MemoryBlock(), nullptr);
    tree.setProperty (SessionFileFormat::sampleRateProperty, rate, nullptr);
    tree.setProperty (SessionFileFormat::blockSizeProperty, blockSize, nullptr);
    tree.setProperty (SessionFileFormat::channelMaskProperty, mask, nullptr);
    juce::MemoryOutputStream out;
    // The magic goes out raw, ahead of the tree, because it is not part of JUCE's tree format. A
    // reader has to step over it before it hands the rest to JUCE.
    out.write (SessionFileFormat::magic, SessionFileFormat::magicSize);
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Unpacks the block for the pointer-and-size parser. An empty optional means refusal, with the
// sentence left in `error`.
std::optional<SessionFileFormat::Content> parse (const juce::MemoryBlock& bytes, std::string& error)
{
    return SessionFileFormat::parse (bytes.getData(), bytes.getSize(), error);
}

/** A processor as the dropped-file window makes it, prepared for `layout`. */
std::unique_ptr<Audio::PluginProcessor> preparedProcessor (const CS& layout, double rate)
{
    auto processor = std::make_unique<Audio::PluginProcessor> (true);
    processor->setNonRealtime (true);
    // An empty string means success here. Otherwise the text is the reason for the refusal, and
    // comparing it with an empty string makes gtest print that reason.
    EXPECT_EQ (processor->prepareForOffline (layout, rate, 2048), juce::String());
    return processor;
}

TEST (SessionFile, BytesAreExactlyTheGoldenFileAndJuceReadsThem)
{
    orvala::test::ensureJuceStarted();
    const auto golden = goldenSession();
    const auto processor = preparedProcessor (CS::stereo(), 48000.0);

    EXPECT_EQ (SessionFile::create (*processor), golden);

    // Our reader and JUCE's agree on what the bytes hold.
    std::string error;
    const auto content = parse (golden, error);
    ASSERT_TRUE (content.has_value()) << error;
    EXPECT_EQ (content->sampleRate, 48000.0);
    EXPECT_EQ (content->blockSize, 2048);
    // One bit stands for one speaker: left is 1 and right is 2, so stereo is 1 + 2 = 3.
    EXPECT_EQ (content->channelMask, 3);
    // The property exists though it holds nothing, so the optional is filled and the vector inside
    // it is empty. Both halves are checked, since an empty optional would be a different result.
    ASSERT_TRUE (content->processorState.has_value());
    EXPECT_TRUE (content->processorState->empty());

    // Skips the ten characters of the magic, because JUCE's own reader expects the tree's type
    // name as the first byte.
    const auto tree = juce::ValueTree::readFromData (golden.begin() + 10, golden.getSize() - 10);
    EXPECT_EQ (tree.getType().toString(), "sessionState");
    EXPECT_EQ (tree.getNumProperties(), 4);
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_TRUE (tree.getProperty (SessionFileFormat::stateProperty).isBinaryData());
    // JUCE writes a type marker with each value, so a rate stored as an int instead of a double
    // would change the bytes even though the number is the same.
    EXPECT_TRUE (tree.getProperty (SessionFileFormat::sampleRateProperty).isDouble());
    EXPECT_TRUE (tree.getProperty (SessionFileFormat::blockSizeProperty).isInt());
    EXPECT_EQ ((int) tree.getProperty (SessionFileFormat::channelMaskProperty), 3);
}

TEST (SessionFile, FivePointOneAt44100RoundTripsOverAnOlderFile)
{
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("take1.orvala");
    // 22 characters repeated 100 times give 2200 bytes, more than the session needs. A save that
    // wrote over the start without dropping the rest would leave a tail, and the byte comparison
    // below would show it.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("an older, longer file ", 100)));

    const auto measured = preparedProcessor (CS::create5point1(), 44100.0);
    ASSERT_TRUE (SessionFile::save (*measured, file).wasOk());
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (written, SessionFile::create (*measured));

    juce::String error;
    const auto content = SessionFile::read (file, error);
    ASSERT_TRUE (content.has_value()) << error;
    // This processor has not been prepared, so the layout, rate and block size checked below can
    // only have come from the session.
    Audio::PluginProcessor reopened (true);
    EXPECT_EQ (SessionFile::restore (reopened, *content), juce::String());

    EXPECT_EQ (reopened.getChannelLayoutOfBus (true, 0), CS::create5point1());
    EXPECT_EQ (reopened.getEngine().getIOManager().getInternalLayout(), CS::create5point1());
    EXPECT_EQ (reopened.getSampleRate(), 44100.0);
    EXPECT_EQ (reopened.getBlockSize(), 2048);
    // Restoring sets up the engine but measures nothing, so no measured range may appear.
    EXPECT_FALSE (reopened.getEngine().getMeasuredRange().has_value());
    EXPECT_FALSE (reopened.getEngine().getRealtimeParameters().isRestoringState.value.load());

    // The .wav ending gives way to .orvala, and the proposal lands in the home folder instead of
    // beside the audio file.
    EXPECT_EQ (SessionFile::proposeFileFor (juce::File ("/music/take1.wav")),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("take1.orvala"));
    // A name that already ends in .orvala does not get the ending twice.
    EXPECT_EQ (SessionFile::proposeFileFor (file).getFileName(), "take1.orvala");
}

TEST (SessionFile, UnmeasurableSessionsAreRefusedAndTheProcessorKeepsItsConfiguration)
{
    orvala::test::ensureJuceStarted();
    // These sessions parse without complaint and are turned down later, by restore. NaN needs its
    // own case because each ordered comparison with it is false, so a test of the form "below the
    // minimum or above the maximum" lets it through. 7999.5 lies just under the limit and must not
    // be rounded up to 8000.
    const struct
    {
        juce::var rate, blockSize, mask;
        const char* expected;
    } cases[] = {
        { 48000.0, 2048, -1, "cannot measure 18 channels" },
        { 48000.0, 2048, 0, "cannot measure 0 channels" },
        { 0.0, 2048, 3, "sample rate of 0 Hz lies outside 8 to 768 kHz" },
        { std::nan (""), 2048, 3, "sample rate" },
        { 1.0e9, 2048, 3, "sample rate of 1000000000 Hz" },
        { 7999.5, 2048, 3, "sample rate of 7999.5 Hz" },
        { 48000.0, 0, 3, "block size of 0 samples lies outside 1 to 65536" },
        { 48000.0, 1 << 24, 3, "block size of 16777216 samples" },
        { 48000.0, -2048, 3, "block size of -2048" },
    };

    // One processor serves all cases in turn, so anything a refused session left behind would also
    // show in the cases after it.
    const auto processor = preparedProcessor (CS::stereo(), 48000.0);
    for (const auto& c : cases)
    {
        std::string error;
        const auto content = parse (sessionWith (c.rate, c.blockSize, c.mask), error);
        ASSERT_TRUE (content.has_value()) << error;
        const auto refusal = SessionFile::restore (*processor, *content);
        EXPECT_TRUE (refusal.startsWith ("The session cannot be opened: ")) << refusal;
        EXPECT_TRUE (refusal.contains (c.expected)) << refusal;

        // A refusal must leave layout, rate and block size as they were prepared, and the
        // restoring flag must not stay raised.
        EXPECT_EQ (processor->getChannelLayoutOfBus (true, 0), CS::stereo());
        EXPECT_EQ (processor->getSampleRate(), 48000.0);
        EXPECT_EQ (processor->getBlockSize(), 2048);
        EXPECT_FALSE (processor->getEngine().getRealtimeParameters().isRestoringState.value.load());
    }

    // Sessions of other layouts and rates within the limits are taken on.
    std::string error;
    // The rate is an int here, yet it arrives as 8000.0. A mask of 4 is the centre speaker alone,
    // which is what JUCE calls mono, and 8000 Hz is the lowest rate allowed, so the limit itself
    // is accepted.
    const auto mono = parse (sessionWith (8000, 64, 4), error);
    ASSERT_TRUE (mono.has_value());
    EXPECT_EQ (SessionFile::restore (*processor, *mono), juce::String());
    EXPECT_EQ (processor->getChannelLayoutOfBus (true, 0), CS::mono());
    EXPECT_EQ (processor->getSampleRate(), 8000.0);
}

TEST (SessionFile, DamagedAndHostileBytesAreRefusedAsDamaged)
{
    const auto golden = goldenSession();
    std::string error;

    // Every cut of the golden file, and every byte more, is refused.
    for (size_t size = 0; size < golden.getSize(); ++size)
        EXPECT_FALSE (SessionFileFormat::parse (golden.getData(), size, error).has_value()) << size;
    auto longer = golden;
    // The length is given because the added byte is a zero, which would otherwise read as the end
    // of an empty string.
    longer.append ("\0", 1);
    EXPECT_FALSE (parse (longer, error).has_value());
    EXPECT_EQ (error, "The session file is damaged (bytes follow the session).");

    const auto withTail = [&golden] (const char* tail, size_t tailSize)
    {
        // A tree without children ends in a single zero byte, the compressed form of the count 0.
        // Cutting it off lets a test put another count and other children in its place.
        juce::MemoryBlock bytes (golden.getData(), golden.getSize() - 1); // the child count goes
        bytes.append (tail, tailSize);
        return bytes;
    };
    const char oneChild[] = "\x01\x01sessionState\0\0\0";
    const char garbage[] = "fileHeader\x01\xff\x7f garbage";
    // JUCE's compressed integers begin with the number of bytes that follow, low byte first. The
    // size announced here is therefore 0x7fffffff, about 2 GB, while one byte follows, so a parser
    // has to compare the size with what is left before it allocates. The literal's length is
    // passed along because it contains zeros.
    juce::MemoryBlock hugeBinary ("fileHeadersessionState\0\x01\x01processorStateIdentifier\0\x04\xff\xff\xff\x7f\x08", 56);
    // The same huge number, now as the count of properties, with no property after it.
    juce::MemoryBlock manyProperties ("fileHeadersessionState\0\x04\xff\xff\xff\x7f", 28);
    juce::MemoryBlock wrongType ("fileHeadersessionStateX\0\x00\x00", 26);
    // The literal is split before 48000 because a hex escape swallows all hex digits that follow
    // it. The announced 7 bytes are the type marker, five digits and the terminating zero, so the
    // value is well formed and only its type is wrong.
    juce::MemoryBlock rateAsText ("fileHeadersessionState\0\x01\x01processorSampleRateIdentifier\0\x01\x07\x05" "48000\0\0", 65);
    // The count byte promises five bytes, more than a 32-bit integer holds.
    juce::MemoryBlock overlongInt ("fileHeadersessionState\0\x05\x01\x02\x03\x04\x05\x00", 30);

    const struct
    {
        juce::MemoryBlock bytes;
        const char* expected;
    } cases[] = {
        { juce::MemoryBlock (garbage, sizeof (garbage) - 1), "it holds no session" },
        { withTail (oneChild, sizeof (oneChild) - 1), "it holds more than a session" },
        { hugeBinary, "a setting is cut short or broken" },
        { manyProperties, "its list of settings is broken" },
        { wrongType, "it holds no session" },
        { rateAsText, "its sample rate is no number" },
        { overlongInt, "its list of settings is broken" },
        { juce::MemoryBlock ("fileHeader", 10), "it holds no session" },
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE (parse (c.bytes, error).has_value()) << c.expected;
        // The whole sentence is compared, so a parse that failed without setting its own message
        // would show the one from the case before.
        EXPECT_EQ (error, std::string ("The session file is damaged (") + c.expected + ").");
    }
}

TEST (SessionFile, ReadsOnlyRegularFilesOfASessionsSize)
{
    orvala::test::ensureJuceStarted();
    ScratchFolder scratch;
    const auto oversized = scratch.get().getChildFile ("big.orvala");
    auto bytes = goldenSession();
    // Growing the block keeps the golden bytes at the front and fills the rest with zeros, one
    // byte past the limit, so the size is what has to be refused.
    bytes.setSize (SessionFileFormat::maxFileSize + 1, true);
    ASSERT_TRUE (oversized.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto pipe = scratch.get().getChildFile ("pipe.orvala");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. A reader has to look at the kind of file before it opens it in the plain way.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        juce::File file;
        const char* expected;
    } cases[] = {
        { oversized, "is larger than 64" },
        { pipe, "is a named pipe" },
        { scratch.get(), "is a folder" },
        { juce::File ("/dev/zero"), "is a device" },
        { scratch.get().getChildFile ("gone.orvala"), "no such file" },
    };
    for (const auto& c : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::String error;
        EXPECT_FALSE (SessionFile::read (c.file, error).has_value());
        EXPECT_TRUE (error.startsWith ("The session cannot be read: ")) << error;
        EXPECT_TRUE (error.contains (c.expected)) << error;
        // Turns a read that is slow but does return into a failure, for instance one that first
        // swallows a long stretch of the endless /dev/zero.
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));
    }
}

TEST (SessionFile, EnginePublishesRestoringWhileTheSessionIsTakenOn)
{
    orvala::test::ensureJuceStarted();

    /** Notes what the engine publishes while it is handed the session's state. */
    struct Processor : Audio::PluginProcessor
    {
        Processor() : Audio::PluginProcessor (true) {}
        void setStateInformation (const void* data, int size) override
        {
            restoringSeen = getEngine().getRealtimeParameters().isRestoringState.value.load();
            // Seeing the new layout at this point shows that restore configures the processor
            // before it hands over the state.
            layoutSeen = getChannelLayoutOfBus (true, 0);
            state = juce::MemoryBlock (data, (size_t) size);
        }
        bool restoringSeen = false;
        CS layoutSeen;
        juce::MemoryBlock state;
    } processor;

    SessionFileFormat::Content content;
    content.sampleRate = 96000.0;
    content.blockSize = 512;
    // The six lowest bits are left, right, centre, LFE and the two surrounds, which together are
    // JUCE's 5.1 set.
    content.channelMask = 0x3f;
    content.processorState = std::vector<std::uint8_t> { 1, 2, 3 };

    EXPECT_FALSE (processor.getEngine().getRealtimeParameters().isRestoringState.value.load());
    EXPECT_EQ (SessionFile::restore (processor, content), juce::String());
    EXPECT_TRUE (processor.restoringSeen);
    EXPECT_EQ (processor.layoutSeen, CS::create5point1());
    EXPECT_EQ (processor.state, juce::MemoryBlock ("\x01\x02\x03", 3));
    EXPECT_FALSE (processor.getEngine().getRealtimeParameters().isRestoringState.value.load());
}

TEST (SessionFile, AFailedSaveSaysSo)
{
    orvala::test::ensureJuceStarted();
    const auto processor = preparedProcessor (CS::stereo(), 48000.0);
    // The parent folders do not exist, so the save has to fail, and it must bring a message that
    // can be shown to the user.
    const auto result = SessionFile::save (*processor, juce::File ("/nonexistent-orvala-folder/x/take.orvala"));
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (result.getErrorMessage().isEmpty());
}

} // namespace
