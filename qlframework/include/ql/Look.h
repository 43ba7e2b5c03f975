#pragma once
// One look of a control: a look descriptor laid out at the control's size,
// with the control's label text and font. The control base asks it for its
// client area and for the colour under a point (hit testing).
//
// This base keeps the size, text and font and answers with the whole control
// as its client area and no colour anywhere; laying out the skin's parts and
// drawing them build on it.
#include <ql/Font.h>
#include <ql/LookDescriptor.h>
#include <ql/Point.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LLook : public virtual LRefCountedObject
{
public:
    // A look of the descriptor; `wrap` makes its label text wrap.
    static RCPtr<LLook> Create(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap);

    const ConstRCPtr<LLookDescriptor>& GetDescriptor() const noexcept { return m_descriptor; }
    bool GetWrap() const noexcept { return m_wrap; }

    // Lays the look out for a control of this size (whole pixels).
    virtual void SetSize(int32_t width, int32_t height);
    PointL GetSize() const noexcept { return m_size; }
    // The client part's area in the control's own coordinates.
    virtual RectL GetClientRect() const;
    virtual void SetText(const WString& text);
    const WString& GetText() const noexcept { return m_text; }
    virtual void SetFont(const ConstRCPtr<LFont>& font);
    const ConstRCPtr<LFont>& GetFont() const noexcept { return m_font; }
    // 0xAARRGGBB of the look at the point (own coordinates); transparent
    // white where the look shows nothing.
    virtual uint32_t GetColorAtPoint(const PointL& point) const;

protected:
    LLook(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap) : m_descriptor(descriptor), m_wrap(wrap) {}
    ~LLook() override = default;

private:
    ConstRCPtr<LLookDescriptor> m_descriptor;
    bool m_wrap;
    PointL m_size;
    WString m_text;
    ConstRCPtr<LFont> m_font;
};

} // namespace QL
