#include "platform/image/linux/Decoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace platform::image::detail {

namespace {

struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Everything the decoding run changes lives here, outside the frame that
// calls setjmp, so it keeps its values when an error jumps back.
struct Context
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    std::unique_ptr<Image> image;
    Status status = Status::GenericError;
};

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings after which the library goes on with pixels it made up (grey
// rows, a resynchronised scan): the picture is damaged.
bool IsCorruptData(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        return true;
    default:
        return false;
    }
}

void OnMessage(j_common_ptr info, int level)
{
    // The library would only warn about damaged data. Other warnings (an
    // unknown revision, a stray ICC marker) leave the pixels sound and are
    // kept quiet.
    if (level < 0 && IsCorruptData(info->err->msg_code))
        OnError(info);
}

void OnOutput(j_common_ptr) {}

// Turns a row of C, M, Y, K bytes into blue, green, red, alpha in place.
// Pictures from Adobe software (those with its marker) store every ink
// inverted, 255 meaning none; others store 255 as full ink.
void CmykToBgra(unsigned char* row, JDIMENSION pixels, bool inverted)
{
    const auto mix = [](unsigned ink, unsigned black) { return static_cast<unsigned char>((ink * black + 127) / 255); };
    for (JDIMENSION i = 0; i < pixels; ++i, row += 4) {
        unsigned c = row[0], m = row[1], y = row[2], k = row[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        row[0] = mix(y, k);
        row[1] = mix(m, k);
        row[2] = mix(c, k);
        row[3] = 255;
    }
}

// No automatic object of this function with a destructor, and none changed
// after setjmp: a longjmp back here skips nothing.
bool Run(Context& c, const unsigned char* data, size_t size)
{
    c.info.err = jpeg_std_error(&c.errors.base);
    c.errors.base.error_exit = OnError;
    c.errors.base.emit_message = OnMessage;
    c.errors.base.output_message = OnOutput;
    if (setjmp(c.errors.jump))
        return false;
    jpeg_create_decompress(&c.info);
    // Progressive pictures keep all their coefficients; bound what that may take.
    c.info.mem->max_memory_to_use = 256L * 1024 * 1024;
    jpeg_mem_src(&c.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&c.info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (!SizeAllowed(c.info.image_width, c.info.image_height)) {
        c.status = Status::OutOfMemory;
        return false;
    }
    // Blue, green, red, alpha bytes (alpha 255): 0xAARRGGBB little-endian.
    // The library turns no four-ink picture into those, only YCCK into CMYK,
    // so those come out as CMYK and are converted row by row; CMYK pixels
    // take four bytes too, so the rows go straight into the image.
    const bool inks = c.info.jpeg_color_space == JCS_CMYK || c.info.jpeg_color_space == JCS_YCCK;
    const bool inverted = c.info.saw_Adobe_marker;
    c.info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&c.info);
    if (c.info.output_components != 4 || !SizeAllowed(c.info.output_width, c.info.output_height))
        return false;
    c.image = MakeImage(int32_t(c.info.output_width), int32_t(c.info.output_height), c.status);
    if (!c.image)
        return false;
    c.status = Status::GenericError;
    while (c.info.output_scanline < c.info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(c.image->GetPixels() + size_t(c.info.output_scanline) * c.info.output_width);
        if (jpeg_read_scanlines(&c.info, &row, 1) != 1)
            return false;
        if (inks)
            CmykToBgra(row, c.info.output_width, inverted);
    }
    jpeg_finish_decompress(&c.info);
    return true;
}

} // namespace

bool IsJpeg(const unsigned char* data, size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::unique_ptr<Image> DecodeJpeg(const unsigned char* data, size_t size, Status& status)
{
    Context c;
    std::memset(&c.info, 0, sizeof c.info);
    const bool ok = Run(c, data, size);
    jpeg_destroy_decompress(&c.info);
    if (!ok) {
        status = c.status == Status::Ok ? Status::GenericError : c.status;
        return nullptr;
    }
    status = Status::Ok;
    return std::move(c.image);
}

} // namespace platform::image::detail
