#pragma once
// The drawing state of one render context (origin, clip, opacity, stencil)
// and the stencil a look hands to the renderer with its clip.
#include <ql/Point.h>
#include <ql/RCPtr.h>
#include <ql/Rect.h>
#include <ql/RefCountedObject.h>

#include <cstdint>
#include <utility>

namespace QL {

// A width and a height in whole pixels.
using SizeL = std::pair<int32_t, int32_t>;

class LStencil : public virtual LRefCountedObject
{
public:
    // A new stencil for a surface of this size.
    static RCPtr<LStencil> Create(const SizeL& size);

    int32_t GetWidth() const noexcept { return m_values[0]; }
    int32_t GetHeight() const noexcept { return m_values[1]; }
    // The six values: width, height, 0, 0, width, height.
    const int32_t* GetValues() const noexcept { return m_values; }

private:
    explicit LStencil(const SizeL& size) noexcept;

    int32_t m_values[6];
};

struct RenderState
{
    // The defaults are single-precision constants widened to double, which
    // is what the renderers compare against; by default nothing is clipped.
    static constexpr double kDefaultClipOrigin = static_cast<double>(-5.0e15f);
    static constexpr double kDefaultClipSize = static_cast<double>(1.0e16f);

    RenderState() = default;
    RenderState(const RenderState&) = default;
    RenderState& operator=(const RenderState&) = default;
    virtual ~RenderState() = default;

    // The translation in force, in pixels of the context's surface.
    PointD origin;
    // In the coordinates in force after the origin: it moves opposite to
    // every translation so that it stays on the same pixels.
    RectD clip{kDefaultClipOrigin, kDefaultClipOrigin, kDefaultClipSize, kDefaultClipSize};
    // Stored, saved and restored only; the control base multiplies its own
    // opacity into it while it draws. The renderers never read it.
    float opacity = 1.0f;
    bool stencilActive = false;
    RCPtr<LStencil> stencil;
};

} // namespace QL
