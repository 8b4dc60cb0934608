#pragma once
// Whether an Ogg file still ends as its writer ended it: its last page carries the end-of-stream
// flag. A file cut anywhere after its headers loses that page, and the granule position of the
// last page left then gives the length of what is there, not of the sound.

#include <cstdio>

// Looks at the file's last 64 KiB, the most one page can take; the file is left rewound. False
// when no whole page with a right checksum is found there or the last one is not the end of the
// stream.
bool oggEndsWithStreamEnd(std::FILE* file);
