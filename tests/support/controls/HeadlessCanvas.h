#pragma once
// A GDI+ renderer painting into a headless window, for tests that check
// what was painted pixel by pixel.
#include <ql/RCPtr.h>
#include <ql/RenderContextInfo.h>
#include <ql/Renderer.h>

#include <platform/window/sim/HeadlessWindow.h>

#include <cstdint>
#include <functional>

namespace qlharness {

class HeadlessCanvas
{
public:
    HeadlessCanvas(int width, int height, uint32_t background);

    // Null when the renderer could not be made.
    const QL::RCPtr<QL::LRenderer>& GetRenderer() const noexcept { return m_renderer; }
    // One frame over the whole area around the drawing.
    void Paint(const std::function<void()>& draw);
    // The painted colour at a point, opaque.
    uint32_t Pixel(int x, int y) const;
    // Colours within the tolerance on each of red, green and blue.
    static bool Near(uint32_t a, uint32_t b, int tolerance = 3);

private:
    int m_width;
    int m_height;
    platform::window::HeadlessWindow m_native;
    QL::RCPtr<QL::LRenderer> m_renderer;
    QL::RCPtr<QL::LRenderContextInfo> m_context;
};

} // namespace qlharness
