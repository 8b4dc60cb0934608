#pragma once
// Which sound a file holds, told by its first bytes: our WAV reader's RIFF WAVE, FLAC's "fLaC", an
// Ogg stream whose first packet is a Vorbis or an Opus identification header, or MPEG audio layer
// III (two frame headers in a row, after an ID3v2 tag if there is one). Never by name.

#include <SFML/System/InputStream.hpp>

#include <cstdint>
#include <optional>
#include <string>

enum class SoundKind { None, Wav, Flac, OggVorbis, OggOpus, Mp3 };

// The stream is left at an unspecified position.
SoundKind sniffSound(sf::InputStream& stream);
SoundKind sniffSoundFile(const std::string& utf8Path);

// Where an MP3 file's first frame is: after its ID3v2 tag, or at the start; nothing for a tag whose
// size is not one.
std::optional<std::uint64_t> mp3FirstFrameOffset(sf::InputStream& stream);

// Whether a later frame of an MP3 file has another sample rate or channel count than the first, as
// when two files are joined: one data file cannot hold both. Follows the frames from the first
// over ID3v2 tags between them, up to anything else.
bool mp3StreamChangesFormat(sf::InputStream& stream);

// "WAV", "FLAC", "Ogg Vorbis", "Opus", "MP3"; "sound" for None.
const char* soundKindName(SoundKind kind);

inline bool looksLikeSoundFile(const std::string& utf8Path)
{
    return sniffSoundFile(utf8Path) != SoundKind::None;
}
