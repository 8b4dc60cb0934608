#pragma once
// Reading image files: the format is picked by the file's content, never by its name, from a
// table of decoders tried in order; every decoder delivers 8-bit RGBA rows to a sink.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Where decoded rows go. A decoder calls start once, before any row, then putRow once for each
// row, in order from the top or from the bottom (a bottom-up BMP streams as it is stored).
class ImageRowSink {
public:
    // False stops the decoding (the sink cannot take the image, or the user cancelled).
    virtual bool start(std::uint32_t width, std::uint32_t height) = 0;
    // width RGBA pixels of row y, counted from the top; false stops the decoding.
    virtual bool putRow(std::uint32_t y, const unsigned char* rgba) = 0;

protected:
    ~ImageRowSink() = default;
};

enum class DecodeResult {
    Decoded,       // every row delivered
    NotDecodable,  // missing, of no known format, damaged or cut short
    TooLarge,      // width x height x 4 beyond 32 bits, or more than the memory can hold
    Stopped,       // the sink said stop; it knows why
};

// formatName, when given, is set to the name of the format the content was recognised as, and
// stays untouched when no format was.
DecodeResult decodeImageFile(const std::string& utf8Path, ImageRowSink& sink, const char** formatName = nullptr);

// True when a decoder of the table claims the file by its first bytes; nothing is decoded.
bool looksLikeImageFile(const std::string& utf8Path);
// The name of the format that claims it ("PNG"), or nullptr; nothing is decoded.
const char* sniffImageFormat(const std::string& utf8Path);
// TGA has no signature, only a plausible header, which a file of another kind may also have.
bool hasImageSignature(const char* formatName);

// One row of the decoder table: sniff sees the file's first kSniffBytes (fewer if it is shorter),
// decode gets the file rewound to its start.
constexpr std::size_t kSniffBytes = 128;
struct ImageDecoder {
    const char* name;
    bool (*sniff)(const unsigned char* head, std::size_t size);
    DecodeResult (*decode)(std::FILE* file, ImageRowSink& sink);
};
