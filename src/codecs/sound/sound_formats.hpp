#pragma once
// The sound formats SFML's own codecs do not have, read and written through SFML's sound file
// factory so that every reader of sounds (conversions, preview, playback) takes them alike: MP3 by
// libmpg123, Ogg Opus by libopusfile, and .opus written by libopusenc.

#include <cstdint>
#include <string>

// Registers them once, and has SFML register its own; safe to call from any thread, and before any
// sound file is opened.
void registerSoundFormats();

// What a sound written through SFML's factory under this name reads back as: Opus decodes at
// 48 kHz whatever rate it was given, one frame longer where the rates do not divide.
struct SoundShape {
    std::uint32_t sampleRate;
    std::uint64_t frames;
};
SoundShape writtenSoundReadsBackAs(const std::string& name, SoundShape written);

// Each format's own registration, in its file.
void registerMp3Reader();
void registerOpusReader();
void registerOpusWriter();
