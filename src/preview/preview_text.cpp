/*
 * Turns a PreviewFacts into the text lines the preview window shows. previewLines starts from
 * kindLines, which says what the file is according to its kind. It then adds the byte count, any
 * problem and any other reading. A Nothing kind yields only its reason. Small helpers build single
 * lines through a printf-style formatter.
 */
#include "preview_text.hpp"

#include <cstdarg>
#include <cstdio>

namespace {

// The attribute lets the compiler check each call's arguments against its format string.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string formatted(const char* format, ...)
{
    // vsnprintf cuts any text longer than 255 characters to fit this buffer, always ending it with
    // a terminator.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string channelsText(std::uint32_t channelCount)
{
    // Only a count of exactly one is singular ("1 channel"); every other count, zero included,
    // gets the plural, e.g. "2 channels".
    return formatted("%u channel%s", channelCount, channelCount == 1 ? "" : "s");
}

std::string soundLine(std::uint32_t sampleRate, std::uint32_t channelCount, std::uint64_t frames)
{
    // Rate, channels and duration, joined by commas, e.g. "8000 Hz, 1 channel, " followed by
    // whatever durationText gives for the frames at that rate.
    return formatted("%u Hz, %s, %s", sampleRate, channelsText(channelCount).c_str(),
                     durationText(frames, sampleRate).c_str());
}

std::string lengthLine(const PreviewFacts& facts)
{
    switch (facts.length) {
    case DataLength::Whole: return "whole: every pixel is in the file";
    case DataLength::Short:
        return formatted("short: %llu pixels will be transparent black",
                         static_cast<unsigned long long>(facts.missingPixels));
    case DataLength::Long:
        return formatted("longer than its pixels: %llu bytes will be ignored",
                         static_cast<unsigned long long>(facts.extraBytes));
    }
    // Reached only for a value outside the enum's three, which gives an empty line.
    return {};
}

std::string otherLine(const OtherReading& other)
{
    // The same two fields hold a rate and a channel count, or a width and a height; looksLikeAudio
    // says which.
    if (other.looksLikeAudio)
        return "this looks like an audio data file: " + soundLine(other.first, other.second, other.frames);
    return formatted("this looks like an image data file: %u x %u", other.first, other.second);
}

}  // namespace

std::vector<std::string> previewLines(const PreviewFacts& facts)
{
    // For Nothing this is the reason alone, or no line at all when the reason is empty.
    std::vector<std::string> lines = kindLines(facts);
    if (facts.kind == PreviewKind::Nothing)
        return lines;
    // After the kind lines: the size, then any problem, then the other reading.
    lines.push_back(byteCountText(facts.fileBytes));
    if (!facts.problem.empty())
        lines.push_back(facts.problem);
    if (facts.other)
        lines.push_back(otherLine(*facts.other));
    return lines;
}

std::vector<std::string> kindLines(const PreviewFacts& facts)
{
    std::vector<std::string> lines;
    switch (facts.kind) {
    case PreviewKind::Nothing:
        if (!facts.reason.empty())
            lines.push_back(facts.reason);
        break;
    case PreviewKind::Image:
        // A width of zero means no size was found, so only the format is named, e.g. "PNG image";
        // otherwise "PNG image, 640 x 480".
        lines.push_back(facts.width ? formatted("%s image, %u x %u", facts.format.c_str(), facts.width, facts.height)
                                    : facts.format + " image");
        break;
    case PreviewKind::Sound:
        lines.push_back(facts.format + " sound");
        lines.push_back(soundLine(facts.sampleRate, facts.channelCount, facts.frames));
        break;
    case PreviewKind::ImageData:
        lines.push_back(formatted("image data, %u x %u", facts.width, facts.height));
        // A problem takes the place of the length line here, since previewLines adds the problem
        // line itself.
        if (facts.problem.empty())
            lines.push_back(lengthLine(facts));
        break;
    case PreviewKind::AudioData:
        lines.push_back("audio data");
        lines.push_back(soundLine(facts.sampleRate, facts.channelCount, facts.frames));
        break;
    }
    return lines;
}
