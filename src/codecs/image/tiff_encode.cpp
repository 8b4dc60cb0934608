// TIFF through libtiff: 8-bit RGBA, unassociated alpha, Deflate with the horizontal predictor, one
// strip per block of rows as they come. libtiff compresses a strip at a time on the caller's
// thread; we apply the predictor and Deflate the strips on worker threads ourselves and hand
// libtiff the finished bytes, in order. Each strip is compressed alone, the same way whatever the
// number of workers, so the file is the same bytes on every machine.

#include "image_encoders.hpp"

#include "tiff_client_libtiff.hpp"

#ifdef OK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// libdeflate: one level more than zlib's 6, libtiff's own default, as libtiff asks of it to write
// as small; on a 4096² photo-like image as large as level 2 in 1.5 times its time, but on drawn art
// levels 2 to 5 wrote a third more. zlib (Windows): level 4, whose files of a 4096² photo-like
// image and of drawn art are within 2.5 % of libvips' default Deflate, in 0.28 of level 6's time
// and 0.47 of level 5's.
#ifdef OK_HAVE_LIBDEFLATE
constexpr int kDeflateLevel = 7;
#else
constexpr int kDeflateLevel = 4;
#endif

// Strips in flight per worker: one being compressed, one filled or waiting to be written.
constexpr std::size_t kStripsPerWorker = 2;
// Each worker holds about 3 MiB of strips: bounded on a machine of many cores.
constexpr unsigned kMostWorkers = 8;

// TIFF's horizontal predictor for 8-bit samples: each byte less the same sample of the pixel
// before it in the row, modulo 256.
void predictRows(const unsigned char* pixels, unsigned char* differences, std::size_t rowBytes, std::uint32_t rows)
{
    for (std::uint32_t row = 0; row < rows; ++row) {
        const unsigned char* in = pixels + row * rowBytes;
        unsigned char* out = differences + row * rowBytes;
        std::copy(in, in + std::min<std::size_t>(4, rowBytes), out);
        for (std::size_t i = 4; i < rowBytes; ++i)
            out[i] = static_cast<unsigned char>(in[i] - in[i - 4]);
    }
}

// Deflate in the zlib wrapper, as TIFF's Adobe Deflate compression holds it. One per worker.
class StripDeflater {
public:
#ifdef OK_HAVE_LIBDEFLATE
    StripDeflater() : compressor_(libdeflate_alloc_compressor(kDeflateLevel)) {}

    bool compress(const std::vector<unsigned char>& in, std::size_t size, std::vector<unsigned char>& out)
    {
        if (!compressor_)
            return false;
        out.resize(libdeflate_zlib_compress_bound(compressor_.get(), size));
        const std::size_t written = libdeflate_zlib_compress(compressor_.get(), in.data(), size, out.data(), out.size());
        out.resize(written);
        return written > 0;
    }

private:
    struct Free {
        void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
    };
    std::unique_ptr<libdeflate_compressor, Free> compressor_;
#else
    bool compress(const std::vector<unsigned char>& in, std::size_t size, std::vector<unsigned char>& out)
    {
        uLongf written = compressBound(static_cast<uLong>(size));
        out.resize(written);
        if (compress2(out.data(), &written, in.data(), static_cast<uLong>(size), kDeflateLevel) != Z_OK)
            return false;
        out.resize(written);
        return true;
    }
#endif
};

enum class StripState { Free, Filled, Compressed, Failed };

struct Strip {
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> packed;
    std::size_t bytes = 0;
    StripState state = StripState::Free;
};

// The caller's thread asks for the rows and writes the strips in order; the workers compress them.
// A strip's slot is only touched by the side its state hands it to.
class StripPipeline {
public:
    StripPipeline(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip, std::uint32_t strips,
                  unsigned workers)
        : tiff_(tiff), height_(height), rowsPerStrip_(rowsPerStrip), rowBytes_(std::size_t{width} * 4),
          stripCount_(strips), slots_(kStripsPerWorker * workers)
    {
        for (Strip& slot : slots_)
            slot.pixels.resize(rowBytes_ * rowsPerStrip);
        for (unsigned index = 0; index < workers; ++index)
            workers_.emplace_back([this] { compressStrips(); });
    }

