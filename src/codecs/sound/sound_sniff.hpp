#pragma once
// Whether a file is a sound Audio to Data reads, told by its first bytes: our WAV reader's RIFF
// WAVE, FLAC's "fLaC", or an Ogg stream whose first packet is a Vorbis identification header.

#include <string>

bool looksLikeSoundFile(const std::string& utf8Path);
