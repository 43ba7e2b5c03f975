#include <ql/FreetypeFontRenderer.h>

#include <ql/Font.h>
#include <ql/FontFileInfo.h>
#include <ql/QLFile.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace QL {

namespace {

constexpr FT_UInt kMaxFaces = 8;
constexpr FT_UInt kMaxSizes = 16;
constexpr FT_ULong kMaxCacheBytes = 0x400000;
constexpr FT_UInt kResolution = 96;

// The FreeType objects every FreeType renderer shares, counted so that a
// second renderer neither replaces them nor loses them when the first goes.
struct SharedFreetype
{
    int32_t users = 0;
    FT_Library library = nullptr;
    FTC_Manager manager = nullptr;
};

SharedFreetype& Shared()
{
    static SharedFreetype shared;
    return shared;
}

// The cache's face ids are the face ids of the font files plus one: FreeType
// takes a null face id for "none", and family 0's regular face is id 0.
FTC_FaceID ToCacheId(int32_t faceId)
{
    return reinterpret_cast<FTC_FaceID>(static_cast<uintptr_t>(faceId) + 1);
}

// A font file FreeType reads through the framework's file rather than
// opening the path itself: FreeType's own open waits for ever on a named pipe
// and reads whatever a device gives, where the framework's file opens without
// waiting and takes regular files only.
struct FontFileStream
{
    FT_StreamRec Stream{};
    File FontFile;
};

unsigned long ReadFontStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    auto* owner = static_cast<FontFileStream*>(stream->descriptor.pointer);
    // A count of 0 asks for a seek only: nonzero when it leaves the file.
    if (count == 0)
        return offset > stream->size ? 1 : 0;
    if (offset >= stream->size)
        return 0;
    count = std::min(count, stream->size - offset);
    unsigned long done = 0;
    try {
        while (done < count) {
            // The file's length fits in 32 bits, so do offsets inside it.
            const int32_t got = owner->FontFile.Read(buffer + done, static_cast<int32_t>(count - done),
                                                     static_cast<int32_t>(offset + done));
            if (got <= 0)
                break;
            done += static_cast<unsigned long>(got);
        }
    } catch (...) {
        // Exceptions must not cross FreeType's C frames; a short read fails the load.
    }
    return done;
}

// Called by FreeType once the face is done with, or at once when opening it fails.
void CloseFontStream(FT_Stream stream)
{
    delete static_cast<FontFileStream*>(stream->descriptor.pointer);
}

FT_Error RequestFace(FTC_FaceID cacheId, FT_Library library, FT_Pointer, FT_Face* face)
{
    const int32_t faceId = static_cast<int32_t>(reinterpret_cast<uintptr_t>(cacheId) - 1);
    FontFileStream* owner = nullptr;
    try {
        auto stream = std::make_unique<FontFileStream>();
        if (stream->FontFile.Open(LFontFileInfo::GetFilePath(faceId), WString(), File::flagRead) != S_OK)
            return FT_Err_Cannot_Open_Resource;
        stream->Stream.size = static_cast<unsigned long>(stream->FontFile.GetLength());
        owner = stream.release();
    } catch (const std::bad_alloc&) {
        return FT_Err_Out_Of_Memory;
    } catch (...) {
        return FT_Err_Cannot_Open_Resource;
    }
    owner->Stream.descriptor.pointer = owner;
    owner->Stream.read = ReadFontStream;
    owner->Stream.close = CloseFontStream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &owner->Stream;
    // Face 0: the first font of a collection stands for all of them.
    return FT_Open_Face(library, &args, 0, face);
}

