// End to end through the real plug-in boundary: a host renders a -23 dBFS stereo 1 kHz sine
// offline through the built VST3 and LV2, and the processor publishes -23 LUFS integrated; also
// when the host tells its transport only once, as LV2 hosts do.

#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <dlfcn.h>

namespace
{

/** The host's transport: playing from 0, moved on by the blocks the test renders; with
    `toldOnce`, the position is given on the first call only. */
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // The count goes up only with `toldOnce`: the first call sees 0 and gives the position,
        // and later ones return an empty Optional, which means that no position is known.
        if (toldOnce && calls++ > 0)
            return {};
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (timeInSamples);
        info.setTimeInSeconds (sampleRate > 0.0 ? (double) timeInSamples / sampleRate : 0.0);
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
        return info;
    }

    juce::int64 timeInSamples = 0;
    double sampleRate = 0.0;
    bool toldOnce = false;
    // Mutable because getPosition() is const in the base class but has to count its calls.
    mutable int calls = 0;
};

struct MeasurementCase
{
    const char* name;
    bool lv2;
    double sampleRate;
    // Defaults to false, so only the case that needs it has to name it.
    bool positionToldOnce = false;

    friend void PrintTo (const MeasurementCase& c, std::ostream* os) { *os << c.name; }
};

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, bool lv2, double sampleRate,
                                                 int blockSize, juce::String& error)
{
    juce::String identifier = lv2 ? juce::String (ORVALA_LV2_URI) : juce::String (ORVALA_VST3_PATH);
    if (lv2)
        format.searchPathsForPlugins (juce::FileSearchPath (juce::File (ORVALA_LV2_PATH).getParentDirectory().getFullPathName()), true);
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);
    if (found.isEmpty())
    {
        error = "no plug-in found";
        return {};
    }
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

/** The module's diagnostic read-out of published values (the module is already loaded). */
double readPublished (bool lv2, const char* name)
{
    const auto module = lv2 ? juce::File (ORVALA_LV2_PATH).getChildFile ("libORVALA.so")
                            : juce::File (ORVALA_VST3_PATH).getChildFile ("Contents/x86_64-linux/ORVALA.so");
    // RTLD_NOLOAD gives a handle only if the module is already in the process, so the values come
    // from the copy the host is running and never from a fresh one. The plug-in must therefore
    // still be loaded when this is called.
    void* handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return std::nan ("");
    using ReadOut = double (*) (const char*);
    auto read = reinterpret_cast<ReadOut> (dlsym (handle, "orvalaReadPublishedValue"));
    // NaN stands for a missing module or symbol. It compares equal to nothing and lies near
    // nothing, so the expectations on it fail instead of passing by chance.
    const double value = read != nullptr ? read (name) : std::nan ("");
    // Gives back only the reference taken by dlopen above; the host's own keeps the module loaded.
    dlclose (handle);
    return value;
}

class PluginMeasurement : public ::testing::TestWithParam<MeasurementCase>
{
protected:
    void SetUp() override { orvala::test::ensureJuceStarted(); }
};

TEST_P (PluginMeasurement, OfflineRenderOfAMinus23DbfsSinePublishesMinus23Lufs)
{
    const auto& param = GetParam();
    std::unique_ptr<juce::AudioPluginFormat> format;
    if (param.lv2)
        format = std::make_unique<juce::LV2PluginFormat>();
    else
        format = std::make_unique<juce::VST3PluginFormat>();

    constexpr int blockSize = 512;
    juce::String error;
    auto plugin = load (*format, param.lv2, param.sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    RenderPlayHead playHead;
    playHead.sampleRate = param.sampleRate;
    playHead.toldOnce = param.positionToldOnce;
    plugin->setPlayHead (&playHead);
    // Set before prepareToPlay, so the plug-in is prepared already knowing that the render is
    // offline.
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (param.sampleRate, blockSize);

    // The level is the sine's peak, about 0.0708. Each channel has half its square as mean power,
    // so the two together reach -23 dB; at 1 kHz the K-weighting gain and the -0.691 offset of the
    // loudness formula cancel out, which leaves -23 LUFS.
    const double gain = std::pow (10.0, -23.0 / 20.0);
    const auto total = (juce::int64) std::llround (20.0 * param.sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Whole blocks are rendered, so the end may overshoot 20 s: at 44.1 kHz, 882000 samples need
    // 1723 blocks, or 882176 samples, about 20.004 s. The tolerance on the time below covers this.
    for (juce::int64 done = 0; done < total; done += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The phase comes from the absolute sample index, so the sine runs on without a jump
            // between blocks; a jump would add energy and raise the true peak.
            const auto s = (float) (gain * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (done + i) / param.sampleRate));
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        plugin->processBlock (buffer, midi);
        // Moved on after the block, so during processBlock the play head names the block's first
        // sample.
        playHead.timeInSamples += blockSize;
    }

    EXPECT_EQ (readPublished (param.lv2, "isOfflineMode"), 1.0) << "the host's non-real-time mode reaches the processor";
    EXPECT_NEAR (readPublished (param.lv2, "totalAggregatedTimeInSeconds"), 20.0, 0.05) << "no block was lost";
    const double integrated = readPublished (param.lv2, "Integrated Loudness");
    const double truePeak = readPublished (param.lv2, "True Peak");
    RecordProperty ("integratedLoudnessInLUFS", juce::String (integrated, 3).toStdString());
    RecordProperty ("maxTruePeakInDBTP", juce::String (truePeak, 3).toStdString());
    EXPECT_NEAR (integrated, -23.0, 0.1);
    // A sine's true peak is its amplitude, so the same -23 applies here, in dBTP.
    EXPECT_NEAR (truePeak, -23.0, 0.1);

    plugin->releaseResources();
    // The play head is declared after the plug-in and so destroyed before it; clearing the pointer
    // keeps the plug-in from holding a dangling one.
    plugin->setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (
    Formats, PluginMeasurement,
    ::testing::Values (MeasurementCase { "VST3_44100", false, 44100.0 }, MeasurementCase { "VST3_48000", false, 48000.0 },
                       MeasurementCase { "LV2_44100", true, 44100.0 }, MeasurementCase { "LV2_48000", true, 48000.0 },
                       MeasurementCase { "LV2_48000_PositionToldOnce", true, 48000.0, true }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
