/*
 * Describes files the way the preview readers see them, as text or as one JSON object per line.
 * describeFile first reads a path as a media file. Only when that reading's reason is kNotMedia
 * does it read the same path twice more, as image data and as audio data, and derive which
 * readings fit and whether any conversion takes the file. infoText and infoJson then format the
 * FileInfo without touching the file again, choosing among three shapes: media, nothing, or data.
 * runInfo silences SFML's error stream for its whole loop and returns 1 when any file is not
 * convertible.
 */
#include "file_info.hpp"

#include "preview/preview_readers.hpp"
#include "preview/preview_text.hpp"

#include <SFML/System/Err.hpp>

#include <cstdio>
#include <streambuf>

namespace {

// Puts ", " only between parts, so {"a","b"} gives "a, b" and an empty list gives an empty string;
// a leading empty part gets no separator after it.
std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// The reading's kind lines on one line, with its problem, when it has one, as the last part.
std::string readingText(const PreviewFacts& facts)
{
    std::vector<std::string> parts = kindLines(facts);
    if (!facts.problem.empty())
        parts.push_back(facts.problem);
    return joined(parts);
}

// A UTF-8 sequence's length at text[i], or 0 when the bytes there are not one.
std::size_t utf8Length(const std::string& text, std::size_t i)
{
    // A lead below 0xC2 is ASCII, a continuation byte or an overlong two-byte lead (0xC0, 0xC1);
    // 0xF5 and above can only encode past U+10FFFF. For example, 0xE2 gives 3.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    // A sequence cut off by the end of the text counts as invalid, so no byte past text.size() is
    // read.
    if (length == 0 || i + length > text.size())
        return 0;
    // Each following byte must have the form 10xxxxxx.
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    // No overlong three- and four-byte forms, no surrogates, nothing past U+10FFFF.
    if ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) >= 0xA0) ||
        (lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) >= 0x90))
        return 0;
    return length;
}

// A JSON string; bytes of a name that are not UTF-8 become U+FFFD.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Quote and backslash are the only printable bytes that take a backslash.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t length = utf8Length(text, i)) {
            out += text.substr(i, length);
            i += length;
            continue;
        } else {
            // Each byte that starts no valid sequence is replaced on its own, so two stray bytes
            // give two U+FFFD.
            out += "\\ufffd";
        }
        ++i;
    }
    return out + "\"";
}

// Every field carries its leading comma, which an object's first field drops with substr(1). json
// must already be JSON text: field("width", "3") gives ,"width":3.
std::string field(const char* name, const std::string& json)
{
    return std::string(",\"") + name + "\":" + json;
}

std::string number(std::uint64_t value)
{
    return std::to_string(value);
}

std::string seconds(std::uint64_t frames, std::uint32_t sampleRate)
{
    char text[32];
    // Three decimals. A zero sample rate gives 0.000 instead of dividing by zero; 44100 frames at
    // 22050 Hz give 2.000.
    std::snprintf(text, sizeof text, "%.3f", sampleRate ? static_cast<double>(frames) / sampleRate : 0.0);
    return text;
}

const char* lengthName(DataLength length)
{
    switch (length) {
    case DataLength::Whole: return "whole";
    case DataLength::Short: return "short";
    case DataLength::Long: return "long";
    }
    // Only a value outside the three enumerators reaches here, which gives an empty JSON string.
    return "";
}

std::string problemField(const PreviewFacts& facts)
{
    // No problem is written as JSON null, not as an empty string.
    return field("problem", facts.problem.empty() ? "null" : jsonString(facts.problem));
}

std::string soundFields(const PreviewFacts& facts)
{
    return field("sample_rate", number(facts.sampleRate)) + field("channels", number(facts.channelCount)) +
           field("frames", number(facts.frames)) + field("duration_seconds", seconds(facts.frames, facts.sampleRate));
}

std::string imageReadingJson(const PreviewFacts& facts)
{
    // A reading that found no image data reports only its reason.
    if (facts.kind != PreviewKind::ImageData)
        return "{" + field("reason", jsonString(facts.reason)).substr(1) + "}";
    return "{" + field("width", number(facts.width)).substr(1) + field("height", number(facts.height)) +
           field("length", jsonString(lengthName(facts.length))) + field("missing_pixels", number(facts.missingPixels)) +
           field("extra_bytes", number(facts.extraBytes)) + problemField(facts) + "}";
}

std::string audioReadingJson(const PreviewFacts& facts)
{
    if (facts.kind != PreviewKind::AudioData)
        return "{" + field("reason", jsonString(facts.reason)).substr(1) + "}";
    return "{" + soundFields(facts).substr(1) + problemField(facts) + "}";
}

// Exactly one of four phrases, by the two fit flags.
const char* fitsText(const FileInfo& info)
{
    if (info.imageFits && info.audioFits)
        return "fits both readings";
    if (info.imageFits)
        return "fits the image reading";
    if (info.audioFits)
        return "fits the audio reading";
    return "fits neither reading";
}

