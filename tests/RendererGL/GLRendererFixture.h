#pragma once
// An OpenGL renderer drawing for a headless window (an EGL pbuffer of its
// size), with the application's clock and framework strings under the test's
// control, message boxes recorded, and the frame's pixels read back before the
// frame ends.
#include <ql/ApplicationServices.h>
#include <ql/FreetypeFontRenderer.h>
#include <ql/GLGlyphRenderer.h>
#include <ql/GLRenderer.h>

#include <platform/dialogs/sim/RecordingDialogs.h>
#include <platform/gl/Gl.h>
#include <platform/window/sim/HeadlessWindow.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace gltest {

inline QL::Color C(uint32_t argb)
{
    return QL::Color::FromARGB(argb);
}

// The application's clock, framework strings and measurement renderer.
class TestServices final : public QL::IApplicationServices
{
public:
    uint32_t GetTimeMilliseconds() const override { return now; }
    bool GetFrameworkString(const QL::WString& key, QL::WString& text) const override
    {
        auto found = strings.find(std::u16string(key.c_str()));
        if (found == strings.end())
            return false;
        text = QL::WString(found->second.c_str());
        return true;
    }
    QL::ConstRCPtr<QL::LMeasurementRenderer> GetMeasurementRenderer() const override { return measurer; }

    uint32_t now = 1000;
    std::map<std::u16string, std::u16string> strings;
    QL::ConstRCPtr<QL::LMeasurementRenderer> measurer;
};

// Installs the services for the life of the object.
class ScopedServices
{
public:
    ScopedServices() : m_previous(QL::SetApplicationServices(&services)) {}
    ~ScopedServices() { QL::SetApplicationServices(m_previous); }
    TestServices services;

private:
    const QL::IApplicationServices* m_previous;
};

inline QL::RCPtr<QL::LFontRenderer> MakeFontRenderer()
{
    QL::RCPtr<QL::LGlyphProcessor> glyphs(new QL::LGLGlyphRenderer);
    return QL::RCPtr<QL::LFontRenderer>(new QL::LFreetypeFontRenderer(glyphs, glyphs));
}

class GLRendererTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override
    {
        renderer = QL::RCPtr<QL::LGLRenderer>(
            new QL::LGLRenderer(MakeFontRenderer(), platform::window::ToHandle(&window)));
        scoped.services.measurer = renderer;
        ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, kWidth, kHeight}, platform::window::ToHandle(&window), 0,
                                                  context),
                  S_OK);
    }
    void TearDown() override
    {
        scoped.services.measurer = nullptr;
        context = nullptr;
        renderer = nullptr;
    }

    // One frame: clears, draws, and keeps the pixels as the frame left them.
    void Frame(const std::function<void()>& draw)
    {
        renderer->RenderStart(context);
        renderer->SetClipRect({0, 0, kWidth, kHeight});
        renderer->FillRect({0, 0, kWidth, kHeight}, C(0), false);
        draw();
        Snapshot();
        renderer->RenderFinish(context);
    }
    void Snapshot()
    {
        glFinish();
        std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* p = &rgba[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
                pixels[static_cast<size_t>(y) * kWidth + x] =
                    uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            }
    }
    uint32_t Px(int x, int y) const { return pixels[static_cast<size_t>(y) * kWidth + x]; }
    int Count(uint32_t argb) const
    {
        int n = 0;
        for (uint32_t p : pixels)
            n += p == argb ? 1 : 0;
        return n;
    }

    ScopedServices scoped;
    platform::dialogs::ScopedRecordingDialogs dialogs;
    platform::window::HeadlessWindow window{kWidth, kHeight};
    QL::RCPtr<QL::LGLRenderer> renderer;
    QL::RCPtr<QL::LRenderContextInfo> context;
    std::vector<uint32_t> pixels;
};

} // namespace gltest
