#pragma once
// The command line of orvantis-kelmrane-convert, read into one request.

#include "batch/batch.hpp"

#include <string>
#include <vector>

struct ConvertRequest : BatchRequest {
    bool info = false;               // describe infoFiles instead of converting
    std::vector<std::string> infoFiles;
    bool json = false;               // info as one JSON object per file
    std::string outDir;  // created before converting; empty for a single conversion
    bool watch = false;       // convert sourceFolder, then keep converting what changes in it
    std::string sourceFolder;
    bool byContent = false;   // watch encrypt any: each file's kind told by its content
    std::string extension;    // of the files a watch writes
};

enum class ParseStatus { Run, Help, Version, UsageError, Clash };

struct ParseResult {
    ParseStatus status = ParseStatus::UsageError;
    ConvertRequest request;
    std::string error;  // what was wrong, for UsageError and Clash
};

ParseResult parseCommandLine(const std::vector<std::string>& args, unsigned defaultJobs);

extern const char* const kUsage;
