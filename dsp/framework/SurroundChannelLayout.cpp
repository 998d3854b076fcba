/*
 * Defines the predefined loudspeaker layouts and the behaviour of layouts in general. Names go to
 * the base class while positions stay here in a parallel list, so entry i of both must describe
 * the same channel. A private tag type selects the constructor for predefined layouts; the public
 * one checks the list lengths and marks the layout as user-defined.
 */
#include "dsp/framework/SurroundChannelLayout.h"

#include "dsp/framework/AlgorithmExceptions.h"

namespace tulmar
{

namespace
{
using Position = SurroundChannelLayout::SpeakerPosition;
using OptionalPosition = optional<SurroundChannelLayout::SpeakerPosition>;
} // namespace

// Has no channels, so getSpeakerPosition rejects any index.
const SurroundChannelLayout SurroundChannelLayout::Empty (Predefined {}, "Empty", {}, {});

const SurroundChannelLayout SurroundChannelLayout::Mono (Predefined {}, "Mono", { { "Center", "C" } }, { Position (0.0f, 0.0f) });

const SurroundChannelLayout SurroundChannelLayout::Stereo (Predefined {}, "Stereo",
                                                           { { "Left", "L" }, { "Right", "R" } },
                                                           { Position (-30.0f, 0.0f), Position (30.0f, 0.0f) });

// Center is channel 1 here but channel 2 in the 5.0 and 5.1 layouts, so an index cannot be carried
// from one layout to another.
const SurroundChannelLayout SurroundChannelLayout::LCR (Predefined {}, "LCR",
                                                        { { "Left", "L" }, { "Center", "C" }, { "Right", "R" } },
                                                        { Position (-30.0f, 0.0f), Position (0.0f, 0.0f), Position (30.0f, 0.0f) });

const SurroundChannelLayout SurroundChannelLayout::Surround_5_0 (
    Predefined {}, "5.0",
    { { "Left", "L" }, { "Right", "R" }, { "Center", "C" }, { "Left surround", "Ls" }, { "Right surround", "Rs" } },
    { Position (-30.0f, 0.0f), Position (30.0f, 0.0f), Position (0.0f, 0.0f), Position (-110.0f, 0.0f), Position (110.0f, 0.0f) });

// The unset entry keeps the positions aligned with the names. It also moves the surrounds up by
// one: channel 3 is at -110 degrees in 5.0 but has no position in 5.1, where -110 belongs to
// channel 4.
const SurroundChannelLayout SurroundChannelLayout::Surround_5_1 (
    Predefined {}, "5.1",
    { { "Left", "L" }, { "Right", "R" }, { "Center", "C" }, { "Low frequency effects", "LFE" }, { "Left surround", "Ls" }, { "Right surround", "Rs" } },
    { Position (-30.0f, 0.0f), Position (30.0f, 0.0f), Position (0.0f, 0.0f), OptionalPosition(), Position (-110.0f, 0.0f), Position (110.0f, 0.0f) });

SurroundChannelLayout::SurroundChannelLayout (std::string name, std::vector<ChannelNames> channels, std::vector<optional<SpeakerPosition>> speakerPositions)
    : MultiChannelLayout (std::move (name), std::move (channels)), positions (std::move (speakerPositions)), userDefined (true)
{
    // The base class is already built at this point, so getNumChannels counts the names just
    // passed in. Two names with one position throw.
    if (positions.size() != static_cast<std::size_t> (getNumChannels()))
        throw AlgorithmExceptions::InvalidArgument (this, "one speaker position per channel is required");
}

// Does no length check, so whoever adds a predefined layout has to keep both lists equally long.
SurroundChannelLayout::SurroundChannelLayout (Predefined, std::string name, std::vector<ChannelNames> channels, std::vector<optional<SpeakerPosition>> speakerPositions)
    : MultiChannelLayout (std::move (name), std::move (channels)), positions (std::move (speakerPositions)), userDefined (false)
{
}

SurroundChannelLayout& SurroundChannelLayout::operator= (const SurroundChannelLayout& other)
{
    if (this != &other)
    {
        MultiChannelLayout::operator= (other);
        positions = other.positions;
        // The flag travels with the contents: a layout assigned from Stereo reports that it is not
        // user-defined, yet it remains a different object and does not match Stereo by address.
        userDefined = other.userDefined;
    }
    return *this;
}

SurroundChannelLayout::~SurroundChannelLayout() = default;

optional<SurroundChannelLayout::SpeakerPosition> SurroundChannelLayout::getSpeakerPosition (int index) const
{
    // Must come first, since the vector's operator[] does no range check of its own.
    checkChannelIndex (index);
    return positions[static_cast<std::size_t> (index)];
}

} // namespace tulmar
