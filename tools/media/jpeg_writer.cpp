/*
 * Encodes a packed RGB buffer, three bytes per pixel with the top row first, as a JPEG file using
 * libjpeg with optimised Huffman tables. Only a failure to open or close the file returns false;
 * libjpeg's standard error manager ends the process on its own errors.
 */
#include "jpeg_writer.h"

#include <cstdio>
#include <jpeglib.h>

bool WriteJpeg(const std::string &path, const uint8_t *rgb, int width, int height, int quality)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // A pointer to the next row; the const_cast is there because libjpeg's row type is
        // non-const, although it only reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}
