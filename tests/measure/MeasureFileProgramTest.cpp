// Runs the file-measuring benchmark program on short generated files and checks its JSON.

#include "support/Signals.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using namespace orvala::test;

namespace
{
/** Writes `channels` as a 24-bit WAV file at 48 kHz. */
void writeWav (const juce::File& file, const Channels& channels)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, (unsigned int) channels.size(), 24, {}, 0));
    ASSERT_NE (writer, nullptr);

    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());

    ASSERT_TRUE (writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels.front().size()));
}

struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run runProgram (const juce::StringArray& arguments)
{
    juce::StringArray command { ORVALA_MEASURE_FILE_PROGRAM };
    command.addArray (arguments);
    juce::ChildProcess process;
    Run run;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return run;

    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

} // namespace

TEST (MeasureFileProgram, PrintsTheMeasurementAsOneLineOfJson)
{
    orvala::test::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("tone.wav");
    // 20 s of 1 kHz: -23 dBFS left, -29 dBFS right: -25.0 LUFS, true peaks -23 and -29 dBTP.
    writeWav (file, { sine (48000.0, 20.0, 1000.0, -23.0), sine (48000.0, 20.0, 1000.0, -29.0) });

    const auto run = runProgram ({ file.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;

    const auto json = juce::JSON::parse (run.output);
    ASSERT_TRUE (json.isObject()) << run.output;

    const char* const keys[] = { "file", "sampleRate", "channels", "seconds", "integratedLUFS", "loudnessRangeLU",
                                 "maxMomentaryLUFS", "maxShortTermLUFS", "maxTruePeakDBTP", "truePeakPerChannelDBTP",
                                 "dialogIntegratedLUFS", "dialogLoudnessRangeLU", "speechPercent", "compliant",
                                 "wallSeconds", "realtimeFactor" };

    for (const auto* key : keys)
        EXPECT_TRUE (json.hasProperty (key)) << key;

    EXPECT_EQ (json.getDynamicObject()->getProperties().size(), (int) std::size (keys));
    EXPECT_EQ (json["file"].toString(), file.getFullPathName());
    EXPECT_EQ ((double) json["sampleRate"], 48000.0);
    EXPECT_EQ ((int) json["channels"], 2);
    EXPECT_NEAR ((double) json["seconds"], 20.0, 1e-9);
    EXPECT_NEAR ((double) json["integratedLUFS"], -25.0, 0.1);
    EXPECT_NEAR ((double) json["loudnessRangeLU"], 0.0, 0.1);
    EXPECT_NEAR ((double) json["maxMomentaryLUFS"], -25.0, 0.1);
    EXPECT_NEAR ((double) json["maxShortTermLUFS"], -25.0, 0.1);
    EXPECT_NEAR ((double) json["maxTruePeakDBTP"], -23.0, 0.1);

    const auto* perChannel = json["truePeakPerChannelDBTP"].getArray();
    ASSERT_NE (perChannel, nullptr);
    ASSERT_EQ (perChannel->size(), 2);
    EXPECT_NEAR ((double) (*perChannel)[0], -23.0, 0.1);
    EXPECT_NEAR ((double) (*perChannel)[1], -29.0, 0.1);

    // A tone holds no speech: no dialogue-gated values.
    EXPECT_TRUE (json["dialogIntegratedLUFS"].isVoid()) << run.output;
    EXPECT_TRUE (json["dialogLoudnessRangeLU"].isVoid()) << run.output;
    EXPECT_TRUE (json["speechPercent"].isVoid() || (double) json["speechPercent"] < 5.0) << run.output;

    EXPECT_TRUE (json["compliant"].isBool());
    EXPECT_FALSE ((bool) json["compliant"]) << "-25 LUFS is outside -23 +/- 1";
    EXPECT_GT ((double) json["wallSeconds"], 0.0);
    EXPECT_GT ((double) json["realtimeFactor"], 1.0);

    // Against a profile whose band holds -25 LUFS (-24 +/- 2) and whose limit holds the peak.
    const auto atsc = juce::JSON::parse (runProgram ({ file.getFullPathName(), "--profile", "ATSC A-85 ('13)" }).output);
    EXPECT_TRUE ((bool) atsc["compliant"]);
}

TEST (MeasureFileProgram, RefusesWhatItCannotMeasure)
{
    orvala::test::ScratchFolder scratch;
    const auto notAudio = scratch.folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("not audio");
    const auto tone = scratch.folder.getChildFile ("tone.wav");
    writeWav (tone, { sine (48000.0, 1.0, 1000.0, -23.0) });

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
    };

    for (const auto& c : { Case { {}, 2 },
                           Case { { scratch.folder.getChildFile ("missing.wav").getFullPathName() }, 1 },
                           Case { { notAudio.getFullPathName() }, 1 },
                           Case { { tone.getFullPathName(), "--profile", "No Such Profile" }, 2 } })
    {
        const auto run = runProgram (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (run.output.isEmpty()) << run.output;
    }
}
