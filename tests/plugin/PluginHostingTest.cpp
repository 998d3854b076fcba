// Loads the built VST3 and LV2 the way a host does and checks that audio passes through intact.

#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>

namespace
{

struct FormatCase
{
    // Also becomes the suffix of the test's name, where GoogleTest accepts only letters, digits
    // and underscores.
    const char* name;
    // A factory rather than an object, so each test gets a format of its own.
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> makeFormat;
    juce::String path;

    friend void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }
};

/** `path` is the built bundle; LV2 plug-ins are found by URI once their folder was searched. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format, const juce::String& path,
                                                       double sampleRate, int blockSize, juce::String& error)
{
    juce::String identifier = path;
    if (dynamic_cast<juce::LV2PluginFormat*> (&format) != nullptr)
    {
        format.searchPathsForPlugins (juce::FileSearchPath (juce::File (path).getParentDirectory().getFullPathName()), true);
        identifier = ORVALA_LV2_URI;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);
    if (found.isEmpty())
    {
        // The format reports nothing when a search comes back empty, so the text for the caller's
        // assertion is set here.
        error = "no plug-in found in " + path;
        return {};
    }
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

class PluginHosting : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override { orvala::test::ensureJuceStarted(); }
};

TEST_P (PluginHosting, LoadsWithMainBusesAndPassesAudioThroughBitExact)
{
    const auto& param = GetParam();
    // Declared before the plug-in, so the format outlives the instance it created.
    auto format = param.makeFormat();
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    juce::String error;
    auto plugin = loadPlugin (*format, param.path, sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    EXPECT_EQ (plugin->getName(), "ORVALA");
    // The two-channel buffer below fits only this layout of one bus each way, so a different count
    // ends the test here.
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    plugin->setNonRealtime (true);
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The fixed seed gives the same noise on each run, so a failing sample can be reproduced.
    juce::Random random (1234);
    // 200 blocks of 512 are 102400 samples, a little over two seconds at 48 kHz.
    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        // processBlock overwrites its buffer, so the input is copied first.
        juce::AudioBuffer<float> expected (buffer);

        plugin->processBlock (buffer, midi);

        // The comparison is exact, without a tolerance: a gain change, dither or a delay of one
        // sample would fail. ASSERT stops at the first difference instead of reporting thousands.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i))
                    << "block " << block << " channel " << ch << " sample " << i;
    }

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (
    Formats, PluginHosting,
    ::testing::Values (
        FormatCase { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, ORVALA_VST3_PATH },
        FormatCase { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, ORVALA_LV2_PATH }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
