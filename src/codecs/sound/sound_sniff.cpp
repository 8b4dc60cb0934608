#include "sound_sniff.hpp"

#include "file_input_stream.hpp"
#include "io/open_file.hpp"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// An Ogg page header is 27 bytes and a segment table of up to 255; the first packet follows it.
constexpr std::size_t kOggHeaderBytes = 27;
constexpr std::size_t kHeadBytes = kOggHeaderBytes + 255 + 8;

bool oggStartsWith(const unsigned char* head, std::size_t size, const char* magic, std::size_t magicBytes)
{
    if (size < kOggHeaderBytes || std::memcmp(head, "OggS", 4) != 0)
        return false;
    const std::size_t packet = kOggHeaderBytes + head[26];
    return size >= packet + magicBytes && std::memcmp(head + packet, magic, magicBytes) == 0;
}

bool readAt(sf::InputStream& stream, std::uint64_t offset, unsigned char* into, std::size_t bytes)
{
    return stream.seek(static_cast<sf::Int64>(offset)) == static_cast<sf::Int64>(offset) &&
           stream.read(into, static_cast<sf::Int64>(bytes)) == static_cast<sf::Int64>(bytes);
}

// The bytes of the ID3v2 tag whose first 10 bytes these are, 0 when they are no tag, nothing for a
// tag whose size is not one.
std::optional<std::uint64_t> id3TagBytes(const unsigned char* tag)
{
    if (std::memcmp(tag, "ID3", 3) != 0)
        return 0;
    if ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80)
        return std::nullopt;
    const std::uint64_t size = std::uint64_t{tag[6]} << 21 | std::uint64_t{tag[7]} << 14 | tag[8] << 7 | tag[9];
    const bool footer = (tag[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

// Reads a stream through a window of it, so that following thousands of frames takes a few reads.
class StreamWindow {
public:
    explicit StreamWindow(sf::InputStream& stream) : stream_(stream), bytes_(64 * 1024) {}

    bool read(std::uint64_t offset, unsigned char* into, std::size_t count)
    {
        if (offset < start_ || offset + count > start_ + filled_) {
            const sf::Int64 got = stream_.seek(static_cast<sf::Int64>(offset)) == static_cast<sf::Int64>(offset)
                                      ? stream_.read(bytes_.data(), static_cast<sf::Int64>(bytes_.size()))
                                      : -1;
            start_ = offset;
            filled_ = got > 0 ? static_cast<std::size_t>(got) : 0;
            if (count > filled_)
                return false;
        }
        std::memcpy(into, bytes_.data() + (offset - start_), count);
        return true;
    }

private:
    sf::InputStream& stream_;
    std::vector<unsigned char> bytes_;
    std::uint64_t start_ = 0;
    std::size_t filled_ = 0;
};

struct Mp3Frame {
    unsigned version;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    std::uint32_t sampleRate;
    std::uint32_t bytes;
    bool mono;
};

// A layer III frame header, or nothing; free-format frames (bit rate index 0) are not taken, as
// their length cannot be told from the header.
std::optional<Mp3Frame> mp3Frame(const unsigned char* h)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const unsigned version = (h[1] >> 3) & 3;
    const unsigned layer = (h[1] >> 1) & 3;
    const unsigned bitRateIndex = h[2] >> 4;
    const unsigned rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static const std::uint32_t kMpeg1Kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const std::uint32_t kMpeg2Kbps[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const std::uint32_t kMpeg1Rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const std::uint32_t rate = kMpeg1Rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const std::uint32_t bitRate = (mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[bitRateIndex] * 1000;
    const std::uint32_t padding = (h[2] >> 1) & 1;
    return Mp3Frame{version, rate, (mpeg1 ? 144 : 72) * bitRate / rate + padding, (h[3] >> 6) == 3};
}

// Two frames of the same stream in a row, at the start or after an ID3v2 tag: one header alone is
// too easily matched by chance.
bool isMp3(sf::InputStream& stream)
{
    const std::optional<std::uint64_t> start = mp3FirstFrameOffset(stream);
    if (!start)
        return false;
    unsigned char first[4];
    unsigned char second[4];
    if (!readAt(stream, *start, first, sizeof first))
        return false;
    const std::optional<Mp3Frame> frame = mp3Frame(first);
    if (!frame || !readAt(stream, *start + frame->bytes, second, sizeof second))
        return false;
    const std::optional<Mp3Frame> next = mp3Frame(second);
    return next && next->version == frame->version && next->sampleRate == frame->sampleRate;
}

}  // namespace

std::optional<std::uint64_t> mp3FirstFrameOffset(sf::InputStream& stream)
{
    unsigned char tag[10];
    if (!readAt(stream, 0, tag, sizeof tag))
        return 0;
    return id3TagBytes(tag);
}

bool mp3StreamChangesFormat(sf::InputStream& stream)
{
    std::optional<std::uint64_t> at = mp3FirstFrameOffset(stream);
    std::optional<Mp3Frame> first;
    StreamWindow window(stream);
    unsigned char header[10];
    while (at && window.read(*at, header, 4)) {
        const std::optional<Mp3Frame> frame = mp3Frame(header);
        if (!frame) {
            // Files joined end to end bring their tags along.
            const std::optional<std::uint64_t> tag =
                window.read(*at, header, sizeof header) ? id3TagBytes(header) : std::nullopt;
            if (!tag || *tag == 0)
                break;
            *at += *tag;
            continue;
        }
        if (!first)
            first = frame;
        else if (frame->sampleRate != first->sampleRate || frame->mono != first->mono)
            return true;
        *at += frame->bytes;
    }
    return false;
}

SoundKind sniffSound(sf::InputStream& stream)
{
    unsigned char head[kHeadBytes] = {};
    if (stream.seek(0) != 0)
        return SoundKind::None;
    const sf::Int64 read = stream.read(head, sizeof head);
    const std::size_t size = read > 0 ? static_cast<std::size_t>(read) : 0;
    if (size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return SoundKind::Wav;
    if (size >= 4 && std::memcmp(head, "fLaC", 4) == 0)
        return SoundKind::Flac;
    if (oggStartsWith(head, size, "\x01vorbis", 7))
        return SoundKind::OggVorbis;
    if (oggStartsWith(head, size, "OpusHead", 8))
        return SoundKind::OggOpus;
    return isMp3(stream) ? SoundKind::Mp3 : SoundKind::None;
}

SoundKind sniffSoundFile(const std::string& utf8Path)
{
    const FileHandle file = openFile(utf8Path, "rb");
    if (!file)
        return SoundKind::None;
    FileInputStream stream(file.get());
    return sniffSound(stream);
}

