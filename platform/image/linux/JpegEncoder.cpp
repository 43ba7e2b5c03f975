#include "platform/image/Image.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace platform::image {

namespace {

struct Context
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(static_cast<Context*>(info->client_data)->jump, 1);
}

void OnOutput(j_common_ptr) {}

// As in the decoder: nothing in this frame needs destroying on a jump back.
bool Run(Context& c, const Image& image, int quality, bool grey)
{
    c.info.err = jpeg_std_error(&c.errors);
    c.errors.error_exit = OnError;
    c.errors.output_message = OnOutput;
    if (setjmp(c.jump))
        return false;
    jpeg_create_compress(&c.info);
    c.info.client_data = &c;
    jpeg_mem_dest(&c.info, &c.buffer, &c.size);
    c.info.image_width = static_cast<JDIMENSION>(image.GetWidth());
    c.info.image_height = static_cast<JDIMENSION>(image.GetHeight());
    c.info.input_components = 4;
    c.info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&c.info);
    if (grey)
        jpeg_set_colorspace(&c.info, JCS_GRAYSCALE);
    jpeg_set_quality(&c.info, quality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(image.GetPixels()) +
                                                  size_t(c.info.next_scanline) * size_t(image.GetWidth()));
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

} // namespace

bool EncodeJpeg(const Image& image, int quality, std::vector<unsigned char>& out, bool grey)
{
    out.clear();
    Context c;
    std::memset(&c.info, 0, sizeof c.info);
    c.info.client_data = &c;
    const bool ok = Run(c, image, quality, grey);
    jpeg_destroy_compress(&c.info);
    if (ok && c.buffer)
        out.assign(c.buffer, c.buffer + c.size);
    std::free(c.buffer);
    return ok && !out.empty();
}

} // namespace platform::image