// SFML's sound readers say on its error stream what they cannot open: here that is the answer,
// which the line of each file gives.
struct DiscardBuffer : std::streambuf {
    // Accepts and drops every character. not_eof reports success even when given EOF, so the error
    // stream never enters a failed state.
    int overflow(int c) override { return traits_type::not_eof(c); }
};

bool isMedia(const PreviewFacts& facts)
{
    return facts.kind == PreviewKind::Image || facts.kind == PreviewKind::Sound;
}

}  // namespace

FileInfo describeFile(const std::string& path)
{
    FileInfo info;
    info.path = path;
    info.media = previewFile({path, PreviewMode::MediaFile});
    // A media file is convertible only when its reading found no problem.
    if (isMedia(info.media)) {
        info.convertible = info.media.problem.empty();
        return info;
    }
    if (info.media.reason != kNotMedia)
        return info;  // missing, a folder, unreadable
    // Only on this path are the two optionals set. infoText and infoJson test asImage alone to
    // tell a data file from a path the media reading rejected.
    info.asImage = previewFile({path, PreviewMode::ImageData});
    info.asAudio = previewFile({path, PreviewMode::AudioData});
    const PreviewFacts& image = *info.asImage;
    const PreviewFacts& audio = *info.asAudio;
    // Fitting is stricter than convertible: the image must be Whole, neither Short nor Long, and
    // the audio must also pass looksLikeAudioHeader. So a Short image reading with no problem is
    // convertible yet fits neither.
    info.imageFits = image.kind == PreviewKind::ImageData && image.problem.empty() && image.length == DataLength::Whole;
    info.audioFits = audio.kind == PreviewKind::AudioData && audio.problem.empty() &&
                     looksLikeAudioHeader(audio.sampleRate, audio.channelCount, audio.fileBytes);
    info.convertible = (image.kind == PreviewKind::ImageData && image.problem.empty()) ||
                       (audio.kind == PreviewKind::AudioData && audio.problem.empty());
    return info;
}

std::string infoText(const FileInfo& info)
{
    // Uses the same order of tests as describeFile: media, then no data readings, then an image
    // reading of kind Nothing, else the three-line data form.
    if (isMedia(info.media))
        return info.path + ": " + joined(previewLines(info.media)) + "\n";
    if (!info.asImage)
        return info.path + ": " + info.media.reason + "\n";
    // Only asImage's kind is tested here, and only its reason is shown.
    if (info.asImage->kind == PreviewKind::Nothing)
        return info.path + ": " + info.media.reason + ", and as a data file " + info.asImage->reason + "\n";
    return info.path + ": data file, " + byteCountText(info.asImage->fileBytes) + ", " + fitsText(info) + "\n" +
           "  as an image: " + readingText(*info.asImage) + "\n" +
           "  as audio: " + readingText(*info.asAudio) + "\n";
}

std::string infoJson(const FileInfo& info)
{
    // The file name comes first in every object, so its field drops the comma.
    std::string json = "{" + field("file", jsonString(info.path)).substr(1);
    if (isMedia(info.media)) {
        const PreviewFacts& facts = info.media;
        json += field("kind", info.media.kind == PreviewKind::Image ? "\"image\"" : "\"sound\"") +
                field("format", jsonString(facts.format)) + field("bytes", number(facts.fileBytes));
        if (facts.kind == PreviewKind::Image)
            json += field("width", number(facts.width)) + field("height", number(facts.height));
        else
            json += soundFields(facts);
        json += problemField(facts);
    } else if (!info.asImage || info.asImage->kind == PreviewKind::Nothing) {
        json += field("kind", "\"nothing\"") + field("reason", jsonString(info.media.reason));
        if (info.asImage)
            json += field("data_file_reason", jsonString(info.asImage->reason));
    } else {
        // An array of zero, one or two names: [], ["image"], ["audio"] or ["image","audio"].
        std::string fits = "[";
        if (info.imageFits)
            fits += "\"image\"";
        if (info.audioFits)
            fits += info.imageFits ? ",\"audio\"" : "\"audio\"";
        json += field("kind", "\"data\"") + field("bytes", number(info.asImage->fileBytes)) +
                field("as_image", imageReadingJson(*info.asImage)) + field("as_audio", audioReadingJson(*info.asAudio)) +
                field("fits", fits + "]");
    }
    // The newline keeps one object per line of output.
    return json + field("convertible", info.convertible ? "true" : "false") + "}\n";
}

int runInfo(const std::vector<std::string>& files, bool json)
{
    DiscardBuffer discard;
    // The old buffer is kept and put back after the loop, so SFML's messages stay off the per-file
    // lines only while files are described.
    std::streambuf* const sfmlErrors = sf::err().rdbuf(&discard);
    int status = 0;
    for (const std::string& file : files) {
        const FileInfo info = describeFile(file);
        std::fputs((json ? infoJson(info) : infoText(info)).c_str(), stdout);
        // One unconvertible file sets status 1, yet the loop still describes the rest.
        if (!info.convertible)
            status = 1;
    }
    sf::err().rdbuf(sfmlErrors);
    return status;
}
