/*
 * Carries a processor's configuration to disk and back. Saving packs it into a value tree behind
 * the magic and moves the finished bytes into place. Loading takes two steps: `read` checks the
 * bytes without touching a processor, and `restore` then applies the checked content to one.
 */
#include "engine/offline/SessionFile.h"

#include "engine/files/RegularFile.h"

namespace Audio
{

juce::MemoryBlock SessionFile::create (PluginProcessor& processor)
{
    using Format = SessionFileFormat;
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::ValueTree tree (Format::treeType);
    tree.setProperty (Format::stateProperty, state, nullptr);
    tree.setProperty (Format::sampleRateProperty, processor.getSampleRate(), nullptr);
    tree.setProperty (Format::blockSizeProperty, processor.getBlockSize(), nullptr);
    // Stereo, for example, is stored as mask 3 (left 1, right 2), which `layoutOf` turns back into
    // stereo.
    tree.setProperty (Format::channelMaskProperty, processor.getChannelLayoutOfBus (true, 0).getWaveChannelMask(), nullptr);

    // The magic goes in as raw bytes, without terminator or length, because the parser expects the
    // tree to start at byte 10.
    juce::MemoryOutputStream stream (256);
    stream.write (Format::magic, Format::magicSize);
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

juce::Result SessionFile::save (PluginProcessor& processor, const juce::File& file)
{
    const auto bytes = create (processor);
    // Lies beside the target and is deleted when this goes out of scope, so the early returns
    // below leave nothing behind.
    const juce::TemporaryFile temporary (file);
    {
        // The enclosing scope closes the stream before the temporary file replaces the target.
        juce::FileOutputStream stream (temporary.getFile(), 16384);
        if (stream.failedToOpen())
            return stream.getStatus();
        if (! stream.write (bytes.getData(), bytes.getSize()))
            return juce::Result::fail ("cannot write " + temporary.getFile().getFullPathName());
        // Bytes that `write` accepted may still sit in the stream's buffer, so a failure such as a
        // full disk may show only after the flush.
        stream.flush();
        if (stream.getStatus().failed())
            return stream.getStatus();
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + file.getFullPathName());
    return juce::Result::ok();
}

std::optional<SessionFileFormat::Content> SessionFile::read (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock bytes;
    {
        const auto regular = RegularFile::open (file, error, "a session file");
        if (regular == nullptr || ! regular->readAll (bytes, (juce::int64) SessionFileFormat::maxFileSize, error))
        {
            error = "The session cannot be read: " + error + ".";
            return std::nullopt;
        }
    }

    std::string problem;
    auto content = SessionFileFormat::parse (bytes.getData(), bytes.getSize(), problem);
    if (! content)
        error = juce::String (problem);
    return content;
}

juce::AudioChannelSet SessionFile::layoutOf (const SessionFileFormat::Content& content)
{
    return juce::AudioChannelSet::fromWaveChannelMask (content.channelMask);
}

juce::String SessionFile::restore (PluginProcessor& processor, const SessionFileFormat::Content& content)
{
    // Without a state block `restoreSession` gets a null pointer; a block of length 0 still
    // arrives as a pointer to an empty block.
    std::optional<juce::MemoryBlock> state;
    if (content.processorState)
        state.emplace (content.processorState->data(), content.processorState->size());

    const auto refusal = processor.restoreSession (layoutOf (content), content.sampleRate, content.blockSize,
                                                   state ? &*state : nullptr);
    return refusal.isEmpty() ? juce::String() : "The session cannot be opened: " + refusal + ".";
}

juce::File SessionFile::proposeFileFor (const juce::File& measured)
{
    // The last extension is replaced, not extended: "take.wav" gives "take.orvala".
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (measured.getFileName())
        .withFileExtension (fileExtension);
}

} // namespace Audio
