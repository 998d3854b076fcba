#include "engine/offline/FileKind.h"

#include "engine/files/AudioFileSource.h"
#include "engine/files/RegularFile.h"
#include "engine/offline/SessionFileFormat.h"

namespace Audio
{

FileKind classifyFile (const juce::File& file)
{
    juce::String error;
    {
        const auto regular = RegularFile::open (file, error, "a file to measure");
        if (regular == nullptr)
            return FileKind::unsupported;

        char start[SessionFileFormat::magicSize] = {};
        const int got = regular->read (start, (int) sizeof (start));
        if (SessionFileFormat::startsWithMagic (start, (std::size_t) got))
            return FileKind::session;
    }
    // A damaged file of an audio format is audio too: measuring it says what is wrong with it.
    bool recognised = false;
    AudioFileSource::open (file, error, &recognised);
    return recognised ? FileKind::audio : FileKind::unsupported;
}

} // namespace Audio
