/* The data file reader on a table of good and bad files, from memory and from a FILE*. Written in
 * the common part of C99 and C++ and compiled as both; it also runs on a big-endian host. */
#include "orvantis_kelmrane/data_file.h"

#include <stdio.h>
#include <string.h>

/* Counts failed checks; main turns it into the exit status. */
static int failures = 0;

/* Records a failure and carries on, so one run reports every failing check; do/while (0) makes it
   a single statement after an if. */
#define CHECK(condition, name)                                                                   \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            fprintf(stderr, "FAIL %s: %s (line %d)\n", name, #condition, __LINE__);              \
            ++failures;                                                                          \
        }                                                                                        \
    } while (0)

/* Every buffer in the file is this size; the largest table file is the 56-byte 3 x 4 image. */
enum { kMaxBytes = 64 };

/* One image file and what reading it must report: present is the pixel bytes the file holds, extra
   the bytes past the claimed image. */
typedef struct image_case {
    const char* name;
    uint32_t width, height;
    size_t size; /* of the whole file, header included; under 8 writes only that much header */
    ok_data_result result;
    ok_data_length length;
    uint64_t present, extra;
} image_case;

/* One audio file and what reading it must report: samples counts whole 16-bit samples after the
   header, frames is samples / channels, odd_byte flags a lone trailing byte. */
typedef struct audio_case {
    const char* name;
    uint32_t rate, channels;
    size_t size;
    ok_data_result result;
    uint64_t samples, frames;
    int odd_byte;
} audio_case;

/* Least significant byte first, so the header bytes are the same on a big-endian host. */
static void put_u32le(unsigned char* out, uint32_t value)
{
    out[0] = (unsigned char)(value & 0xFFu);
    out[1] = (unsigned char)(value >> 8 & 0xFFu);
    out[2] = (unsigned char)(value >> 16 & 0xFFu);
    out[3] = (unsigned char)(value >> 24);
}

/* A file of the given header whose byte i after the header is (i * 7 + 1) & 0xFF. */
static void make_file(unsigned char* bytes, uint32_t first, uint32_t second, size_t size)
{
    /* The header is built whole and then copied byte by byte, so a size under 8 gives only its
       first bytes. */
    unsigned char header[8];
    size_t i;
    put_u32le(header, first);
    put_u32le(header + 4, second);
    for (i = 0; i < size; ++i)
        bytes[i] = i < 8 ? header[i] : (unsigned char)(((i - 8) * 7 + 1) & 0xFFu);
}

/* The same bytes through a temporary file; null when none can be made. */
static FILE* file_of(const unsigned char* bytes, size_t size)
{
    FILE* file = tmpfile();
    if (!file)
        return NULL;
    /* Rewound after writing, so the readers start at the header. */
    if (fwrite(bytes, 1, size, file) != size || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return NULL;
    }
    return file;
}

/* Reads the case from memory and checks every field, then reads the same bytes through a FILE* and
   checks the two paths agree. */
