/*
 * Picks an image format by content. Each path is opened for binary reading, up to kSniffBytes are
 * read, and the decoders are asked in the order of kDecoders, with the first claim winning.
 * sniffImageFormat stops there, while decodeImageFile rewinds the same file and hands it to that
 * decoder. So when several sniffs would accept a file, the table's order decides which format it
 * is read as.
 */
#include "image_decoders.hpp"
#include "io/open_file.hpp"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// TGA has no signature, only a plausible header: it comes last, after every format that has one.
constexpr ImageDecoder kDecoders[] = {
    {"PNG", sniffPng, decodePng},
    {"JPEG", sniffJpeg, decodeJpeg},
    {"GIF", sniffGif, decodeGif},
    {"BMP", sniffBmp, decodeBmp},
    {"PSD", sniffPsd, decodePsd},
    {"HDR", sniffHdr, decodeHdr},
    {"PIC", sniffPic, decodePic},
    {"PNM", sniffPnm, decodePnm},
    {"QOI", sniffQoi, decodeQoi},
    {"WebP", sniffWebp, decodeWebp},
    {"TIFF", sniffTiff, decodeTiff},
    {"TGA", sniffTga, decodeTga},
};

}  // namespace

bool looksLikeImageFile(const std::string& utf8Path)
{
    return sniffImageFormat(utf8Path) != nullptr;
}

const char* sniffImageFormat(const std::string& utf8Path)
{
    const FileHandle file = openFile(utf8Path, "rb");
    if (!file)
        return nullptr;
    unsigned char head[kSniffBytes];
    const std::size_t size = std::fread(head, 1, sizeof head, file.get());
    const auto claims = [&](const ImageDecoder& decoder) { return decoder.sniff(head, size); };
    // A file shorter than kSniffBytes passes its true size, possibly 0, so each sniff must check
    // size before reading head.
    const ImageDecoder* found = std::find_if(std::begin(kDecoders), std::end(kDecoders), claims);
    return found == std::end(kDecoders) ? nullptr : found->name;
}

bool hasImageSignature(const char* formatName)
{
    return formatName && std::string(formatName) != "TGA";
}

DecodeResult decodeImageFile(const std::string& utf8Path, ImageRowSink& sink, const char** formatName)
{
    const FileHandle file = openFile(utf8Path, "rb");
    if (!file)
        return DecodeResult::NotDecodable;
    unsigned char head[kSniffBytes];
    const std::size_t size = std::fread(head, 1, sizeof head, file.get());
    for (const ImageDecoder& decoder : kDecoders) {
        if (!decoder.sniff(head, size))
            continue;
        // The name is set before the rewind and decoding, so a caller learns the format even when
        // either of them fails.
        if (formatName)
            *formatName = decoder.name;
        if (std::fseek(file.get(), 0, SEEK_SET) != 0)
            return DecodeResult::NotDecodable;
        return decoder.decode(file.get(), sink);
    }
    return DecodeResult::NotDecodable;
}