    ~StripPipeline()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    StripPipeline(const StripPipeline&) = delete;
    StripPipeline& operator=(const StripPipeline&) = delete;

    bool run(const RowSource& rows)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (written_ < stripCount_) {
            Strip& oldest = slotOf(written_);
            if (written_ < filled_ && oldest.state == StripState::Failed)
                return false;
            if (written_ < filled_ && oldest.state == StripState::Compressed) {
                lock.unlock();
                const auto size = static_cast<tmsize_t>(oldest.packed.size());
                const bool wrote = TIFFWriteRawStrip(tiff_, written_, oldest.packed.data(), size) == size;
                lock.lock();
                if (!wrote)
                    return false;
                oldest.state = StripState::Free;
                ++written_;
                continue;
            }
            Strip& next = slotOf(filled_);
            if (filled_ < stripCount_ && next.state == StripState::Free) {
                const std::uint32_t first = filled_ * rowsPerStrip_;
                const std::uint32_t count = std::min(rowsPerStrip_, height_ - first);
                lock.unlock();
                const bool got = rows(first, count, next.pixels.data());
                lock.lock();
                if (!got)
                    return false;
                next.bytes = rowBytes_ * count;
                next.state = StripState::Filled;
                ++filled_;
                changed_.notify_all();
                continue;
            }
            changed_.wait(lock);
        }
        return true;
    }

private:
    Strip& slotOf(std::uint32_t strip) { return slots_[strip % slots_.size()]; }

    void compressStrips()
    {
        StripDeflater deflater;
        std::vector<unsigned char> differences(slots_.front().pixels.size());
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || taken_ < filled_; });
            if (stopping_)
                return;
            Strip& strip = slotOf(taken_++);
            lock.unlock();
            predictRows(strip.pixels.data(), differences.data(), rowBytes_, static_cast<std::uint32_t>(strip.bytes / rowBytes_));
            const bool packed = deflater.compress(differences, strip.bytes, strip.packed);
            lock.lock();
            strip.state = packed ? StripState::Compressed : StripState::Failed;
            changed_.notify_all();
        }
    }

    TIFF* tiff_;
    std::uint32_t height_;
    std::uint32_t rowsPerStrip_;
    std::size_t rowBytes_;
    std::uint32_t stripCount_;
    std::vector<Strip> slots_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint32_t filled_ = 0;   // strips whose rows are in their slot (or already written)
    std::uint32_t taken_ = 0;    // strips a worker has started on
    std::uint32_t written_ = 0;  // strips in the file
    bool stopping_ = false;
};

}  // namespace

bool tiffTakes(std::uint32_t, std::uint32_t)
{
    return true;  // 32-bit sides; a file past 4 GiB fails as it is written
}

bool encodeTiffOnWorkers(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, unsigned workers)
{
    const TiffHandle tiff = openTiff(out, "w");
    if (!tiff)
        return false;
    const std::uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
    // A strip is a block of rows as they come, about a mebibyte: Deflate's window fills many times
    // over, and a reader needs little.
    const std::uint32_t rowsPerStrip = rowsPerBlock(width, height);
    if (!TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, width) || !TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, height) ||
        !TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8) || !TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 4) ||
        !TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, 1, alpha) ||
        !TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) ||
        !TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) ||
        !TIFFSetField(tiff.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) ||
        !TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) ||
        !TIFFSetField(tiff.get(), TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) ||
        !TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, rowsPerStrip))
        return false;
    const std::uint32_t strips = rowsPerStrip == 0 ? 0 : (height + rowsPerStrip - 1) / rowsPerStrip;
    {
        StripPipeline pipeline(tiff.get(), width, height, rowsPerStrip, strips, std::clamp(workers, 1u, std::max(strips, 1u)));
        if (!pipeline.run(rows))
            return false;
    }
    return TIFFWriteDirectory(tiff.get()) == 1 && TIFFFlush(tiff.get()) == 1;
}

bool encodeTiff(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& /*choices*/)
{
    return encodeTiffOnWorkers(out, width, height, rows, std::min(std::thread::hardware_concurrency(), kMostWorkers));
}