// The scaled size of the font, or null when it cannot be had: no FreeType,
// no usable size, no installed family (not even the default one) or a file
// that does not open. Painting goes on without the text in every case.
FT_Size LookupSize(const ConstRCPtr<LFont>& font)
{
    const SharedFreetype& shared = Shared();
    if (!shared.manager || !font)
        return nullptr;
    const float size = font->GetSize();
    // Sizes in 26.6 points; a size that does not fit (or NaN) has no face.
    if (!(size > 0.0f) || !(size < 32768.0f))
        return nullptr;
    int32_t faceId = 0;
    try {
        faceId = LFontFileInfo::GetFileID(font);
    } catch (const std::exception&) {
        return nullptr;
    }
    FTC_ScalerRec scaler{};
    scaler.face_id = ToCacheId(faceId);
    scaler.width = 0;
    scaler.height = static_cast<FT_UInt>(size * 64.0f);
    scaler.pixel = 0;
    scaler.x_res = kResolution;
    scaler.y_res = kResolution;
    FT_Size ftSize = nullptr;
    if (FTC_Manager_LookupSize(shared.manager, &scaler, &ftSize) != 0)
        return nullptr;
    return ftSize;
}

// The slot's rendered bitmap as one coverage byte a pixel; null for a pixel
// mode other than 1-bit or 8-bit grey.
ConstRCPtr<LPixelBuffer<unsigned char>> CopyBitmap(const FT_Bitmap& source)
{
    const int32_t width = static_cast<int32_t>(source.width);
    const int32_t rows = static_cast<int32_t>(source.rows);
    const int32_t pitch = std::abs(source.pitch);
    if (source.pixel_mode == FT_PIXEL_MODE_MONO) {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(rows));
        for (int32_t y = 0; y < rows; ++y) {
            const unsigned char* row = source.buffer + static_cast<ptrdiff_t>(y) * pitch;
            for (int32_t x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
        return LPixelBuffer<unsigned char>::Create(width, rows, width, pixels.empty() ? nullptr : pixels.data());
    }
    if (source.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const bool empty = rows == 0 || pitch == 0 || !source.buffer;
        return LPixelBuffer<unsigned char>::Create(width, rows, pitch, empty ? nullptr : source.buffer);
    }
    return nullptr;
}

// Renders the slot, trying the other mode when the first fails.
bool RenderSlot(FT_GlyphSlot slot, float size, ConstRCPtr<LPixelBuffer<unsigned char>>& bitmap)
{
    const FT_Render_Mode first = size >= 8.0f ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    const FT_Render_Mode second = first == FT_RENDER_MODE_NORMAL ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    for (FT_Render_Mode mode : {first, second}) {
        if (FT_Render_Glyph(slot, mode) != 0)
            continue;
        bitmap = CopyBitmap(slot->bitmap);
        if (bitmap)
            return true;
    }
    return false;
}

} // namespace

LFreetypeFontRenderer::LFreetypeFontRenderer(const RCPtr<LGlyphProcessor>& firstProcessor,
                                             const RCPtr<LGlyphProcessor>& secondProcessor)
    : LFontRenderer(firstProcessor, secondProcessor)
{
    SharedFreetype& shared = Shared();
    if (shared.users++ > 0)
        return;
    LFontFileInfo::ScanFontFolder();  // an empty list only makes every lookup fail
    if (FT_Init_FreeType(&shared.library) != 0) {
        shared.library = nullptr;
        return;
    }
    if (FTC_Manager_New(shared.library, kMaxFaces, kMaxSizes, kMaxCacheBytes, &RequestFace, nullptr,
                        &shared.manager) != 0)
        shared.manager = nullptr;
}

LFreetypeFontRenderer::~LFreetypeFontRenderer()
{
    SharedFreetype& shared = Shared();
    if (--shared.users > 0)
        return;
    if (shared.manager)
        FTC_Manager_Done(shared.manager);
    if (shared.library)
        FT_Done_FreeType(shared.library);
    shared.manager = nullptr;
    shared.library = nullptr;
    LFontFileInfo::Clear();
}

int32_t LFreetypeFontRenderer::GetSharedUserCount()
{
    return Shared().users;
}

