#pragma once
// A font as the framework names it everywhere: family, size in points and
// style. Fonts are shared values: Create hands out one object per distinct
// (name, size, style) for the whole process, so renderers and glyph caches can
// key their caches by the object or its unique id. The line metrics are asked
// once of the application's measurement renderer and kept.
//
// Threads: UI thread only; the font list has no lock.
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LFont : public virtual LRefCountedObject
{
public:
    enum Style : int32_t { Style_Regular = 0, Style_Bold = 1, Style_Italic = 2, Style_BoldItalic = 3 };

    // The font of that name (compared ignoring ASCII case), size and style,
    // made on first request. A NaN size is taken as 0, so that it names one
    // font like any other size.
    static ConstRCPtr<LFont> Create(const WString& name, float size, int32_t style);
    // Every font made so far, oldest first; fonts live until the program ends.
    static RCPtrArray<LFont, 1, 0>& GetFontList();
    // The font's unique id (0 for null): the glyph caches' key.
    static int32_t GetUniqueID(const ConstRCPtr<LFont>& font) noexcept;

    const WString& GetName() const noexcept { return m_name; }
    float GetSize() const noexcept { return m_size; }
    int32_t GetStyle() const noexcept { return m_style; }
    int32_t GetUniqueID() const noexcept { return m_uniqueID; }

    // Line height in pixels, ascent (negative) and descent, fetched together
    // on first use. While no measurement renderer answers, the height stays
    // -1 (and the ascent and descent 0) and the next call asks again.
    int32_t GetHeight() const;
    int32_t GetAscent() const;
    int32_t GetDescent() const;

    // Equal names (case-sensitive), sizes and styles.
    bool operator==(const LFont& other) const noexcept;
    bool operator!=(const LFont& other) const noexcept { return !(*this == other); }

private:
    LFont(const WString& name, float size, int32_t style, int32_t uniqueID);
    void FetchMetrics() const;

    WString m_name;
    float m_size;
    int32_t m_style;
    // Filled in once, from const accessors.
    mutable int32_t m_height = -1;
    mutable int32_t m_ascent = 0;
    mutable int32_t m_descent = 0;
    int32_t m_uniqueID;
};

} // namespace QL
