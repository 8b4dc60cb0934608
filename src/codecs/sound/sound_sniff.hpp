#pragma once
// Which sound a file holds, told by its first bytes: our WAV reader's RIFF WAVE, FLAC's "fLaC", an
// Ogg stream whose first packet is a Vorbis or an Opus identification header, or MPEG audio layer
// III (two frame headers in a row, after an ID3v2 tag if there is one). Never by name.

#include <SFML/System/InputStream.hpp>

#include <string>

enum class SoundKind { None, Wav, Flac, OggVorbis, OggOpus, Mp3 };

// The stream is left at an unspecified position.
SoundKind sniffSound(sf::InputStream& stream);
SoundKind sniffSoundFile(const std::string& utf8Path);

inline bool looksLikeSoundFile(const std::string& utf8Path)
{
    return sniffSoundFile(utf8Path) != SoundKind::None;
}
