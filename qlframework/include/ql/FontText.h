#pragma once
// A look's label: a text in a font, placed in a box with a horizontal and a
// vertical alignment factor, optionally wrapped at the box width. It splits
// the text into lines, measures them through the application's measurement
// renderer and places one rectangle per line. Nothing is measured until it is
// needed; the lines and rectangles stay until a setter changes a field.
//
// Threads: UI thread only.
#include <ql/ArrayBuffer.h>
#include <ql/Font.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LMeasurementRenderer;

// out = the smallest rectangle holding a and b; true when it has a width and
// a height above 1.1920929e-07.
bool UnionRect(RectF& out, const RectF& a, const RectF& b) noexcept;

class LFontText : public virtual LRefCountedObject
{
public:
    // Alignment factors, wrap and box start at 0 / false.
    LFontText(const WString& text, const ConstRCPtr<LFont>& font);
    // The font may be null.
    static RCPtr<LFontText> Create(const WString& text, const ConstRCPtr<LFont>& font);

    // Each setter empties the laid-out lines and rectangles when the value
    // changes, and says whether it did.
    bool SetText(const WString& text);
    // Another font object of the same face name, size and style changes
    // nothing (the lines stay), but the new reference is held either way.
    bool SetFont(const ConstRCPtr<LFont>& font);
    // A line's left edge is (box width - line width) * horizontal; the block
    // of lines starts at (box height - line height * lines) * vertical.
    void SetAlignment(float horizontal, float vertical);
    void SetWrap(bool wrap);
    void SetBoxSize(int32_t width, int32_t height);
    // Empties the laid-out lines and rectangles.
    void ResetLayout();

    const WString& GetText() const noexcept { return m_text; }
    const ConstRCPtr<LFont>& GetFont() const noexcept { return m_font; }
    float GetHorizontalAlignment() const noexcept { return m_horizontal; }
    float GetVerticalAlignment() const noexcept { return m_vertical; }
    bool GetWrap() const noexcept { return m_wrap; }
    int32_t GetBoxWidth() const noexcept { return m_boxWidth; }
    int32_t GetBoxHeight() const noexcept { return m_boxHeight; }

    // The number of lines, laying the text out first when needed (at least 1).
    uint32_t GetLineCount();
    // The text of a line (empty beyond the count), after GetLineCount.
    WString GetLine(uint32_t index);
    // The line's rectangle (x, y, width, height); all zero beyond the count.
    RectF GetLineRect(uint32_t index);
    // Width and height of the lines together with the point (0, 0).
    void GetTextExtent(int32_t& width, int32_t& height);
    // The width of the widest paragraph, rounded up.
    int32_t GetUnwrappedWidth() const;
    // The height the text needs laid out at that width; the stored layout is
    // not changed.
    int32_t GetHeightForWidth(int32_t width) const;

    // How many leading characters of text go on one line of that width: the
    // whole text when it is narrower (strictly), else up to a blank or after
    // a hyphen that fits; an unbreakable word stays whole. At least 1.
    int32_t FitCount(const LMeasurementRenderer* renderer, int32_t width, const WString& text) const;
    // The text's paragraphs broken into lines of that width.
    void WrapLines(const LMeasurementRenderer* renderer, int32_t width, WStringArray& out) const;

private:
    // The measured width of one line: width + x when the box does not start
    // at 0. 0 without a renderer.
    float MeasureWidth(const LMeasurementRenderer* renderer, const WString& text) const;
    RectF Measure(const LMeasurementRenderer* renderer, const WString& text) const;
    int32_t GetLineHeight() const;
    void LayoutLines(const LMeasurementRenderer* renderer);

    WString m_text;
    ConstRCPtr<LFont> m_font;
    float m_horizontal = 0.0f;
    float m_vertical = 0.0f;
    bool m_wrap = false;
    int32_t m_boxWidth = 0;
    int32_t m_boxHeight = 0;
    WStringArray m_lines;
    ArrayBuffer<RectF> m_lineRects;
};

} // namespace QL