QLRESULT LFreetypeFontRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t* height, int32_t* ascent,
                                               int32_t* descent)
{
    FT_Size size = LookupSize(font);
    if (!size)
        return E_FAIL;
    const FT_Size_Metrics& metrics = size->metrics;
    // Whole pixels by an arithmetic shift, as negative 26.6 values need.
    const int32_t fontAscent = -static_cast<int32_t>(metrics.ascender >> 6);
    const int32_t fontDescent = -static_cast<int32_t>(metrics.descender >> 6);
    int32_t fontHeight = static_cast<int32_t>(metrics.height >> 6);
    const int32_t nominal = static_cast<int32_t>(font->GetSize() * 96.0f / 72.0f);
    if (fontHeight < nominal)
        fontHeight = nominal;
    if (fontHeight < fontDescent - fontAscent)
        fontHeight = fontDescent - fontAscent;
    if (height)
        *height = fontHeight;
    if (ascent)
        *ascent = fontAscent;
    if (descent)
        *descent = fontDescent;
    return S_OK;
}

int32_t LFreetypeFontRenderer::RenderText(const WString& text, const ConstRCPtr<LFont>& font,
                                          const RCPtr<LGlyphProcessor>& processor, int32_t startPosition,
                                          float limit, int32_t flags)
{
    if (!processor)
        return 0;
    FT_Size size = LookupSize(font);
    if (!size)
        return 0;
    FT_Face face = size->face;
    const bool hasKerning = FT_HAS_KERNING(face);
    const float fontSize = font->GetSize();

    LGlyphProcessor::SGlyphInfo glyph;
    glyph.position = static_cast<uint32_t>(startPosition);
    FT_UInt previous = 0;

    processor->BeginText(font, flags);
    const int32_t length = text.GetLength();
    int32_t i = 0;
    for (; i < length; ++i) {
        glyph.left = glyph.top = glyph.right = glyph.bottom = 0;
        glyph.advanceX = glyph.advanceY = 0;
        glyph.glyphIndex = 0;
        glyph.bitmap = nullptr;
        glyph.character = static_cast<uint16_t>(text.GetAt(i));

        const uint16_t needs = processor->LookupGlyph(glyph);
        const FT_UInt index = needs != 0 ? FT_Get_Char_Index(face, glyph.character) : glyph.glyphIndex;
        if (index == 0)
            continue;  // no glyph: neither the pen nor the position moves
        glyph.glyphIndex = index;

        FT_Glyph loaded = nullptr;
        if (needs != 0) {
            if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || FT_Get_Glyph(face->glyph, &loaded) != 0) {
                glyph.position = static_cast<uint32_t>(i + 1);
                continue;
            }
            glyph.advanceX = static_cast<int32_t>(face->glyph->advance.x);
            glyph.advanceY = static_cast<int32_t>(face->glyph->advance.y);
        }
        if (needs & (LGlyphProcessor::needBox | LGlyphProcessor::needBitmap)) {
            FT_BBox box;
            FT_Glyph_Get_CBox(loaded, FT_GLYPH_BBOX_PIXELS, &box);
            glyph.left = static_cast<int32_t>(box.xMin);
            glyph.top = -static_cast<int32_t>(box.yMax);
            glyph.right = static_cast<int32_t>(box.xMax);
            glyph.bottom = -static_cast<int32_t>(box.yMin);
        }
        if ((needs & LGlyphProcessor::needBitmap) && !RenderSlot(face->glyph, fontSize, glyph.bitmap)) {
            FT_Done_Glyph(loaded);
            glyph.position = static_cast<uint32_t>(i + 1);
            continue;
        }
        if (hasKerning) {
            if (previous != 0) {
                FT_Vector kerning{0, 0};
                if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kerning) == 0)
                    glyph.penX += static_cast<float>(kerning.x) / 64.0f;
            } else if (glyph.left < 0) {
                // The first glyph's ink starts at the pen origin.
                glyph.penX -= static_cast<float>(glyph.left);
            }
        }
        if (limit > 0.0f && static_cast<float>(glyph.right) + glyph.penX != 0.0f) {
            if (loaded)
                FT_Done_Glyph(loaded);
            break;
        }
        processor->ProcessGlyph(glyph);
        if (loaded)
            FT_Done_Glyph(loaded);
        glyph.penX += static_cast<float>(glyph.advanceX) / 64.0f;
        glyph.penY += static_cast<float>(glyph.advanceY) / 64.0f;
        glyph.bitmap = nullptr;
        previous = index;
        glyph.position = static_cast<uint32_t>(i + 1);
    }
    processor->EndText();
    return i;
}

} // namespace QL
