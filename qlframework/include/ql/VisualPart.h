#pragma once
// One drawable piece of a skin, built from its part descriptor: a piece of a
// sprite sheet, a colorizer's fill, or an image tinted by a colorizer and cut
// by a mask. Tinting, gradients and masks are baked once, when the part is
// built, so drawing is a single bitmap draw or a single fill. Looks draw their
// parts through it and hit testing asks it for the colour under a point.
//
// A part that cannot show anything (no picture and no colorizer: a missing
// image file, a fill the bitmap library cannot make) draws nothing and is
// transparent everywhere; it says so in the debug log once.
//
// Threads: UI thread only.
#include <ql/Bitmap.h>
#include <ql/Colorizer.h>
#include <ql/DockedPart.h>
#include <ql/Point.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>
#include <ql/VisualPartDescriptor.h>

#include <cstdint>

namespace QL {

class LRenderer;

class LVisualPart : public virtual LRefCountedObject
{
public:
    // With a bitmap the part's size is the bitmap's; otherwise `size`. A
    // colorizer with a bitmap or a mask, or a gradient colorizer, is baked
    // into the part's bitmap here.
    LVisualPart(const WString& name, const ConstRCPtr<LBitmap>& bitmap, int32_t resizeType,
                const ConstRCPtr<LColorizer>& colorizer, const PointL& size, float alphaModifier,
                const ConstRCPtr<LBitmap>& mask);
    // A part showing the bitmap alone (a control's overlay picture).
    static RCPtr<LVisualPart> CreateFromBitmap(const ConstRCPtr<LBitmap>& bitmap, int32_t resizeType);

    // Draws the part into (0, 0, size) at the renderer's current origin, its
    // alpha multiplied by the current state's opacity. S_OK; S_FALSE when the
    // part has nothing it could draw.
    virtual QLRESULT Draw(const RCPtr<LRenderer>& renderer, const PointD& size) const;

    // 0xAARRGGBB at a point of the part's own width x height; transparent
    // white outside it and for a part that shows nothing.
    uint32_t GetColorAtPoint(const PointL& point) const;
    // The colour Draw shows at a point of a target of that size.
    uint32_t GetColorAtPoint(const PointD& point, const PointD& targetSize) const;

    const WString& GetName() const noexcept { return m_name; }
    const ConstRCPtr<LBitmap>& GetBitmap() const noexcept { return m_bitmap; }
    int32_t GetWidth() const noexcept { return m_width; }
    int32_t GetHeight() const noexcept { return m_height; }
    int32_t GetResizeType() const noexcept { return m_resizeType; }
    const ConstRCPtr<LColorizer>& GetColorizer() const noexcept { return m_colorizer; }
    float GetAlphaModifier() const noexcept { return m_alphaModifier; }
    const ConstRCPtr<LBitmap>& GetMask() const noexcept { return m_mask; }
    // Whether the part has a picture or a solid colour to show.
    bool CanDraw() const noexcept { return m_bitmap || m_colorizer; }

protected:
    ~LVisualPart() override;

private:
    // Logs the reason once per part.
    void ReportOnce(const char* what) const;
    // The bitmap with its alpha multiplied by the opacity (one copy, rewritten
    // in place for a new opacity).
    ConstRCPtr<LBitmap> FadedBitmap(float opacity) const;

    WString m_name;
    ConstRCPtr<LBitmap> m_bitmap;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_resizeType = 0;
    ConstRCPtr<LColorizer> m_colorizer;
    float m_alphaModifier = 1.0f;
    ConstRCPtr<LBitmap> m_mask;
    mutable bool m_reported = false;
    mutable float m_fadedOpacity = -1.0f;
    mutable RCPtr<LBitmap> m_faded;
};

// The descriptor's part, built on the first call and cached in the
// descriptor; null for a descriptor with neither image nor colorizer. The
// descriptor owns its cached part; the part keeps no link back, so no cycle
// forms between them.
ConstRCPtr<LVisualPart> GetVisualPart(const LVisualPartDescriptor& descriptor);
// The visual part of the docked part's descriptor; null without one.
ConstRCPtr<LVisualPart> GetVisualPart(const LDockedPart& docked);

} // namespace QL
