#pragma once
// One look of a control: a look descriptor laid out at the control's size.
// Its client part fills the client area, its non-client parts are docked to
// the edges, and its label text sits in a text box in the colour of its text
// part. The control blends its looks by weight and asks each to draw, takes
// its client area from the current look and asks a look for the colour under
// a point (hit testing).
//
// A look may be made without a descriptor (test doubles): it then has the
// whole control as its client area, no parts and no text.
//
// Threads: UI thread only, like its control.
#include <ql/Font.h>
#include <ql/FontText.h>
#include <ql/LookDescriptor.h>
#include <ql/Point.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RectRegion.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>
#include <ql/VisualPart.h>

#include <cstdint>
#include <vector>

namespace QL {

class LRenderer;

class LLook : public virtual LRefCountedObject
{
public:
    // A look of the descriptor; `wrap` makes its label text wrap.
    static RCPtr<LLook> Create(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap);

    // Takes the descriptor's parts and text properties and lays the look out
    // again at its current size. S_OK.
    QLRESULT SetDescriptor(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap);
    const ConstRCPtr<LLookDescriptor>& GetDescriptor() const noexcept { return m_descriptor; }
    bool GetWrap() const noexcept { return m_wrap; }
    // Switches word wrap of the label text; true when it changed.
    bool SetWrap(bool wrap);

    // Lays the look out for a control of this size (whole pixels); S_FALSE
    // (at once when the size is unchanged).
    virtual QLRESULT SetSize(int32_t width, int32_t height);
    PointL GetSize() const noexcept { return m_size; }
    // The client part's area in the control's own coordinates.
    virtual RectL GetClientRect() const;
    // Non-client part i's rectangle and part; an empty rectangle and null
    // beyond the count.
    uint32_t GetNonClientCount() const noexcept { return static_cast<uint32_t>(m_nonClientRects.size()); }
    RectL GetNonClientRect(uint32_t index) const;
    ConstRCPtr<LVisualPart> GetNonClientPart(uint32_t index) const;
    const ConstRCPtr<LVisualPart>& GetClientPart() const noexcept { return m_clientPart; }

    // The label: true when the text object changed, and true for a look
    // without text properties, which ignores them.
    virtual bool SetText(const WString& text);
    virtual bool SetFont(const ConstRCPtr<LFont>& font);
    // The label text (empty without a text object).
    WString GetText() const;
    ConstRCPtr<LFont> GetFont() const;
    // Null for a look without text properties.
    const RCPtr<LFontText>& GetFontText() const noexcept { return m_text; }
    // The text box: the text position and the text object's box size.
    RectL GetTextRect() const;
    const ConstRCPtr<LVisualPart>& GetTextPart() const noexcept { return m_textPart; }
    void SetTextPart(const ConstRCPtr<LVisualPart>& part) { m_textPart = part; }

    // An overlay picture drawn over the client part, or instead of it with
    // `replace`; a null bitmap removes it. S_OK when something changed,
    // S_FALSE when there was nothing to remove.
    QLRESULT SetOverlayBitmap(const ConstRCPtr<LBitmap>& bitmap, int32_t resizeType, bool replace);
    const ConstRCPtr<LVisualPart>& GetOverlayPart() const noexcept { return m_overlayPart; }
    bool GetOverlayReplaces() const noexcept { return m_overlayReplaces; }

    // Where the look draws (own coordinates); empty: everywhere.
    RectRegion& GetDrawingRegion() noexcept { return m_drawingRegion; }
    const RectRegion& GetDrawingRegion() const noexcept { return m_drawingRegion; }

    // Drawing for an invalid region in root-window coordinates, in the
    // control's coordinates at the renderer's current origin. The part
    // operations return 1 when a part had nothing to draw, else 0; the label
    // 1 without a text object, else 0.
    virtual QLRESULT DrawNonClientParts(const RCPtr<LRenderer>& renderer, const RectRegion& invalid);
    virtual QLRESULT DrawClientPart(const RCPtr<LRenderer>& renderer, const RectRegion& invalid);
    virtual QLRESULT DrawLabelText(const RCPtr<LRenderer>& renderer, const RectRegion& invalid,
                                   const PointD& textOffset);

    // 0xAARRGGBB of the look at the point (own coordinates): the first
    // non-client part showing something there, else the overlay, else the
    // client part; transparent white where nothing shows.
    virtual uint32_t GetColorAtPoint(const PointL& point) const;

protected:
    LLook(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap);
    ~LLook() override;

private:
    // Calls draw(rect) for each rectangle of the region to draw (see the
    // source) that meets `area`, the rectangle cut to the area.
    template <class F>
    void ForEachDrawRect(const LRenderer& renderer, const RectRegion& invalid, const RectD& area, F&& draw) const;
    void ReportOnce(const char* what);

    ConstRCPtr<LLookDescriptor> m_descriptor;
    bool m_wrap = false;
    ConstRCPtr<LVisualPart> m_textPart;
    PointL m_size;
    RectL m_clientRect;
    std::vector<RectL> m_nonClientRects;
    std::vector<ConstRCPtr<LVisualPart>> m_nonClientParts;
    ConstRCPtr<LVisualPart> m_clientPart;
    ConstRCPtr<LVisualPart> m_overlayPart;
    bool m_overlayReplaces = false;
    RCPtr<LFontText> m_text;
    PointL m_textPosition;
    RectRegion m_drawingRegion;
    bool m_reported = false;
};

} // namespace QL
