#pragma once
// The preview's facts as the lines the window shows, first line first.

#include "datafiles/amount_text.hpp"
#include "preview_facts.hpp"

#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> previewLines(const PreviewFacts& facts);
// The first of them: what the file is, without its size, problem or other reading.
std::vector<std::string> kindLines(const PreviewFacts& facts);
