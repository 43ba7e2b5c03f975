#pragma once
// A GDI+ renderer painting into a headless window, for tests that check
// what was painted pixel by pixel.
#include <ql/RCPtr.h>
#include <ql/RectRegion.h>
#include <ql/RenderContextInfo.h>
#include <ql/Renderer.h>

#include <platform/window/sim/HeadlessWindow.h>

#include <cstdint>
#include <functional>

namespace qlharness {

class HeadlessCanvas
{
public:
    // With a renderer given, the canvas paints with that one (a second window
    // of a program shares its renderer); otherwise with one of its own.
    HeadlessCanvas(int width, int height, uint32_t background, const QL::RCPtr<QL::LRenderer>& shared = {});

    // Null when the renderer could not be made.
    const QL::RCPtr<QL::LRenderer>& GetRenderer() const noexcept { return m_renderer; }
    // One frame over the whole area around the drawing.
    void Paint(const std::function<void()>& draw);
    // One frame over the dirty region only: the rest keeps what earlier
    // frames painted, as a window's partial repaint does.
    void Paint(const QL::RectRegion& dirty, const std::function<void()>& draw);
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
