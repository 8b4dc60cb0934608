#pragma once
// The panels' path fields: fixed buffers that ImGui edits in place.

#include <array>
#include <cstddef>
#include <string>

constexpr std::size_t kPathFieldCapacity = 255;

// NUL-terminated UTF-8, at most kPathFieldCapacity - 1 bytes of text, edited in place by ImGui.
using PathField = std::array<char, kPathFieldCapacity>;

// The text of a field up to its NUL.
std::string pathText(const PathField& field);

// Replaces the whole field with path; refuses (and leaves the field as it was) a path that does
// not fit, since a cut path would name another file or end inside a UTF-8 character.
bool setPathText(PathField& field, const std::string& path);
