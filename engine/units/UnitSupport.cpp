#include "engine/units/UnitSupport.h"

namespace Audio::UnitSupport
{

tulmar::SurroundChannelLayout makeCustomChannelLayout (const std::vector<int>& channelKinds)
{
    using Position = tulmar::SurroundChannelLayout::SpeakerPosition;

    std::vector<tulmar::MultiChannelLayout::ChannelNames> names;
    std::vector<tulmar::optional<Position>> positions;

    for (std::size_t i = 0; i < channelKinds.size(); ++i)
    {
        names.emplace_back ("Channel " + std::to_string (i), "#" + std::to_string (i));

        if (channelKinds[i] == 0)
            positions.emplace_back (Position (0.0f, 0.0f));
        else if (channelKinds[i] == 1)
            positions.emplace_back (Position (-90.0f, 0.0f));
        else
            positions.emplace_back();
    }

    return tulmar::SurroundChannelLayout ("Custom", std::move (names), std::move (positions));
}

void reportError (const std::string& message)
{
    std::cerr << message << "\n";
    std::cerr.flush();
}

} // namespace Audio::UnitSupport
