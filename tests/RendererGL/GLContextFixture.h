#pragma once
// A current OpenGL context on a headless pbuffer, set up for 2D drawing with
// y downward (as the renderer sets it up), and pixel read-back in the same
// coordinates.
#include <platform/gl/Gl.h>
#include <platform/window/sim/HeadlessWindow.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

namespace gltest {

class GLContextTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override
    {
        platform::gl::IGLSystem& gl = platform::gl::GetHeadlessSystem();
        dc = gl.GetDC(platform::window::ToHandle(&window));
        ASSERT_NE(dc, nullptr);
        const int format = gl.ChoosePixelFormat(*dc, platform::gl::PixelFormatDescriptor{0, 24, 8, 0});
        ASSERT_TRUE(gl.SetPixelFormat(*dc, format));
        context = gl.CreateContext(*dc);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(gl.MakeCurrent(dc.get(), context.get()));
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
    }
    void TearDown() override
    {
        Release();
    }
    // Objects a test made must go before this (they delete GL names).
    void Release()
    {
        if (context) {
            platform::gl::GetHeadlessSystem().MakeCurrent(nullptr, nullptr);
            context.reset();
            dc.reset();
        }
    }

    // 0xAARRGGBB of the pixel at (x, y), y downward.
    static uint32_t Px(int x, int y)
    {
        glFinish();
        unsigned char rgba[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
    }
    static int Count(uint32_t argb)
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += Px(x, y) == argb ? 1 : 0;
        return n;
    }

    platform::window::HeadlessWindow window{kWidth, kHeight};
    std::unique_ptr<platform::gl::DeviceContext> dc;
    std::unique_ptr<platform::gl::RenderingContext> context;
};

} // namespace gltest
