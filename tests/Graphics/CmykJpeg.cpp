#include "CmykJpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace qltest {

namespace {

struct Writer
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<unsigned char> row;
};

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(static_cast<Writer*>(info->client_data)->jump, 1);
}

bool Run(Writer& w, int width, int height, const std::vector<Inks>& inks, InkStore store)
{
    w.info.err = jpeg_std_error(&w.errors);
    w.errors.error_exit = OnError;
    if (setjmp(w.jump))
        return false;
    jpeg_create_compress(&w.info);
    w.info.client_data = &w;
    jpeg_mem_dest(&w.info, &w.buffer, &w.size);
    w.info.image_width = JDIMENSION(width);
    w.info.image_height = JDIMENSION(height);
    w.info.input_components = 4;
    w.info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&w.info);
    // The library marks every four-ink picture as Adobe's by default.
    if (store == InkStore::AdobeYcck)
        jpeg_set_colorspace(&w.info, JCS_YCCK);
    w.info.write_Adobe_marker = store == InkStore::Plain ? FALSE : TRUE;
    jpeg_set_quality(&w.info, 100, TRUE);
    jpeg_start_compress(&w.info, TRUE);
    w.row.resize(size_t(width) * 4);
    const bool invert = store != InkStore::Plain;
    while (w.info.next_scanline < w.info.image_height) {
        for (int x = 0; x < width; ++x) {
            const Inks& p = inks[size_t(w.info.next_scanline) * size_t(width) + size_t(x)];
            const uint8_t values[4] = {p.c, p.m, p.y, p.k};
            for (int i = 0; i < 4; ++i)
                w.row[size_t(x) * 4 + size_t(i)] = invert ? uint8_t(255 - values[i]) : values[i];
        }
        JSAMPROW row = w.row.data();
        jpeg_write_scanlines(&w.info, &row, 1);
    }
    jpeg_finish_compress(&w.info);
    return true;
}

} // namespace

std::vector<unsigned char> WriteCmykJpeg(int width, int height, const std::vector<Inks>& inks, InkStore store)
{
    std::vector<unsigned char> out;
    if (width < 1 || height < 1 || inks.size() != size_t(width) * size_t(height))
        return out;
    Writer w;
    std::memset(&w.info, 0, sizeof w.info);
    if (Run(w, width, height, inks, store) && w.buffer)
        out.assign(w.buffer, w.buffer + w.size);
    jpeg_destroy_compress(&w.info);
    std::free(w.buffer);
    return out;
}

} // namespace qltest
