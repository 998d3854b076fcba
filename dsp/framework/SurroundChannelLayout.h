#pragma once

#include "dsp/framework/MultiChannelLayout.h"
#include "dsp/framework/Optional.h"

namespace tulmar
{

/** A channel layout with a loudspeaker position per channel (unset for channels without one, such
    as the low-frequency effects channel). The predefined layouts below are created during static
    initialisation; compare against them by identity (`&layout == &SurroundChannelLayout::Stereo`
    or `layout == SurroundChannelLayout::Stereo`). */
class SurroundChannelLayout : public MultiChannelLayout
{
public:
    /** Azimuth and elevation in degrees: azimuth 0 straight ahead, negative to the left, positive
        to the right; elevation 0 in the listener's plane. */
    struct SpeakerPosition
    {
        SpeakerPosition() = default;
        SpeakerPosition (float azimuthDegrees, float elevationDegrees) : azimuth (azimuthDegrees), elevation (elevationDegrees) {}

        bool operator== (const SpeakerPosition& other) const { return azimuth == other.azimuth && elevation == other.elevation; }
        bool operator!= (const SpeakerPosition& other) const { return ! (*this == other); }

        float azimuth = 0.0f;
        float elevation = 0.0f;
    };

    /** A user-defined layout. Needs one position entry per channel pair; otherwise throws
        AlgorithmExceptions::InvalidArgument "one speaker position per channel is required". */
    SurroundChannelLayout (std::string name, std::vector<ChannelNames> channels, std::vector<optional<SpeakerPosition>> positions);

    SurroundChannelLayout (const SurroundChannelLayout& other) = default;
    SurroundChannelLayout& operator= (const SurroundChannelLayout& other);
    ~SurroundChannelLayout() override;

    /** The position of channel i; throws AlgorithmExceptions::InvalidArgument "invalid channelIndex"
        for an index out of range. */
    optional<SpeakerPosition> getSpeakerPosition (int index) const;

    /** True for layouts made through the public constructor, false for the predefined ones. */
    bool isUserDefined() const noexcept { return userDefined; }

    static const SurroundChannelLayout Empty;
    static const SurroundChannelLayout Mono;
    static const SurroundChannelLayout Stereo;
    static const SurroundChannelLayout LCR;
    static const SurroundChannelLayout Surround_5_0;
    static const SurroundChannelLayout Surround_5_1;

private:
    struct Predefined {};
    SurroundChannelLayout (Predefined, std::string name, std::vector<ChannelNames> channels, std::vector<optional<SpeakerPosition>> positions);

    std::vector<optional<SpeakerPosition>> positions;
    bool userDefined = true;
};

} // namespace tulmar
