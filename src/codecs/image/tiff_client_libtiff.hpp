#pragma once
// libtiff on a file our caller opened and closes: reading and writing through its stdio stream,
// libtiff's messages kept quiet (a failed call says enough), the handle closed by scope.

#include <tiffio.h>

#include <cstdio>
#include <memory>

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffClose>;

// mode "r" or "w", as for TIFFOpen; null when libtiff refuses the file.
TiffHandle openTiff(std::FILE* file, const char* mode);
