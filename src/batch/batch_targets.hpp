#pragma once
// Where a batch writes: each file's target named from its source, and the clashes that would make
// two conversions lose data.

#include "batch.hpp"

#include <string>
#include <vector>

// outDir/<file's name without its last extension>.<extension>
std::string batchTarget(const std::string& outDir, const std::string& file, const std::string& extension);

// Two conversions writing one file, or one writing over another's source, would lose data
// whatever order they ran in: what the clash is, or empty when there is none.
std::string findClash(const std::vector<Conversion>& conversions);

struct BatchListing;

// What the files of a listing write: each to targetFolder/<its folder>/<name>.<extension>, or
// beside its source when targetFolder is empty. Images take imageExtension, sounds
// audioExtension; kindForAll, when set, replaces the kind each file was listed with.
std::vector<Conversion> listingConversions(const BatchListing& listing, const std::string& targetFolder,
                                           const std::string& imageExtension, const std::string& audioExtension,
                                           const MediaKind* kindForAll);
