// Label texts come from skins and string tables: wrapping and layout must end
// and stay within the text for any text, box and alignment.
#include <ql/ApplicationServices.h>
#include <ql/Font.h>
#include <ql/FontText.h>
#include <ql/MeasurementRenderer.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Glyph widths from the character code, so that blanks, hyphens and wide and
// narrow characters all occur.
class CodeWidthRenderer : public QL::LMeasurementRenderer
{
public:
    QLRESULT GetFontMetrics(const QL::ConstRCPtr<QL::LFont>&, int32_t* height, int32_t* ascent,
                            int32_t* descent) const override
    {
        *height = 12;
        *ascent = -9;
        *descent = 3;
        return S_OK;
    }
    QL::RectF MeasureText(const QL::WString& text, const QL::ConstRCPtr<QL::LFont>&) const override
    {
        float width = 0;
        for (char16_t c : text.View())
            width += static_cast<float>(c % 13);
        return text.IsEmpty() ? QL::RectF{} : QL::RectF{static_cast<float>(text.GetLength() % 3) - 1, -9, width, 12};
    }
};

class Services final : public QL::IApplicationServices
{
public:
    QL::ConstRCPtr<QL::LMeasurementRenderer> GetMeasurementRenderer() const override { return renderer; }
    QL::ConstRCPtr<QL::LMeasurementRenderer> renderer{new CodeWidthRenderer()};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Services services;
    static const bool installed = (QL::SetApplicationServices(&services), true);
    (void)installed;
    // Wrapping measures every candidate line, so its cost grows with the cube
    // of a paragraph's length; labels are short.
    if (size < 4 || size > 100)
        return 0;
    const int32_t boxWidth = static_cast<int8_t>(data[0]);
    const int32_t boxHeight = data[1];
    const bool wrap = (data[2] & 1) != 0;
    const float horizontal = static_cast<float>(data[3] % 5) / 4.0f;
    data += 4;
    size -= 4;

    std::vector<char16_t> units(size / 2 + 1, 0);
    std::memcpy(units.data(), data, size / 2 * 2);
    const QL::WString text(units.data());  // up to the first NUL

    QL::RCPtr<QL::LFontText> layout(new QL::LFontText(text, QL::LFont::Create(u"FuzzFont", 9.0f, 0)));
    layout->SetBoxSize(boxWidth, boxHeight);
    layout->SetWrap(wrap);
    layout->SetAlignment(horizontal, 0.5f);
    const uint32_t count = layout->GetLineCount();
    if (count < 1)
        abort();
    int64_t total = 0;
    for (uint32_t i = 0; i < count; ++i)
        total += layout->GetLine(i).GetLength();
    if (total > text.GetLength())
        abort();
    int32_t width = 0, height = 0;
    layout->GetTextExtent(width, height);
    (void)layout->GetUnwrappedWidth();
    (void)layout->GetHeightForWidth(boxWidth / 2);
    return 0;
}
