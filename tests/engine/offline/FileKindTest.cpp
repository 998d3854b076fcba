// Dropped files are told apart by their content: session magic, then audio, else unsupported;
// nothing that is no regular file is opened, and nothing waits.

#include "engine/offline/FileKind.h"
#include "support/AudioFileWriting.h"
#include "support/ScratchFolder.h"
#include "support/Signals.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Audio::FileKind;
using orvala::test::ScratchFolder;

// Builds one file for each way in which name and content can disagree or reading can go wrong,
// then classifies them all in one table.
TEST (FileKind, ContentDecidesAndOnlyRegularFilesAreRead)
{
    ScratchFolder scratch;
    const auto folder = scratch.get();

    // Valid audio under an extension that no audio format uses, so only the content can identify
    // it.
    const auto oddWav = folder.getChildFile ("take.xyz");
    juce::WavAudioFormat wav;
    orvala::test::writeAudioFile (wav, oddWav, { orvala::test::sine (48000.0, 0.01, 1000.0, -20.0) }, 48000.0, 16);

    // Damaged files of an audio format: audio, so that measuring them says what is wrong.
    const auto sevenBits = folder.getChildFile ("seven.wav");
    const auto sevenBitBytes = orvala::test::wavFile ({ 1, 2, 48000, 1, 7 }, std::vector<std::uint8_t> (4800, 0x40));
    ASSERT_TRUE (sevenBits.replaceWithData (sevenBitBytes.data(), sevenBitBytes.size()));
    const auto badFlac = folder.getChildFile ("bad.flac");
    // The 16 bytes are the 15 written out plus the string's terminating null.
    ASSERT_TRUE (badFlac.replaceWithData ("fLaC\x80\x00\x00\x05garbage", 16));

    const auto textWav = folder.getChildFile ("notes.wav");
    textWav.replaceWithText ("just some words, no audio");
    const auto damagedSession = folder.getChildFile ("garbage.wav");
    // Starts with the session magic but is named .wav: the magic decides, even though the rest
    // cannot be read as a session. The size below leaves out the terminating null.
    const char garbage[] = "fileHeader\x01\xff\x7f garbage that is no tree";
    ASSERT_TRUE (damagedSession.replaceWithData (garbage, sizeof (garbage) - 1));
    const auto shortFile = folder.getChildFile ("short.orvala");
    // One character short of "fileHeader", so a partial match must not count as a session.
    shortFile.replaceWithText ("fileHeade");
    const auto pipe = folder.getChildFile ("pipe.orvala");
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = folder.getChildFile ("link.bin");
    ASSERT_EQ (::symlink (oddWav.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto unreadable = folder.getChildFile ("locked.wav");
    ASSERT_TRUE (oddWav.copyFileTo (unreadable));
    // Root may read a file whatever its mode, so the expected kind in the table depends on the
    // effective user.
    ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);

    const struct
    {
        juce::File file;
        FileKind expected;
    } cases[] = {
        { oddWav, FileKind::audio },
        { link, FileKind::audio },
        { sevenBits, FileKind::audio },
        { badFlac, FileKind::audio },
        { textWav, FileKind::unsupported },
        { damagedSession, FileKind::session },
        { shortFile, FileKind::unsupported },
        { folder.getChildFile ("missing.wav"), FileKind::unsupported },
        { pipe, FileKind::unsupported },
        { juce::File ("/dev/zero"), FileKind::unsupported },
        { folder, FileKind::unsupported },
        { juce::File(), FileKind::unsupported },
        { unreadable, ::geteuid() == 0 ? FileKind::audio : FileKind::unsupported },
    };
    for (const auto& c : cases)
    {
        // The time limit is for the pipe, which could block, and /dev/zero, which never ends. It
        // is checked after the call returns.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (Audio::classifyFile (c.file), c.expected) << c.file.getFullPathName();
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2)) << c.file.getFullPathName();
    }
}

} // namespace
