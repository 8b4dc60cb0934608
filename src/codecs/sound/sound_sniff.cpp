#include "sound_sniff.hpp"

#include "io/open_file.hpp"
#include "wav_reader.hpp"

#include <cstring>

namespace {

// An Ogg page header is 27 bytes and a segment table of up to 255; the first packet follows it.
constexpr std::size_t kOggHeaderBytes = 27;
constexpr std::size_t kHeadBytes = kOggHeaderBytes + 255 + 7;

bool isVorbisStart(const unsigned char* head, std::size_t size)
{
    if (size < kOggHeaderBytes || std::memcmp(head, "OggS", 4) != 0)
        return false;
    const std::size_t packet = kOggHeaderBytes + head[26];
    return size >= packet + 7 && std::memcmp(head + packet, "\x01vorbis", 7) == 0;
}

}  // namespace

bool looksLikeSoundFile(const std::string& utf8Path)
{
    const FileHandle file = openFile(utf8Path, "rb");
    if (!file)
        return false;
    if (looksLikeWav(file.get()))
        return true;
    unsigned char head[kHeadBytes];
    if (std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    const std::size_t size = std::fread(head, 1, sizeof head, file.get());
    return (size >= 4 && std::memcmp(head, "fLaC", 4) == 0) || isVorbisStart(head, size);
}
