#pragma once

// Speech for the dialogue tests, synthesised at test time by espeak-ng (nothing recorded is
// kept in the repository), and a reader for the 16-bit PCM WAV files it writes. Standard C++
// only. Tests call speechSynthesiserAvailable() first and skip when it is false.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace orvala::test
{

struct Recording
{
    double sampleRate = 0.0;
    std::vector<float> samples;    // mono, full scale +-1
};

/** Reads a mono or multi-channel 16-bit PCM WAV file (channels are averaged); nullopt when the
    file cannot be read or has another format. */
inline std::optional<Recording> readWav16 (const std::filesystem::path& path)
{
    std::ifstream file (path, std::ios::binary);
    std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    auto u16 = [&] (size_t at) { return (std::uint32_t) bytes[at] | ((std::uint32_t) bytes[at + 1] << 8); };
    auto u32 = [&] (size_t at) { return u16 (at) | (u16 (at + 2) << 16); };
    if (bytes.size() < 12 || std::string (bytes.begin(), bytes.begin() + 4) != "RIFF"
        || std::string (bytes.begin() + 8, bytes.begin() + 12) != "WAVE")
        return std::nullopt;

    Recording recording;
    std::uint32_t channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id (bytes.begin() + (long) at, bytes.begin() + (long) at + 4);
        // espeak-ng streams leave the data length open (0xFFFFFFFF): take what is there.
        const size_t length = std::min<size_t> (u32 (at + 4), bytes.size() - at - 8);
        if (id == "fmt " && length >= 16)
        {
            if (u16 (at + 8) != 1)
                return std::nullopt;
            channels = u16 (at + 10);
            recording.sampleRate = u32 (at + 12);
            bits = u16 (at + 22);
        }
        else if (id == "data" && channels > 0 && bits == 16)
        {
            const size_t frames = length / (2 * channels);
            recording.samples.resize (frames);
            for (size_t i = 0; i < frames; ++i)
            {
                float sum = 0.0f;
                for (std::uint32_t c = 0; c < channels; ++c)
                    sum += (float) (std::int16_t) u16 (at + 8 + 2 * (i * channels + c)) / 32768.0f;
                recording.samples[i] = sum / (float) channels;
            }
            return recording;
        }
        at += 8 + length + (length & 1);
    }
    return std::nullopt;
}

/** Whether espeak-ng can be run here. */
inline bool speechSynthesiserAvailable()
{
    return std::system ("espeak-ng --version > /dev/null 2>&1") == 0;
}

/** Speaks `text` (no single quotes) with the given espeak-ng voice; nullopt on failure. */
inline std::optional<Recording> speak (const std::string& text, const std::string& voice = "en")
{
    static std::atomic<int> counter { 0 };
    const auto path = std::filesystem::temp_directory_path()
                      / ("orvala-speech-" + std::to_string (::getpid()) + "-" + std::to_string (counter++) + ".wav");
    const std::string command = "espeak-ng -v '" + voice + "' -w '" + path.string() + "' '" + text + "' > /dev/null 2>&1";
    if (text.find ('\'') != std::string::npos || std::system (command.c_str()) != 0)
        return std::nullopt;
    auto recording = readWav16 (path);
    std::error_code ignored;
    std::filesystem::remove (path, ignored);
    return recording;
}

/** Scales a signal so that its RMS is `rmsDbfs`. */
inline void normaliseRms (std::vector<float>& signal, double rmsDbfs)
{
    double energy = 0.0;
    for (float s : signal)
        energy += (double) s * s;
    const double rms = signal.empty() ? 0.0 : std::sqrt (energy / (double) signal.size());
    if (rms <= 0.0)
        return;
    const auto gain = (float) (std::pow (10.0, rmsDbfs / 20.0) / rms);
    for (float& s : signal)
        s *= gain;
}

/** A few minutes of read news-style English in two voices, for speech tests. */
inline const char* newsText()
{
    return "Good evening. Here is the news for Tuesday. The city council met this morning to discuss "
           "the new plans for the harbour, and after a long debate the members agreed to open the old "
           "warehouses to the public next spring. Traffic on the northern bridge will be diverted for "
           "three weeks while the road surface is repaired. In sport, the home team won their match by "
           "two goals to one, with a late header from the captain. The weather will stay dry for most "
           "of the week, with light winds from the west and a chance of showers on Friday afternoon. "
           "Scientists at the university have published a study on the migration of birds along the "
           "coast, and they ask volunteers to report any sightings of rare species. The museum will "
           "stay open late on Thursday evenings during the summer, and entry for children remains free. "
           "Finally, the annual music festival begins this weekend in the park, with more than forty "
           "bands playing on three stages. That is the end of the news. Thank you for listening, and "
           "have a good night.";
}

} // namespace orvala::test
