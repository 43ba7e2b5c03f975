// Fonts through fontconfig (which family is installed) and cairo's FreeType
// backend (drawing and measuring); design metrics read from the font's tables.
#include <platform/canvas/Font.h>

#include "Utf8.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <strings.h>

namespace platform::canvas {

namespace {

constexpr const char* kFallbackFamily = "sans-serif";

struct Face
{
    cairo_font_face_t* face = nullptr;
    std::string family;
    bool requested = false;
    bool metricsRead = false;
    DesignMetrics metrics;
};

// One face per (family, style) for the life of the process: fontconfig
// matching is far slower than drawing a label.
struct FaceCache
{
    std::mutex lock;
    std::map<std::string, Face> faces;

    ~FaceCache()
    {
        for (auto& [key, face] : faces)
            cairo_font_face_destroy(face.face);
    }
};

FaceCache& Cache()
{
    static FaceCache cache;
    return cache;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The installed font fontconfig offers for the family; `found` tells whether
// one of its family names is the one asked for.
FcPattern* Match(const std::string& family, int style, bool& found)
{
    found = false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & kStyleBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & kStyleItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return nullptr;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0)
            found = true;
    return match;
}

Face* FindFace(std::string_view family, int style)
{
    style &= kStyleBold | kStyleItalic;
    FaceCache& cache = Cache();
    const std::string key = Lower(family) + '\n' + std::to_string(style);
    auto it = cache.faces.find(key);
    if (it != cache.faces.end())
        return &it->second;

    std::string name(family);
    bool found = false;
    FcPattern* match = name.empty() ? nullptr : Match(name, style, found);
    if (match != nullptr && !found) {
        FcPatternDestroy(match);
        match = nullptr;
    }
    if (match == nullptr) {
        bool ignored = false;
        match = Match(kFallbackFamily, style, ignored);
        found = false;
    }
    if (match == nullptr)
        return nullptr;
    Face face;
    face.face = cairo_ft_font_face_create_for_pattern(match);
    FcChar8* matched = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch)
        face.family = reinterpret_cast<const char*>(matched);
    FcPatternDestroy(match);
    if (cairo_font_face_status(face.face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face.face);
        return nullptr;
    }
    face.requested = found;
    return &cache.faces.emplace(key, std::move(face)).first->second;
}

// The cell metrics as the font's Windows tables give them, falling back to
// the horizontal header when a font has no OS/2 table.
DesignMetrics ReadMetrics(cairo_scaled_font_t* scaled)
{
    DesignMetrics m;
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
    if (face != nullptr && face->units_per_EM > 0) {
        m.emHeight = face->units_per_EM;
        const float hheaAscent = face->ascender;
        const float hheaDescent = -static_cast<float>(face->descender);
        float lineGap = 0.0f;
        if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA)))
            lineGap = std::max<float>(0.0f, hhea->Line_Gap);
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            m.cellAscent = os2->usWinAscent;
            m.cellDescent = os2->usWinDescent;
        } else {
            m.cellAscent = hheaAscent;
            m.cellDescent = hheaDescent;
        }
        m.lineSpacing = std::max(m.cellAscent + m.cellDescent, hheaAscent + hheaDescent + lineGap);
    }
    if (face != nullptr)
        cairo_ft_scaled_font_unlock_face(scaled);
    if (!(m.emHeight > 0.0f)) {
        // A font without scalable outlines: plain proportions of the em.
        m.emHeight = 1000.0f;
        m.cellAscent = 800.0f;
        m.cellDescent = 200.0f;
        m.lineSpacing = 1150.0f;
    }
    return m;
}

} // namespace

std::shared_ptr<const Font> Font::Create(std::string_view family, int style, float pixelSize)
{
    if (!std::isfinite(pixelSize) || pixelSize <= 0.0f || pixelSize > 100000.0f)
        return nullptr;
    std::lock_guard<std::mutex> guard(Cache().lock);
    Face* face = FindFace(family, style);
    if (face == nullptr)
        return nullptr;

    cairo_matrix_t fontMatrix, ctm;
    cairo_matrix_init_scale(&fontMatrix, pixelSize, pixelSize);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face->face, &fontMatrix, &ctm, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(scaled);
        return nullptr;
    }
    if (!face->metricsRead) {
        face->metrics = ReadMetrics(scaled);
        face->metricsRead = true;
    }
    std::shared_ptr<Font> font(new Font());
    font->m_scaled = scaled;
    font->m_family = face->family;
    font->m_requested = face->requested;
    font->m_pixelSize = pixelSize;
    font->m_metrics = face->metrics;
    return font;
}

Font::~Font()
{
    cairo_scaled_font_destroy(m_scaled);
}

TextExtent Font::Measure(std::string_view utf8) const
{
    TextExtent extent;
    extent.lead = LeadPixels();
    if (utf8.empty())
        return extent;
    const std::string text = SanitizeUtf8(utf8);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(m_scaled, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return extent;
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(m_scaled, glyphs, count, &extents);
    cairo_glyph_free(glyphs);
    extent.advance = static_cast<float>(extents.x_advance);
    return extent;
}

} // namespace platform::canvas