static void check_image(const image_case* c)
{
    unsigned char bytes[kMaxBytes];
    ok_data_image image;
    ok_data_result result;
    FILE* file;
    make_file(bytes, c->width, c->height, c->size);

    result = ok_data_read_image(bytes, c->size, &image);
    CHECK(result == c->result, c->name);
    /* A file shorter than the header must leave the view zeroed, with no pixel pointer. */
    if (result == OK_DATA_SHORTER_THAN_HEADER) {
        CHECK(image.width == 0 && image.height == 0 && image.pixels == NULL, c->name);
        return;
    }
    CHECK(image.width == c->width && image.height == c->height, c->name);
    CHECK(image.length == c->length, c->name);
    CHECK(image.present_bytes == c->present && image.extra_bytes == c->extra, c->name);
    /* The pixels point into the caller's buffer right after the 8-byte header, not into a copy. */
    CHECK(image.pixels == bytes + 8, c->name);

    file = file_of(bytes, c->size);
    CHECK(file != NULL, c->name);
    if (!file)
        return;
    {
        ok_data_image from_file;
        CHECK(ok_data_read_image_file(file, c->size, &from_file) == c->result, c->name);
        CHECK(from_file.width == c->width && from_file.height == c->height, c->name);
        CHECK(from_file.length == c->length && from_file.present_bytes == c->present, c->name);
        /* The file reader fills only the header fields; pixels come from ok_data_read_image_rows. */
        CHECK(from_file.pixels == NULL, c->name);
        /* The row buffer holds kMaxBytes, so larger images, such as 1 x OK_DATA_MAX_PIXELS, skip
           the row pass. */
        if (c->result == OK_DATA_OK && image.pixel_bytes <= kMaxBytes) {
            /* Row by row, each checked against the pixels read from memory. */
            unsigned char row[kMaxBytes];
            uint32_t x, y;
            for (y = 0; y < c->height; ++y) {
                /* Each row read from the file must match, pixel by pixel, what ok_data_image_pixel
                   gives from memory. */
                CHECK(ok_data_read_image_rows(file, &from_file, y, 1, row) == OK_DATA_OK, c->name);
                for (x = 0; x < c->width; ++x) {
                    unsigned char rgba[4] = {0, 0, 0, 0};
                    CHECK(ok_data_image_pixel(&image, x, y, rgba) == OK_DATA_OK, c->name);
                    CHECK(memcmp(rgba, row + x * 4, 4) == 0, c->name);
                }
            }
            /* A first row equal to the height, or a count one past it, must be refused instead of
               read. */
            CHECK(ok_data_read_image_rows(file, &from_file, c->height, 1, row) == OK_DATA_OUT_OF_RANGE, c->name);
            CHECK(ok_data_read_image_rows(file, &from_file, 0, c->height + 1, row) == OK_DATA_OUT_OF_RANGE, c->name);
        }
    }
    fclose(file);
}

/* The audio counterpart of check_image: memory first, then the same bytes through a FILE*, sample
   by sample. */
static void check_audio(const audio_case* c)
{
    unsigned char bytes[kMaxBytes];
    ok_data_audio audio;
    ok_data_result result;
    FILE* file;
    make_file(bytes, c->rate, c->channels, c->size);

    result = ok_data_read_audio(bytes, c->size, &audio);
    CHECK(result == c->result, c->name);
    if (result == OK_DATA_SHORTER_THAN_HEADER) {
        CHECK(audio.sample_rate == 0 && audio.channel_count == 0 && audio.samples == NULL, c->name);
        return;
    }
    CHECK(audio.sample_rate == c->rate && audio.channel_count == c->channels, c->name);
    CHECK(audio.sample_count == c->samples && audio.frame_count == c->frames, c->name);
    CHECK(audio.odd_byte == c->odd_byte, c->name);

    file = file_of(bytes, c->size);
    CHECK(file != NULL, c->name);
    if (!file)
        return;
    {
        ok_data_audio from_file;
        int16_t samples[kMaxBytes / 2];
        unsigned char scratch[kMaxBytes];
        size_t i;
        CHECK(ok_data_read_audio_file(file, c->size, &from_file) == c->result, c->name);
        CHECK(from_file.sample_count == c->samples && from_file.frame_count == c->frames, c->name);
        /* Reads every sample the table expects, from index 0, through the file path into samples. */
        CHECK(ok_data_read_samples(file, &from_file, 0, (size_t)c->samples, scratch, samples) == OK_DATA_OK, c->name);
        for (i = 0; i < c->samples; ++i) {
            int16_t sample = 0;
            CHECK(ok_data_audio_sample(&audio, i, &sample) == OK_DATA_OK, c->name);
            CHECK(sample == samples[i], c->name);
        }
        {
            int16_t sample = 0;
            /* Index sample_count is one past the last sample, and asking for one more than exist
               must be refused too. */
            CHECK(ok_data_audio_sample(&audio, c->samples, &sample) == OK_DATA_OUT_OF_RANGE, c->name);
            CHECK(ok_data_read_samples(file, &from_file, 0, (size_t)c->samples + 1, scratch, samples) ==
                      OK_DATA_OUT_OF_RANGE, c->name);
        }
    }
    fclose(file);
}

