#pragma once
// The command line of orvantis-kelmrane-convert, read into one request.

#include "datafiles/image_data.hpp"

#include <string>
#include <vector>

enum class Direction { Encrypt, Decrypt };
enum class MediaKind { Image, Audio };

struct Conversion {
    std::string source;
    std::string target;
};

struct ConvertRequest {
    bool info = false;               // describe infoFiles instead of converting
    std::vector<std::string> infoFiles;
    bool json = false;               // info as one JSON object per file
    Direction direction = Direction::Encrypt;
    MediaKind kind = MediaKind::Image;
    std::vector<Conversion> conversions;
    std::string outDir;  // created before converting; empty for a single conversion
    unsigned jobs = 1;
    bool verbose = false;
    bool quiet = false;  // no progress line, even on a terminal
    ImageDataOptions imageOptions;
};

enum class ParseStatus { Run, Help, Version, UsageError, Clash };

struct ParseResult {
    ParseStatus status = ParseStatus::UsageError;
    ConvertRequest request;
    std::string error;  // what was wrong, for UsageError and Clash
};

ParseResult parseCommandLine(const std::vector<std::string>& args, unsigned defaultJobs);

extern const char* const kUsage;
