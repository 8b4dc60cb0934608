#pragma once
// SFML's sound writers open their file by narrow name only; on Windows that name goes through the
// ANSI code page (libFLAC reads it as UTF-8), which cannot spell every path. This gives a name SFML
// can open for a file that is to end up at a UTF-8 path: the path itself where narrow names are
// UTF-8 or the path is plain ASCII; otherwise a file of an ASCII name in the temporary folder,
// moved to the path once written.

#include <optional>
#include <string>

struct SfmlFileName {
    std::string narrow;   // what SFML opens
    bool staged = false;  // written elsewhere, moved to the path by settleSfmlFile
};

// Null when no name SFML can open is to be had.
std::optional<SfmlFileName> sfmlFileName(const std::string& utf8Path);

// Moves a staged file over the path when keep is set, removes it otherwise; false when the move failed.
bool settleSfmlFile(const SfmlFileName& name, const std::string& utf8Path, bool keep);
