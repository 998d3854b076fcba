#pragma once

#include "engine/files/StreamDecoder.h"

#include <memory>

struct OggVorbis_File;

namespace Audio
{

/** Decodes an Ogg Vorbis stream with the system's libvorbisfile (see `StreamDecoder`).

    Samples come out as JUCE's reader delivers them (the codec's floats unchanged), but with the
    channels brought from Vorbis order (front left, centre, front right, ...) into WAV order.
    Pages that cannot be decoded are counted as damage; the stream's own time stamps place the
    audio that follows them. */
class VorbisDecoder : public StreamDecoder
{
public:
    /** Whether `bytes` (the first bytes of a file) begin an Ogg stream ("OggS"). */
    static bool looksLikeOgg (const void* bytes, std::size_t numBytes) noexcept;

    /** The source must outlive the decoder. Nothing is read until `open`. */
    explicit VorbisDecoder (ByteSource& source);
    ~VorbisDecoder() override;

    bool open() override;

protected:
    bool decodeNext() override;
    bool seekCodec (std::uint64_t sample) override;

private:
    struct Callbacks;

    std::unique_ptr<OggVorbis_File> file;
    bool isOpen = false;
};

} // namespace Audio
