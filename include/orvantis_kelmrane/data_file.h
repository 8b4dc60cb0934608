/* orvantis_kelmrane/data_file.h: reads the data files Orvantis-Kelmrane writes, and makes their
 * headers (Orvantis-Kelmrane's own writers make them here too).
 *
 * Image data file: width and height (unsigned 32-bit), then width x height x 4 bytes of 8-bit
 * R, G, B, A, rows top to bottom, no padding. Audio data file: sample rate and channel count
 * (unsigned 32-bit), then signed 16-bit samples interleaved by frame up to the end of the file, a
 * trailing odd byte ignored. Every number is little-endian. No magic number, version or checksum.
 *
 * C99 and C++. One header, nothing to link: it allocates nothing, raises nothing and calls nothing
 * but fread. Every number is assembled from its bytes, so the host's byte order never matters.
 *
 * A file in memory:
 *     ok_data_image image;
 *     if (ok_data_read_image(bytes, size, &image) == OK_DATA_OK) ... image.pixels ...
 * A big file, row by row (file_bytes from the caller's own stat or seek):
 *     ok_data_read_image_file(file, file_bytes, &image);
 *     then ok_data_read_image_rows(file, &image, first_row, row_count, buffer) in order.
 * Audio likewise with ok_data_read_audio, ok_data_read_audio_file and ok_data_read_samples;
 * ok_data_audio_sample gives sample i of a file in memory as a native int16_t.
 * A header to write: ok_data_make_image_header(width, height, header) or
 * ok_data_make_audio_header(sample_rate, channel_count, header) fills its 8 bytes.
 */
#ifndef ORVANTIS_KELMRANE_DATA_FILE_H
#define ORVANTIS_KELMRANE_DATA_FILE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OK_DATA_HEADER_BYTES 8u
/* The largest width x height: the pixel bytes, width x height x 4, must fit in 32 bits. */
#define OK_DATA_MAX_PIXELS (UINT32_MAX / 4u)

/* How a read ended. On OK_DATA_ZERO_SIZE, OK_DATA_TOO_LARGE, OK_DATA_ZERO_RATE and
 * OK_DATA_ZERO_CHANNELS the view still holds what the header says; on the others but
 * OK_DATA_OK it is all zeros. */
typedef enum ok_data_result {
    OK_DATA_OK = 0,
    OK_DATA_NO_INPUT,            /* a null pointer where bytes, a file or a view were expected */
    OK_DATA_SHORTER_THAN_HEADER, /* fewer than 8 bytes */
    OK_DATA_READ_FAILED,         /* the file gave fewer bytes than it was said to hold */
    OK_DATA_ZERO_SIZE,           /* image: width or height 0 */
    OK_DATA_TOO_LARGE,           /* image: width x height x 4 does not fit in 32 bits */
    OK_DATA_ZERO_RATE,           /* audio: sample rate 0 */
    OK_DATA_ZERO_CHANNELS,       /* audio: channel count 0 */
    OK_DATA_OUT_OF_RANGE         /* a row, pixel or sample past the end of the view */
} ok_data_result;

/* How an image data file's length fits its header. */
typedef enum ok_data_length {
    OK_DATA_WHOLE = 0, /* exactly 8 + width x height x 4 bytes */
    OK_DATA_SHORT,     /* cut inside the pixels: the missing ones read as transparent black */
    OK_DATA_LONG       /* bytes after the pixels, ignored */
} ok_data_length;

typedef struct ok_data_image {
    uint32_t width;
    uint32_t height;
    uint64_t pixel_bytes;   /* width x height x 4, as the header says (at most UINT64_MAX) */
    uint64_t present_bytes; /* how many of them the file holds */
    uint64_t extra_bytes;   /* after the pixels */
    ok_data_length length;
    const unsigned char* pixels; /* into the bytes given; null when read from a header or a file */
} ok_data_image;

typedef struct ok_data_audio {
    uint32_t sample_rate;   /* per second per channel */
    uint32_t channel_count;
    uint64_t sample_count;  /* over all channels: (file length - 8) / 2 */
    uint64_t frame_count;   /* whole frames: sample_count / channel_count */
    int odd_byte;           /* 1 when a last odd byte is ignored */
    const unsigned char* samples; /* little-endian, into the bytes given; null from a file */
} ok_data_audio;

