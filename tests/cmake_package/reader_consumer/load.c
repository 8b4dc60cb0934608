/* Loads an image data file whole into memory, as a game loads a texture, and prints what it holds:
 * width, height, how its length fits, and every pixel as hex. */
#include <orvantis_kelmrane/data_file.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    static const char* const lengths[] = {"whole", "short", "long"};
    FILE* file;
    unsigned char* bytes;
    long size;
    ok_data_image image;
    ok_data_result result;
    uint32_t x, y;
    if (argc != 2 || !(file = fopen(argv[1], "rb")))
        return 2;
    if (fseek(file, 0, SEEK_END) != 0 || (size = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0)
        return 2;
    bytes = (unsigned char*)malloc((size_t)size + 1);
    if (!bytes || fread(bytes, 1, (size_t)size, file) != (size_t)size)
        return 2;
    fclose(file);
    result = ok_data_read_image(bytes, (size_t)size, &image);
    if (result != OK_DATA_OK) {
        printf("%s\n", ok_data_result_text(result));
        return 1;
    }
    printf("%u x %u %s\n", (unsigned)image.width, (unsigned)image.height, lengths[image.length]);
    for (y = 0; y < image.height; ++y)
        for (x = 0; x < image.width; ++x) {
            unsigned char rgba[4];
            ok_data_image_pixel(&image, x, y, rgba);
            printf("%02x%02x%02x%02x", rgba[0], rgba[1], rgba[2], rgba[3]);
        }
    printf("\n");
    free(bytes);
    return 0;
}
