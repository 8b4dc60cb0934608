// GIF through giflib: the first frame only, on a canvas of the logical screen (grown to hold the
// frame if it reaches past it, as Pillow does); canvas pixels outside the frame are transparent
// black. A non-interlaced frame streams row by row; an interlaced one is read whole first.

#include "decoded_image.hpp"
#include "image_decoders.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

int readFromFile(GifFileType* gif, GifByteType* into, int bytes)
{
    return static_cast<int>(std::fread(into, 1, static_cast<std::size_t>(bytes), static_cast<std::FILE*>(gif->UserData)));
}

constexpr int kGraphicsControl = 0xF9;
constexpr int kNoTransparency = -1;

// Reads the records up to the first image; the graphics control extension before it may name a
// transparent index.
bool findFirstImage(GifFileType* gif, int& transparentIndex)
{
    transparentIndex = kNoTransparency;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) != GIF_OK)
            return false;
        if (record == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) == GIF_OK;
        if (record != EXTENSION_RECORD_TYPE)
            return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK)
            return false;
        // giflib hands each block with its length byte first.
        if (code == kGraphicsControl && block && block[0] >= 4)
            transparentIndex = (block[1] & 1) ? block[4] : kNoTransparency;
        while (block) {
            if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                return false;
        }
    }
}

class FramePainter {
public:
    FramePainter(const GifFileType& gif, int transparentIndex, std::uint32_t canvasWidth)
        : frame_(gif.Image), map_(gif.Image.ColorMap ? gif.Image.ColorMap : gif.SColorMap),
          transparentIndex_(transparentIndex), rgba_(std::size_t{canvasWidth} * 4, 0)
    {
    }

    const unsigned char* clearRow()
    {
        std::fill(rgba_.begin(), rgba_.end(), 0);
        return rgba_.data();
    }

    // Indices past the colour map are black, and a file without any map is read as grey.
    const unsigned char* paintRow(const GifPixelType* indices)
    {
        clearRow();
        unsigned char* out = rgba_.data() + std::size_t(frame_.Left) * 4;
        for (int x = 0; x < frame_.Width; ++x, out += 4) {
            const int index = indices[x];
            if (!map_) {
                out[0] = out[1] = out[2] = static_cast<unsigned char>(index);
            } else if (index < map_->ColorCount) {
                out[0] = map_->Colors[index].Red;
                out[1] = map_->Colors[index].Green;
                out[2] = map_->Colors[index].Blue;
            }
            out[3] = index == transparentIndex_ ? 0 : 255;
        }
        return rgba_.data();
    }

private:
    const GifImageDesc& frame_;
    const ColorMapObject* map_;
    int transparentIndex_;
    std::vector<unsigned char> rgba_;
};

// Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1.
bool readInterlaced(GifFileType* gif, std::vector<GifPixelType>& indices)
{
    const GifImageDesc& frame = gif->Image;
    static const int start[] = {0, 4, 2, 1};
    static const int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = start[pass]; y < frame.Height; y += step[pass]) {
            if (DGifGetLine(gif, indices.data() + std::size_t(y) * frame.Width, frame.Width) != GIF_OK)
                return false;
        }
    }
    return true;
}

}  // namespace

bool sniffGif(const unsigned char* head, std::size_t size)
{
    return size >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}

DecodeResult decodeGif(std::FILE* file, ImageRowSink& sink)
{
    int error = 0;
    const GifFile gif(DGifOpen(file, readFromFile, &error));
    if (!gif)
        return DecodeResult::NotDecodable;
    int transparentIndex = kNoTransparency;
    if (!findFirstImage(gif.get(), transparentIndex))
        return DecodeResult::NotDecodable;
    const GifImageDesc& frame = gif->Image;
    if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0)
        return DecodeResult::NotDecodable;
    const std::uint64_t width = std::max<std::uint64_t>(gif->SWidth, std::uint64_t(frame.Left) + frame.Width);
    const std::uint64_t height = std::max<std::uint64_t>(gif->SHeight, std::uint64_t(frame.Top) + frame.Height);
    if (!fitsImageLimits(width, height))
        return DecodeResult::TooLarge;

    std::vector<GifPixelType> indices(frame.Interlace ? std::size_t(frame.Width) * frame.Height : frame.Width);
    if (frame.Interlace && !readInterlaced(gif.get(), indices))
        return DecodeResult::NotDecodable;
    FramePainter painter(*gif, transparentIndex, static_cast<std::uint32_t>(width));
    if (!sink.start(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)))
        return DecodeResult::Stopped;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::int64_t frameRow = std::int64_t(y) - frame.Top;
        const unsigned char* row = nullptr;
        if (frameRow < 0 || frameRow >= frame.Height) {
            row = painter.clearRow();
        } else if (frame.Interlace) {
            row = painter.paintRow(indices.data() + std::size_t(frameRow) * frame.Width);
        } else {
            if (DGifGetLine(gif.get(), indices.data(), frame.Width) != GIF_OK)
                return DecodeResult::NotDecodable;
            row = painter.paintRow(indices.data());
        }
        if (!sink.putRow(y, row))
            return DecodeResult::Stopped;
    }
    return DecodeResult::Decoded;
}
