#pragma once

#include <string>

// UTF-16 as the Win32 dialogs return it, to our UTF-8. Surrogate pairs become one character; a
// lone surrogate becomes U+FFFD instead of ending the program with an exception.
std::string utf16ToUtf8(const std::u16string& text);
