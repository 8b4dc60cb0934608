#pragma once
// What a source file holds, told by its first bytes alone, as the drop and the preview both ask:
// a signature decides, whether an image's or a sound's; TGA, which has none, only when no sound's
// signature matches. Never by name.

#include <string>

enum class SourceMedia { Unknown, Image, Sound };

SourceMedia sniffSourceMedia(const std::string& path);
