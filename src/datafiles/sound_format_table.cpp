/*
 * Keeps one table of the sound formats: each row's kind, name, segmented to-data function or null,
 * writer, and target extension or null. Formats are looked up by kind, or by a target's extension
 * with letter case ignored. Rows without an extension, as MP3's, can never be chosen as a target.
 */
#include "sound_format_table.hpp"

#include "codecs/sound/sound_formats.hpp"
#include "flac_to_data.hpp"
#include "opus_to_data.hpp"
#include "target_file.hpp"
#include "vorbis_to_data.hpp"

#include <algorithm>
#include <cctype>

const std::vector<SoundFormat>& soundFormats()
{
    // Built once, on the first call, and shared by every lookup after it.
    static const std::vector<SoundFormat> formats = {
        {SoundKind::Wav, "WAV", nullptr, SoundWriter::OurWav, ".wav"},
        {SoundKind::OggVorbis, "Ogg Vorbis", vorbisFileToData, SoundWriter::SfmlNamed, ".ogg"},
        {SoundKind::Flac, "FLAC", flacFileToData, SoundWriter::OurFlac, ".flac"},
        {SoundKind::Mp3, "MP3", nullptr, SoundWriter::None, nullptr},
        {SoundKind::OggOpus, "Opus", opusFileToData, SoundWriter::SfmlNamed, ".opus"},
    };
    return formats;
}

void registerSoundFormatsAtStartUp()
{
    registerSoundFormats();
}

const SoundFormat* soundFormatOf(SoundKind kind)
{
    const std::vector<SoundFormat>& formats = soundFormats();
    const auto found = std::find_if(formats.begin(), formats.end(), [&](const SoundFormat& f) { return f.kind == kind; });
    // Null for a kind with no row.
    return found == formats.end() ? nullptr : &*found;
}

const SoundFormat* soundFormatWrittenAs(const std::string& target)
{
    std::string extension = extensionAsSfmlSeesIt(target);
    // Lowercased, so a target "song.WAV" finds the ".wav" row.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const SoundFormat& format : soundFormats())
        if (format.extension && extension == format.extension)
            return &format;
    return nullptr;
}
