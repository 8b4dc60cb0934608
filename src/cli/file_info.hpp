#pragma once
// orvantis-kelmrane-convert info: what each file is, as the window's preview reads it. A media
// file by its content; anything else as both data files, with which of the two readings fits.

#include "preview/preview_facts.hpp"

#include <optional>
#include <string>
#include <vector>

struct FileInfo {
    std::string path;
    PreviewFacts media;                  // as the Encrypt panel reads it
    std::optional<PreviewFacts> asImage; // as Data to Image reads it, when not a media file
    std::optional<PreviewFacts> asAudio; // as Data to Audio reads it
    bool imageFits = false;              // a whole image data file, every pixel in it
    bool audioFits = false;              // an audio data file of a rate and channels sounds have
    bool convertible = false;            // some conversion takes it
};

FileInfo describeFile(const std::string& path);

// One line for a media file, three for a data file; one JSON object on one line.
std::string infoText(const FileInfo& info);
std::string infoJson(const FileInfo& info);

// Describes every file on standard output. Returns the exit status: 0 when a conversion takes
// every file, 1 when any is missing, unreadable or taken by none.
int runInfo(const std::vector<std::string>& files, bool json);
