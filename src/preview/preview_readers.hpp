#pragma once
// The readers behind previewFile, one per kind of source.

#include "preview_facts.hpp"

#include <cstdint>
#include <string>

PreviewFacts nothing(const char* reason);

// An image by the decoder table, else a sound by Audio to Data's readers.
PreviewFacts previewMediaFile(const std::string& path, ConversionProgress* progress);
PreviewFacts previewSoundFile(const std::string& path, ConversionProgress* progress);
PreviewFacts previewImageData(const std::string& path, std::uint64_t fileBytes, ConversionProgress* progress);
PreviewFacts previewAudioData(const std::string& path, std::uint64_t fileBytes, ConversionProgress* progress);

// A header that reads as audio: a rate and channel count a sound would have, and a sample rate
// within what sound files use.
bool looksLikeAudioHeader(std::uint32_t sampleRate, std::uint32_t channelCount, std::uint64_t fileBytes);
