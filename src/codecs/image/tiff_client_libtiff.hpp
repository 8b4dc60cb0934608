#pragma once
// libtiff on a file our caller opened and closes: reading and writing through its stdio stream,
// libtiff's messages kept off the terminal, the handle closed by scope.

#include <tiffio.h>

#include <cstdio>
#include <memory>

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffClose>;

// mode "r" or "w", as for TIFFOpen; null when libtiff refuses the file. heard, when given, is set
// whenever libtiff warns or reports an error on this handle: while pixels are read, either means
// it made up or left out some of them (a strip that ends early, a line of the wrong length, a JPEG
// inside that is cut or damaged), as its decoders go on past such data and say so only there.
TiffHandle openTiff(std::FILE* file, const char* mode, bool* heard = nullptr);
