#pragma once
// Many conversions of one direction and kind, run up to `jobs` at once: the command line's files.

#include "datafiles/image_data.hpp"

#include <string>
#include <vector>

enum class Direction { Encrypt, Decrypt };
enum class MediaKind { Image, Audio };

struct Conversion {
    std::string source;
    std::string target;
};

struct BatchRequest {
    Direction direction = Direction::Encrypt;
    MediaKind kind = MediaKind::Image;
    std::vector<Conversion> conversions;
    unsigned jobs = 1;
    bool verbose = false;
    bool quiet = false;  // no progress line, even on a terminal
    ImageDataOptions imageOptions;
};

// Runs every conversion of the request, up to request.jobs at once; each failure is one line on
// standard error. Returns the exit status: 0 when all converted, 1 when any failed.
int runConversions(const BatchRequest& request);
