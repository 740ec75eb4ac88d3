/*
 * Encodes 8-bit RGB or RGBA rows to PNG with libpng, writing into a ReplacingFile's write path and
 * then committing or failing that file. A libpng error leaves EncodeWithLibpng by longjmp through
 * QuietError. Before that, the write and flush callbacks record errno in the PngFile they share
 * with WritePng, so WritePng can hand the system's reason to the target. A failed encode with no
 * recorded errno is treated as running out of memory.
 */
#include "assets/png_writer.h"

#include "platform/host.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/replacing_file.h"

namespace {
// The file under libpng, with the system's reason for a failed write kept:
// libpng's own message ("Write Error") does not say why.
struct PngFile {
    std::FILE *file;
    int error = 0;
};

void WriteToFile(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<PngFile *>(png_get_io_ptr(png));
    // A short write is a failure. errno is kept before png_error jumps away, because nothing after
    // png_error runs in this function.
    if (std::fwrite(data, 1, length, out->file) != length) {
        out->error = errno;
        png_error(png, "write");
    }
}

void FlushFile(png_structp png)
{
    auto *out = static_cast<PngFile *>(png_get_io_ptr(png));
    if (std::fflush(out->file) != 0) {
        out->error = errno;
        png_error(png, "flush");
    }
}

// Errors end the write through longjmp and are reported by the caller.
void QuietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void QuietWarning(png_structp, png_const_charp) {}

// Everything libpng may leave through longjmp lives outside this frame.
bool EncodeWithLibpng(png_structp png, png_infop info, const uint8_t *pixels, int width, int height,
                      int channels, std::vector<png_bytep> *rows)
{
    // setjmp returns nonzero when a libpng error longjmps back here. The function then returns
    // false, and WritePng still destroys the structs and closes the file.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Row pointers go into the caller's buffer, width * channels bytes apart. For width 5 RGB, row
    // 2 starts at byte 30.
    for (int y = 0; y < height; ++y)
        (*rows)[static_cast<size_t>(y)] =
            const_cast<png_bytep>(pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * channels);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    return true;
}
} // namespace

bool WritePng(const std::string &path, const uint8_t *pixels, int width, int height, int channels,
              std::string *error)
{
    const auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4))
        return fail("cannot write " + path + ": no picture to write");
    ReplacingFile target(path);
    if (!target.Ok())
        return fail(target.Error());
    PngFile out{OpenFileUtf8(target.WritePath(), "wb")};
    if (!out.file) {
        target.Fail(errno);
        return fail(target.Error());
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    bool written = false;
    if (png && info) {
        png_set_write_fn(png, &out, WriteToFile, FlushFile);
        written = EncodeWithLibpng(png, info, pixels, width, height, channels, &rows);
    }
    // This runs whether or not creation succeeded, so the structs are released on every path that
    // reaches it.
    png_destroy_write_struct(&png, &info);
    // A final flush is checked only after a complete encode. The first error recorded, from
    // writing, flushing or closing, is the one kept.
    if (written && std::fflush(out.file) != 0)
        out.error = errno;
    // The file is closed on every path. A close error counts only when nothing failed before it.
    if (std::fclose(out.file) != 0 && out.error == 0)
        out.error = errno;
    // The target is told of every failure before Commit, so Commit only makes the file appear when
    // the encode and the close both went through.
    if (out.error != 0)
        target.Fail(out.error);
    else if (!written)
        target.Fail(ENOMEM); // libpng gave up without a write failing: it ran out of memory
    if (!target.Commit())
        return fail(target.Error());
    return true;
}
