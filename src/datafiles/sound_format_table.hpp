#pragma once
// Every sound format as one row, as the image side has its decoder and encoder tables: the kind
// its first bytes tell (codecs/sound/sound_sniff.hpp), its name, what decodes a long one in
// segments for Audio to Data, and how and under which extension Data to Audio writes it. Every
// kind is read by SoundFileReader: WAV by our reader, the others by SFML's factory, where
// registerSoundFormats put MP3 and Opus. The conversions, the drop, the preview, playback and
// `info` all ask it.

#include "audio_data.hpp"
#include "decode_split.hpp"

#include "codecs/sound/sound_sniff.hpp"

#include <optional>
#include <string>
#include <vector>

// Nothing when the file is not one for it after all: the format's reader then reads it whole.
// shortfall says how much was there when the outcome is SourceCutShort.
using SegmentedToData = std::optional<AudioOutcome> (*)(const std::string& source, const std::string& target,
                                                        std::string& temporary, ConversionProgress* progress,
                                                        const DecodeSplit& split, SoundShortfall& shortfall);

enum class SoundWriter {
    None,      // read only
    OurWav,    // codecs/sound/wav_encode
    OurFlac,   // codecs/sound/flac_encode_libflac, in segments where the recording is long enough
    SfmlNamed, // SFML's writer, which picks it by the extension (Ogg Vorbis; Opus registered there)
};

struct SoundFormat {
    SoundKind kind;
    const char* name;                 // "Ogg Vorbis"
    SegmentedToData segmentedToData;  // null: read whole by its reader
    SoundWriter writer;
    const char* extension;            // what Data to Audio writes it under; null when not written
};

// In the order the window's texts name them.
const std::vector<SoundFormat>& soundFormats();

// Once at start-up, before any thread opens a sound: every row's reader and writer made known to
// SFML's factory, which keeps its list without a lock.
void registerSoundFormatsAtStartUp();

const SoundFormat* soundFormatOf(SoundKind kind);
// By the target's extension, compared without regard to case; null when no format is written so.
const SoundFormat* soundFormatWrittenAs(const std::string& target);
