/*
 * Tells image from sound by signatures, an image's checked first, and never by name.
 */
#include "source_media.hpp"

#include "codecs/image/image_decoder.hpp"
#include "codecs/sound/sound_sniff.hpp"

SourceMedia sniffSourceMedia(const std::string& path)
{
    const char* image = sniffImageFormat(path);
    if (hasImageSignature(image))
        return SourceMedia::Image;
    if (looksLikeSoundFile(path))
        return SourceMedia::Sound;
    // A format name without a signature is one told by its layout alone, such as TGA.
    return image ? SourceMedia::Image : SourceMedia::Unknown;
}
