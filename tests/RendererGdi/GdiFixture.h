#pragma once
// A GDI+ renderer drawing for a headless window, with helpers to run frames
// and read the pixels of the front surface and of the window.
#include <ql/ApplicationServices.h>
#include <ql/GDIRenderer.h>

#include <platform/canvas/Surface.h>
#include <platform/window/sim/HeadlessWindow.h>

#include <gtest/gtest.h>

#include <initializer_list>

namespace gditest {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

inline QL::Color C(uint32_t argb)
{
    return QL::Color::FromARGB(argb);
}

// The application's millisecond clock, set by the test.
class ManualTime final : public QL::IApplicationServices
{
public:
    uint32_t GetTimeMilliseconds() const override { return now; }
    uint32_t now = 1000;
};

class GdiTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    GdiTest() : m_previous(QL::SetApplicationServices(&time))
    {
        renderer = QL::LGDIRenderer::Create(platform::window::ToHandle(&window));
        EXPECT_EQ(renderer->InitRenderContextInfo({0, 0, kWidth, kHeight}, platform::window::ToHandle(&window), 0,
                                                  context),
                  S_OK);
    }
    ~GdiTest() override
    {
        context = nullptr;
        renderer = nullptr;
        QL::SetApplicationServices(m_previous);
    }

    // Starts a frame whose dirty region is the given rectangles (x, y, w, h).
    void Begin(std::initializer_list<QL::RectL> dirty, const QL::RCPtr<QL::LRenderContextInfo>& ctx = {})
    {
        QL::LRenderContextInfo& c = ctx ? *ctx : *context;
        c.dirtyRegion.Clear();
        for (const QL::RectL& r : dirty)
            c.dirtyRegion.AddRect(r.x, r.y, r.x + r.width, r.y + r.height);
        renderer->RenderStart(ctx ? ctx : context);
    }
    void BeginWhole() { Begin({{0, 0, kWidth, kHeight}}); }
    void End(const QL::RCPtr<QL::LRenderContextInfo>& ctx = {}) { renderer->RenderFinish(ctx ? ctx : context); }

    static platform::canvas::Surface& FrontOf(const QL::RCPtr<QL::LRenderContextInfo>& ctx)
    {
        return *dynamic_cast<QL::LGDIRenderContextInfo&>(*ctx).GetFrontGraphics();
    }
    platform::canvas::Surface& Front() { return FrontOf(context); }
    uint32_t Px(int x, int y) { return Front().GetPixel(x, y); }
    void ClearFront() { Front().SetPixels(0, 0, Front().Width(), Front().Height(), 0); }
    int CountOf(uint32_t colour)
    {
        int n = 0;
        for (int y = 0; y < Front().Height(); ++y)
            for (int x = 0; x < Front().Width(); ++x)
                n += Front().GetPixel(x, y) == colour ? 1 : 0;
        return n;
    }

    ManualTime time;
    platform::window::HeadlessWindow window{kWidth, kHeight, 0x000080};
    QL::RCPtr<QL::LGDIRenderer> renderer;
    QL::RCPtr<QL::LRenderContextInfo> context;

private:
    const QL::IApplicationServices* m_previous;
};

} // namespace gditest
