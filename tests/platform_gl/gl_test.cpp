// Contexts of the gl service: a headless pbuffer the size of a window that
// really receives drawing, the one-format rule, releasing, and a GLX context
// on a child of a real window on the X display.
#include <platform/gl/Gl.h>
#include <platform/gl/sim/FaultyGlSystem.h>
#include <platform/window/Window.h>
#include <platform/window/sim/HeadlessWindow.h>

#include <XwdCapture.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace platform::gl;

uint32_t ReadPixel(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
}

TEST(HeadlessGl, WindowSizedPbufferTakesDrawing)
{
    platform::window::HeadlessWindow window(40, 30);
    IGLSystem& gl = GetSystem(platform::window::ToHandle(&window));
    EXPECT_STREQ(gl.GetName(), "EGL");
    auto dc = gl.GetDC(platform::window::ToHandle(&window));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->GetWidth(), 40);
    EXPECT_EQ(dc->GetHeight(), 30);
    const int format = gl.ChoosePixelFormat(*dc, PixelFormatDescriptor{kDoubleBuffer | kSwapCopy, 24, 8, 0});
    ASSERT_NE(format, 0);
    EXPECT_EQ(dc->GetPixelFormat(), 0);
    auto early = gl.CreateContext(*dc);
    EXPECT_EQ(early, nullptr) << "no context before the target has a format";
    ASSERT_TRUE(gl.SetPixelFormat(*dc, format));
    EXPECT_EQ(dc->GetPixelFormat(), format);
    EXPECT_TRUE(gl.SetPixelFormat(*dc, format)) << "the same format again is accepted";
    EXPECT_FALSE(gl.SetPixelFormat(*dc, format + 1)) << "a target keeps its first format";

    PixelFormatDescriptor description;
    ASSERT_TRUE(gl.DescribePixelFormat(*dc, format, description));
    EXPECT_EQ(description.flags & kDoubleBuffer, 0u) << "a pbuffer stands in for a single-buffered window";
    EXPECT_EQ(description.colorBits, 24);
    EXPECT_EQ(description.alphaBits, 8);

    auto context = gl.CreateContext(*dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(gl.MakeCurrent(dc.get(), context.get()));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 40);
    EXPECT_EQ(viewport[3], 30);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    EXPECT_EQ(ReadPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(ReadPixel(39, 29), 0xFFFF0000u);

    // A context made on the probe draws on the window's target as well.
    auto probe = gl.CreateProbe();
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(gl.SetPixelFormat(*probe, format));
    auto probeContext = gl.CreateContext(*probe);
    ASSERT_NE(probeContext, nullptr);
    ASSERT_TRUE(gl.MakeCurrent(dc.get(), probeContext.get()));
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    EXPECT_EQ(ReadPixel(5, 5), 0xFF0000FFu);

    ASSERT_TRUE(gl.MakeCurrent(nullptr, nullptr));
    GLint none[4] = {-7, -7, -7, -7};
    glGetIntegerv(GL_VIEWPORT, none);  // no context: nothing is written
    EXPECT_EQ(none[0], -7);

    std::string extensions;
    int code = 0;
    std::string text;
    EXPECT_TRUE(gl.GetExtensionsString(*dc, extensions, code, text));
    EXPECT_NE(extensions.find("EGL_"), std::string::npos);
    std::vector<int> formats;
    EXPECT_FALSE(gl.ChoosePixelFormatExtended(*dc, PixelFormatRequest{}, formats));
}

TEST(HeadlessGl, OverrideIsReturnedForEveryWindow)
{
    FaultyGlSystem faulty(GetHeadlessSystem());
    IGLSystem* previous = SetSystemOverride(&faulty);
    platform::window::HeadlessWindow window(4, 4);
    EXPECT_EQ(&GetSystem(&window), &faulty);
    EXPECT_EQ(&GetSystem(nullptr), &faulty);
    SetSystemOverride(previous);
    EXPECT_EQ(&GetSystem(nullptr), &GetHeadlessSystem());
}

TEST(WindowGl, ChildOfARealWindowShowsTheSwappedFrame)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test script runs this under Xvfb)";
    std::string error;
    auto window = platform::window::CreateSystemWindow("gl window test", 64, 48, &error, 1000, 800);
    ASSERT_NE(window, nullptr) << error;
    IGLSystem& gl = GetSystem(platform::window::ToHandle(window.get()));
    ASSERT_STREQ(gl.GetName(), "GLX");
    auto dc = gl.GetDC(platform::window::ToHandle(window.get()));
    ASSERT_NE(dc, nullptr);
    const int format = gl.ChoosePixelFormat(*dc, PixelFormatDescriptor{kDoubleBuffer, 24, 8, 0});
    ASSERT_NE(format, 0);
    ASSERT_TRUE(gl.SetPixelFormat(*dc, format));
    PixelFormatDescriptor description;
    ASSERT_TRUE(gl.DescribePixelFormat(*dc, format, description));
    EXPECT_NE(description.flags & kDoubleBuffer, 0u);
    std::vector<int> copyFormats;
    if (gl.ChoosePixelFormatExtended(*dc, PixelFormatRequest{}, copyFormats) && !copyFormats.empty()) {
        PixelFormatDescriptor copy;
        ASSERT_TRUE(gl.DescribePixelFormat(*dc, copyFormats.front(), copy));
        EXPECT_NE(copy.flags & kSwapCopy, 0u);
    }
    auto context = gl.CreateContext(*dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(gl.MakeCurrent(dc.get(), context.get()));
    glViewport(0, 0, 64, 48);
    glClearColor(0.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(gl.SwapBuffers(*dc));
    glFinish();
    gl.MakeCurrent(nullptr, nullptr);
    const qltest::XwdImage shown = qltest::CaptureWindow(window->GetNativeId(), &error);
    ASSERT_EQ(shown.width, 64) << error;
    EXPECT_EQ(shown.At(10, 10), 0x008000u);
    EXPECT_EQ(shown.At(63, 47), 0x008000u);
}

} // namespace
