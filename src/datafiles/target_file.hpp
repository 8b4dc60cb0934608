#pragma once
// A conversion never destroys an existing target unless its new content is complete: it writes
// beside the target under a temporary name and renames over the target only on success.

#include <filesystem>
#include <string>

// Our paths are UTF-8 whatever the platform's narrow encoding is.
std::filesystem::path fileSystemPath(const std::string& utf8Path);

// The name's tail from its last dot, dot included, which picks the image encoder (compared
// without regard to case), as SFML's writer picked it; std::filesystem gives ".png" no extension.
std::string extensionAsSfmlSeesIt(const std::string& target);

// False when the target could not be opened for writing (a folder, a read-only file, a missing
// folder) or could not be replaced by a rename (a device, a pipe); checked without touching an
// existing target.
bool targetIsWritable(const std::string& target);

// A name in the target's folder that does not exist yet and keeps the target's extension, so a
// file left by a crash still shows what it is.
std::string temporaryPathBeside(const std::string& target);

// Renames the finished temporary file over the target; on failure the temporary file is removed.
bool replaceTarget(const std::string& temporary, const std::string& target);

void removeTemporary(const std::string& temporary);