/* The file's byte order is fixed; the host's must not show. Checked against values written out
 * by hand, and, for every 16-bit sample, against the two's complement arithmetic. */
static void check_byte_order(void)
{
    /* 0x12345678 stored least significant byte first. */
    static const unsigned char u32[4] = {0x78, 0x56, 0x34, 0x12};
    /* Pairs with values below: e.g. CB ED reads as 0xEDCB, which is 60875 - 65536 = -4661, that is
       -0x1235. */
    static const unsigned char samples[][2] = {{0x00, 0x00}, {0x01, 0x00}, {0xFF, 0x7F}, {0x00, 0x80},
                                               {0x01, 0x80}, {0xFF, 0xFF}, {0x34, 0x12}, {0xCB, 0xED}};
    static const int16_t values[] = {0, 1, 32767, -32768, -32767, -1, 0x1234, -0x1235};
    int32_t value;
    size_t i;
    CHECK(ok_data_u32le(u32) == 0x12345678u, "u32 little-endian");
    for (i = 0; i < sizeof values / sizeof values[0]; ++i) {
        unsigned char bytes[2];
        CHECK(ok_data_sample_from_le(samples[i]) == values[i], "sample from bytes");
        ok_data_sample_to_le(values[i], bytes);
        CHECK(bytes[0] == samples[i][0] && bytes[1] == samples[i][1], "sample to bytes");
    }
    /* Every 16-bit value, counted in int32_t so the loop can pass 32767 without overflowing. */
    for (value = -32768; value <= 32767; ++value) {
        unsigned char bytes[2];
        /* The value's two's complement bit pattern: adding 65536 keeps it positive before the
           modulo, so -1 gives 65535 and 0x1234 stays 0x1234. */
        const uint32_t bits = (uint32_t)(value + 65536) % 65536u;
        ok_data_sample_to_le((int16_t)value, bytes);
        CHECK(bytes[0] == (bits & 0xFFu) && bytes[1] == bits >> 8, "every sample to bytes");
        CHECK(ok_data_sample_from_le(bytes) == value, "every sample back");
    }
}