static inline uint32_t ok_data_u32le(const unsigned char* bytes)
{
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

static inline void ok_data_u32_to_le(uint32_t value, unsigned char* bytes)
{
    bytes[0] = (unsigned char)(value & 0xFFu);
    bytes[1] = (unsigned char)(value >> 8 & 0xFFu);
    bytes[2] = (unsigned char)(value >> 16 & 0xFFu);
    bytes[3] = (unsigned char)(value >> 24);
}

/* The 8 bytes a data file starts with; the pixels or samples follow. */
static inline void ok_data_make_image_header(uint32_t width, uint32_t height, unsigned char* header)
{
    ok_data_u32_to_le(width, header);
    ok_data_u32_to_le(height, header + 4);
}

static inline void ok_data_make_audio_header(uint32_t sample_rate, uint32_t channel_count, unsigned char* header)
{
    ok_data_u32_to_le(sample_rate, header);
    ok_data_u32_to_le(channel_count, header + 4);
}

/* Two's complement from the bits, not a cast of an out-of-range value. */
static inline int16_t ok_data_sample_from_le(const unsigned char* bytes)
{
    const int32_t value = (int32_t)((uint32_t)bytes[0] | (uint32_t)bytes[1] << 8);
    return (int16_t)(value >= 32768 ? value - 65536 : value);
}

static inline void ok_data_sample_to_le(int16_t sample, unsigned char* bytes)
{
    const uint32_t value = sample < 0 ? (uint32_t)(sample + 65536) : (uint32_t)sample;
    bytes[0] = (unsigned char)(value & 0xFFu);
    bytes[1] = (unsigned char)(value >> 8);
}

static inline const char* ok_data_result_text(ok_data_result result)
{
    switch (result) {
    case OK_DATA_OK: return "read";
    case OK_DATA_NO_INPUT: return "no input given";
    case OK_DATA_SHORTER_THAN_HEADER: return "shorter than the 8-byte header";
    case OK_DATA_READ_FAILED: return "the file could not be read";
    case OK_DATA_ZERO_SIZE: return "width or height 0";
    case OK_DATA_TOO_LARGE: return "width x height x 4 does not fit in 32 bits";
    case OK_DATA_ZERO_RATE: return "sample rate 0";
    case OK_DATA_ZERO_CHANNELS: return "channel count 0";
    case OK_DATA_OUT_OF_RANGE: return "past the end";
    }
    return "unknown result";
}

static inline void ok_data_clear_image(ok_data_image* image)
{
    image->width = image->height = 0;
    image->pixel_bytes = image->present_bytes = image->extra_bytes = 0;
    image->length = OK_DATA_WHOLE;
    image->pixels = NULL;
}

static inline void ok_data_clear_audio(ok_data_audio* audio)
{
    audio->sample_rate = audio->channel_count = 0;
    audio->sample_count = audio->frame_count = 0;
    audio->odd_byte = 0;
    audio->samples = NULL;
}

/* The image's size from its 8 header bytes; the length fields as if the file were whole. */
static inline ok_data_result ok_data_image_header(const unsigned char* header, ok_data_image* image)
{
    uint64_t pixels;
    if (!header || !image)
        return OK_DATA_NO_INPUT;
    image->width = ok_data_u32le(header);
    image->height = ok_data_u32le(header + 4);
    pixels = (uint64_t)image->width * image->height;
    image->pixel_bytes = pixels > UINT64_MAX / 4u ? UINT64_MAX : pixels * 4u;
    image->present_bytes = image->pixel_bytes;
    image->extra_bytes = 0;
    image->length = OK_DATA_WHOLE;
    image->pixels = NULL;
    if (pixels == 0)
        return OK_DATA_ZERO_SIZE;
    if (pixels > OK_DATA_MAX_PIXELS)
        return OK_DATA_TOO_LARGE;
    return OK_DATA_OK;
}

/* Whole, short or long for a file of file_bytes in all, header included (at least 8). */
static inline void ok_data_image_fit_length(ok_data_image* image, uint64_t file_bytes)
{
    const uint64_t after_header = file_bytes - OK_DATA_HEADER_BYTES;
    if (after_header < image->pixel_bytes) {
        image->present_bytes = after_header;
        image->extra_bytes = 0;
        image->length = OK_DATA_SHORT;
    } else {
        image->present_bytes = image->pixel_bytes;
        image->extra_bytes = after_header - image->pixel_bytes;
        image->length = image->extra_bytes ? OK_DATA_LONG : OK_DATA_WHOLE;
    }
}

static inline ok_data_result ok_data_audio_header(const unsigned char* header, ok_data_audio* audio)
{
    if (!header || !audio)
        return OK_DATA_NO_INPUT;
    audio->sample_rate = ok_data_u32le(header);
    audio->channel_count = ok_data_u32le(header + 4);
    audio->sample_count = 0;
    audio->frame_count = 0;
    audio->odd_byte = 0;
    audio->samples = NULL;
    if (audio->sample_rate == 0)
        return OK_DATA_ZERO_RATE;
    if (audio->channel_count == 0)
        return OK_DATA_ZERO_CHANNELS;
    return OK_DATA_OK;
}

/* The samples of a file of file_bytes in all, header included (at least 8). */
static inline void ok_data_audio_fit_length(ok_data_audio* audio, uint64_t file_bytes)
{
    const uint64_t after_header = file_bytes - OK_DATA_HEADER_BYTES;
    audio->sample_count = after_header / 2u;
    audio->odd_byte = (int)(after_header % 2u);
    audio->frame_count = audio->channel_count ? audio->sample_count / audio->channel_count : 0;
}

/* A whole image data file in memory. */
static inline ok_data_result ok_data_read_image(const void* bytes, size_t size, ok_data_image* image)
{
    ok_data_result result;
    if (!image)
        return OK_DATA_NO_INPUT;
    ok_data_clear_image(image);
    if (size < OK_DATA_HEADER_BYTES)
        return OK_DATA_SHORTER_THAN_HEADER;
    if (!bytes)
        return OK_DATA_NO_INPUT;
    result = ok_data_image_header((const unsigned char*)bytes, image);
    ok_data_image_fit_length(image, size);
    image->pixels = (const unsigned char*)bytes + OK_DATA_HEADER_BYTES;
    return result;
}

static inline ok_data_result ok_data_read_audio(const void* bytes, size_t size, ok_data_audio* audio)
{
    ok_data_result result;
    if (!audio)
        return OK_DATA_NO_INPUT;
    ok_data_clear_audio(audio);
    if (size < OK_DATA_HEADER_BYTES)
        return OK_DATA_SHORTER_THAN_HEADER;
    if (!bytes)
        return OK_DATA_NO_INPUT;
    result = ok_data_audio_header((const unsigned char*)bytes, audio);
    ok_data_audio_fit_length(audio, size);
    audio->samples = (const unsigned char*)bytes + OK_DATA_HEADER_BYTES;
    return result;
}

/* Pixel (x, y) of an image read from memory; a pixel the file lacks is transparent black. */
static inline ok_data_result ok_data_image_pixel(const ok_data_image* image, uint32_t x, uint32_t y,
                                                 unsigned char* rgba)
{
    uint64_t offset;
    unsigned i;
    if (!image || !image->pixels || !rgba)
        return OK_DATA_NO_INPUT;
    if (x >= image->width || y >= image->height)
        return OK_DATA_OUT_OF_RANGE;
    offset = ((uint64_t)y * image->width + x) * 4u;
    for (i = 0; i < 4; ++i)
        rgba[i] = offset + i < image->present_bytes ? image->pixels[offset + i] : 0;
    return OK_DATA_OK;
}

/* Sample i over all channels (frame i / channels, channel i % channels) of audio read from memory. */
static inline ok_data_result ok_data_audio_sample(const ok_data_audio* audio, uint64_t i, int16_t* sample)
{
    if (!audio || !audio->samples || !sample)
        return OK_DATA_NO_INPUT;
    if (i >= audio->sample_count)
        return OK_DATA_OUT_OF_RANGE;
    *sample = ok_data_sample_from_le(audio->samples + i * 2u);
    return OK_DATA_OK;
}

static inline ok_data_result ok_data_read_header(FILE* file, uint64_t file_bytes, unsigned char* header)
{
    if (!file)
        return OK_DATA_NO_INPUT;
    if (file_bytes < OK_DATA_HEADER_BYTES)
        return OK_DATA_SHORTER_THAN_HEADER;
    return fread(header, 1, OK_DATA_HEADER_BYTES, file) == OK_DATA_HEADER_BYTES ? OK_DATA_OK : OK_DATA_READ_FAILED;
}

/* The header of an image data file of file_bytes in all, read at the file's position, which then is
 * row 0. */
static inline ok_data_result ok_data_read_image_file(FILE* file, uint64_t file_bytes, ok_data_image* image)
{
    unsigned char header[OK_DATA_HEADER_BYTES];
    ok_data_result result;
    if (!image)
        return OK_DATA_NO_INPUT;
    ok_data_clear_image(image);
    result = ok_data_read_header(file, file_bytes, header);
    if (result != OK_DATA_OK)
        return result;
    result = ok_data_image_header(header, image);
    ok_data_image_fit_length(image, file_bytes);
    return result;
}

static inline ok_data_result ok_data_read_audio_file(FILE* file, uint64_t file_bytes, ok_data_audio* audio)
{
    unsigned char header[OK_DATA_HEADER_BYTES];
    ok_data_result result;
    if (!audio)
        return OK_DATA_NO_INPUT;
    ok_data_clear_audio(audio);
    result = ok_data_read_header(file, file_bytes, header);
    if (result != OK_DATA_OK)
        return result;
    result = ok_data_audio_header(header, audio);
    ok_data_audio_fit_length(audio, file_bytes);
    return result;
}

/* row_count rows from first_row into out (row_count x width x 4 bytes), read from the file's
 * position, which must be where first_row starts: rows are read in order. Bytes the file lacks
 * are zeros (transparent black). No rows need no buffer. */
static inline ok_data_result ok_data_read_image_rows(FILE* file, const ok_data_image* image, uint32_t first_row,
                                                     uint32_t row_count, unsigned char* out)
{
    uint64_t offset, wanted, present = 0, i;
    if (!file || !image || (row_count && !out))
        return OK_DATA_NO_INPUT;
    if (first_row > image->height || row_count > image->height - first_row)
        return OK_DATA_OUT_OF_RANGE;
    offset = (uint64_t)first_row * image->width * 4u;
    wanted = (uint64_t)row_count * image->width * 4u;
    if (wanted > SIZE_MAX)
        return OK_DATA_OUT_OF_RANGE;
    if (offset < image->present_bytes)
        present = image->present_bytes - offset < wanted ? image->present_bytes - offset : wanted;
    if (present && fread(out, 1, (size_t)present, file) != (size_t)present)
        return OK_DATA_READ_FAILED;
    for (i = present; i < wanted; ++i)
        out[i] = 0;
    return OK_DATA_OK;
}

/* count samples from sample first as native int16_t, read from the file's position, which must
 * be where sample first starts. bytes is the caller's scratch of 2 x count bytes; no samples need
 * no buffers. */
static inline ok_data_result ok_data_read_samples(FILE* file, const ok_data_audio* audio, uint64_t first,
                                                  size_t count, unsigned char* bytes, int16_t* out)
{
    size_t i;
    if (!file || !audio || (count && (!bytes || !out)))
        return OK_DATA_NO_INPUT;
    if (first > audio->sample_count || count > audio->sample_count - first || count > SIZE_MAX / 2)
        return OK_DATA_OUT_OF_RANGE;
    if (count && fread(bytes, 2, count, file) != count)
        return OK_DATA_READ_FAILED;
    for (i = 0; i < count; ++i)
        out[i] = ok_data_sample_from_le(bytes + i * 2);
    return OK_DATA_OK;
}

#ifdef __cplusplus
}
#endif

#endif
