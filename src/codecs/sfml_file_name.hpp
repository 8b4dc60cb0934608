#pragma once
// SFML's sound writers open their file by narrow name only; on Windows that name goes through the
// ANSI code page, which cannot spell every path. This gives a name by which SFML reaches the same,
// already existing file: the path itself where narrow names are UTF-8, the 8.3 short name on
// Windows. Null when there is none (short names turned off on a volume, for instance).

#include <optional>
#include <string>

std::optional<std::string> sfmlFileName(const std::string& utf8PathOfExistingFile);