/* The headers made for writing are those the reader reads, byte for byte. */
static void check_made_headers(void)
{
    /* Width 3, then height 0x12345678, both least significant byte first. */
    static const unsigned char image_bytes[8] = {0x03, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};
    /* 44100 is 0xAC44, so rate 44 AC 00 00, then 2 channels. */
    static const unsigned char audio_bytes[8] = {0x44, 0xAC, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    unsigned char header[8];
    ok_data_image image;
    ok_data_audio audio;
    ok_data_make_image_header(3, 0x12345678u, header);
    CHECK(memcmp(header, image_bytes, 8) == 0, "image header bytes");
    /* 65535 x 16384 x 4 = 4294705152, just under 2^32, so this header must read back as OK. */
    ok_data_make_image_header(65535, 16384, header);
    CHECK(ok_data_image_header(header, &image) == OK_DATA_OK && image.width == 65535 && image.height == 16384,
          "image header read back");
    ok_data_make_audio_header(44100, 2, header);
    CHECK(memcmp(header, audio_bytes, 8) == 0, "audio header bytes");
    ok_data_make_audio_header(0xFFFFFFFFu, 8, header);
    CHECK(ok_data_audio_header(header, &audio) == OK_DATA_OK && audio.sample_rate == 0xFFFFFFFFu &&
              audio.channel_count == 8,
          "audio header read back");
}

static void check_null_inputs(void)
{
    /* As an image, 2 x 1 with its 8 pixel bytes; as audio, 2 Hz, 1 channel, 4 samples. */
    unsigned char bytes[16] = {2, 0, 0, 0, 1, 0, 0, 0};
    ok_data_image image;
    ok_data_audio audio;
    unsigned char rgba[4];
    int16_t sample;
    CHECK(ok_data_read_image(NULL, 16, &image) == OK_DATA_NO_INPUT, "null image bytes");
    /* With size 0 the length check wins over the null pointer. */
    CHECK(ok_data_read_image(NULL, 0, &image) == OK_DATA_SHORTER_THAN_HEADER, "no bytes at all");
    CHECK(ok_data_read_image(bytes, 16, NULL) == OK_DATA_NO_INPUT, "null image view");
    CHECK(ok_data_read_audio(NULL, 16, &audio) == OK_DATA_NO_INPUT, "null audio bytes");
    CHECK(ok_data_read_image_file(NULL, 16, &image) == OK_DATA_NO_INPUT, "null image file");
    CHECK(ok_data_read_audio_file(NULL, 16, &audio) == OK_DATA_NO_INPUT, "null audio file");
    CHECK(ok_data_read_image(bytes, 16, &image) == OK_DATA_OK, "image for pixels");
    /* The image is 2 x 1, so x = 2 is past the right edge and y = 1 past the bottom. */
    CHECK(ok_data_image_pixel(&image, 2, 0, rgba) == OK_DATA_OUT_OF_RANGE, "pixel past the right edge");
    CHECK(ok_data_image_pixel(&image, 0, 1, rgba) == OK_DATA_OUT_OF_RANGE, "pixel past the bottom");
    CHECK(ok_data_image_pixel(&image, 0, 0, NULL) == OK_DATA_NO_INPUT, "pixel into nothing");
    /* A view without pixels, as a header-only file gives, must refuse pixel reads. */
    image.pixels = NULL;
    CHECK(ok_data_image_pixel(&image, 0, 0, rgba) == OK_DATA_NO_INPUT, "pixel of a header alone");
    CHECK(ok_data_read_audio(bytes, 16, &audio) == OK_DATA_OK, "audio for samples");
    CHECK(ok_data_audio_sample(&audio, 0, NULL) == OK_DATA_NO_INPUT, "sample into nothing");
    audio.samples = NULL;
    CHECK(ok_data_audio_sample(&audio, 0, &sample) == OK_DATA_NO_INPUT, "sample of a header alone");
    CHECK(strcmp(ok_data_result_text(OK_DATA_TOO_LARGE), "width x height x 4 does not fit in 32 bits") == 0,
          "result text");
}

/* A file said to be longer than it is: the reads report it instead of inventing bytes. */
static void check_file_shorter_than_said(void)
{
    unsigned char bytes[kMaxBytes];
    ok_data_image image;
    ok_data_audio audio;
    unsigned char row[kMaxBytes];
    int16_t samples[8];
    FILE* file;
    /* A 2 x 2 header, 24 bytes in all, of which the temporary files below hold only a part. */
    make_file(bytes, 2, 2, 24);
    /* Only 6 bytes on disk while 24 are claimed: the header itself is cut. */
    file = file_of(bytes, 6);
    CHECK(file != NULL, "short file");
    if (!file)
        return;
    CHECK(ok_data_read_image_file(file, 24, &image) == OK_DATA_READ_FAILED, "header cut");
    fclose(file);
    /* 12 bytes: the header is whole but only 4 of the 16 pixel bytes follow. */
    file = file_of(bytes, 12);
    CHECK(ok_data_read_image_file(file, 24, &image) == OK_DATA_OK, "header whole");
    CHECK(ok_data_read_image_rows(file, &image, 0, 2, row) == OK_DATA_READ_FAILED, "rows cut");
    fclose(file);
    file = file_of(bytes, 12);
    /* Read as audio, the same header is 2 Hz stereo, and the 4 bytes on disk hold 2 samples, not
       8. */
    CHECK(ok_data_read_audio_file(file, 24, &audio) == OK_DATA_OK, "audio header whole");
    CHECK(ok_data_read_samples(file, &audio, 0, 8, row, samples) == OK_DATA_READ_FAILED, "samples cut");
    /* Asking for no samples needs no buffers; asking for one without scratch is refused. */
    CHECK(ok_data_read_samples(file, &audio, 0, 0, NULL, NULL) == OK_DATA_OK, "no samples into nothing");
    CHECK(ok_data_read_samples(file, &audio, 0, 1, NULL, samples) == OK_DATA_NO_INPUT, "samples without scratch");
    fclose(file);
}

int main(void)
{
    /* E.g. "long by 5": a 2 x 1 image needs 8 pixel bytes, and 21 - 8 = 13 leave 5 extra; "product
       past 64 bits": (2^32 - 1)^2 x 4 is about 2^66. */
    static const image_case images[] = {
        {"empty", 0, 0, 0, OK_DATA_SHORTER_THAN_HEADER, OK_DATA_WHOLE, 0, 0},
        {"width only", 2, 0, 4, OK_DATA_SHORTER_THAN_HEADER, OK_DATA_WHOLE, 0, 0},
        {"seven bytes", 2, 1, 7, OK_DATA_SHORTER_THAN_HEADER, OK_DATA_WHOLE, 0, 0},
        {"whole 2x1", 2, 1, 16, OK_DATA_OK, OK_DATA_WHOLE, 8, 0},
        {"whole 3x4", 3, 4, 56, OK_DATA_OK, OK_DATA_WHOLE, 48, 0},
        {"short inside a pixel", 3, 4, 50, OK_DATA_OK, OK_DATA_SHORT, 42, 0},
        {"short inside a row", 3, 4, 28, OK_DATA_OK, OK_DATA_SHORT, 20, 0},
        {"header alone", 3, 4, 8, OK_DATA_OK, OK_DATA_SHORT, 0, 0},
        {"long by 5", 2, 1, 21, OK_DATA_OK, OK_DATA_LONG, 8, 5},
        {"width 0", 0, 5, 8, OK_DATA_ZERO_SIZE, OK_DATA_WHOLE, 0, 0},
        {"height 0 with bytes", 5, 0, 12, OK_DATA_ZERO_SIZE, OK_DATA_LONG, 0, 4},
        {"largest size, no pixels", 1, OK_DATA_MAX_PIXELS, 8, OK_DATA_OK, OK_DATA_SHORT, 0, 0},
        {"one pixel too many", 65536, 16384, 8, OK_DATA_TOO_LARGE, OK_DATA_SHORT, 0, 0},
        {"product past 64 bits", 0xFFFFFFFFu, 0xFFFFFFFFu, 16, OK_DATA_TOO_LARGE, OK_DATA_SHORT, 8, 0},
    };
    /* E.g. "odd byte": 13 - 8 = 5 bytes give 2 samples and 1 byte; "incomplete frame": 6 bytes
       give 3 samples, 1 stereo frame. */
    static const audio_case audios[] = {
        {"empty", 0, 0, 0, OK_DATA_SHORTER_THAN_HEADER, 0, 0, 0},
        {"seven bytes", 44100, 2, 7, OK_DATA_SHORTER_THAN_HEADER, 0, 0, 0},
        {"header alone", 44100, 2, 8, OK_DATA_OK, 0, 0, 0},
        {"stereo, two frames", 44100, 2, 16, OK_DATA_OK, 4, 2, 0},
        {"odd byte", 22050, 1, 13, OK_DATA_OK, 2, 2, 1},
        {"incomplete frame", 48000, 2, 14, OK_DATA_OK, 3, 1, 0},
        {"six channels", 48000, 6, 32, OK_DATA_OK, 12, 2, 0},
        {"rate 0", 0, 2, 16, OK_DATA_ZERO_RATE, 4, 2, 0},
        {"channels 0", 44100, 0, 17, OK_DATA_ZERO_CHANNELS, 4, 0, 1},
        {"highest numbers", 0xFFFFFFFFu, 0xFFFFFFFFu, 20, OK_DATA_OK, 6, 0, 0},
    };
    size_t i;
    for (i = 0; i < sizeof images / sizeof images[0]; ++i)
        check_image(&images[i]);
    for (i = 0; i < sizeof audios / sizeof audios[0]; ++i)
        check_audio(&audios[i]);
    check_byte_order();
    check_made_headers();
    check_null_inputs();
    check_file_shorter_than_said();
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    else
        printf("all checks passed\n");
    /* Non-zero when any check failed, so the test runner sees the failure. */
    return failures ? 1 : 0;
}
