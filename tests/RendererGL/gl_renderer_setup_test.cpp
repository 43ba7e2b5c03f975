// Set-up of the OpenGL renderer: the pixel format and context on a headless
// target, each set-up failure's message box and exception, the extension
// query's failure box (its texts never read as a format), the extended format
// choice, and the context being current whenever GL objects are made or
// deleted.
#include "GLRendererFixture.h"
#include "GLTestBitmaps.h"

#include <platform/gl/sim/FaultyGlSystem.h>

#include <stdexcept>

namespace {

using namespace gltest;
using platform::gl::FaultyGlSystem;

class GLSetupTest : public ::testing::Test
{
protected:
    GLSetupTest()
    {
        auto& s = scoped.services.strings;
        s[u"GL_ERROR_CAPTION"] = u"GL trouble";
        s[u"GL_ERROR_MESSAGE_CHOOSE_PIXEL_FORMAT"] = u"No format. ";
        s[u"GL_ERROR_MESSAGE_SET_PIXEL_FORMAT"] = u"Format refused. ";
        s[u"GL_ERROR_MESSAGE_CREATE_CONTEXT"] = u"No context. ";
        s[u"GL_ERROR_MESSAGE_GET_PROC_ADDRESS"] = u"Query failed with error %d: %s.";
        s[u"GL_ERROR_UPDATE_DRIVER"] = u"Update %s%d%n.";
    }

    // The text of what making a renderer on the faulty system throws.
    std::string Construct(FaultyGlSystem& faulty)
    {
        try {
            QL::RCPtr<QL::LGLRenderer> renderer(
                new QL::LGLRenderer(nullptr, platform::window::ToHandle(&window), faulty));
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(nothing thrown)";
    }

    ScopedServices scoped;
    platform::dialogs::ScopedRecordingDialogs dialogs;
    platform::window::HeadlessWindow window{32, 32};
};

TEST_F(GLSetupTest, EachFailureShowsItsBoxAndThrowsItsLine)
{
    struct Case
    {
        const char* what;
        std::function<void(FaultyGlSystem&)> fault;
        int line;
        const char* message;  // null: no box
    };
    const Case cases[] = {
        {"choose", [](FaultyGlSystem& f) { f.failChoosePixelFormat = true; }, 144, "No format. "},
        {"probe", [](FaultyGlSystem& f) { f.failCreateProbe = true; }, 150, nullptr},
        {"set on probe", [](FaultyGlSystem& f) { f.failSetPixelFormatOnProbe = true; }, 161, "Format refused. "},
        {"create context", [](FaultyGlSystem& f) { f.failCreateContext = true; }, 171, "No context. "},
        {"set on window (extended choice)",
         [](FaultyGlSystem& f) {
             f.extendedExtension = "QL_test_pixel_format";
             f.failSetPixelFormatOnWindow = true;
         },
         247, "Format refused. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.recorder.Clear();
        FaultyGlSystem faulty(platform::gl::GetHeadlessSystem());
        c.fault(faulty);
        EXPECT_EQ(Construct(faulty), "Runtime Error : QL::LGLRenderer::LGLRenderer : Renderer\\OpenGL\\GLRenderer : Line " +
                                         std::to_string(c.line));
        const auto boxes = dialogs.recorder.Boxes();
        if (!c.message) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, std::string(c.message) + "Update %s%d%n.") << "message, then the driver advice";
        EXPECT_EQ(boxes[0].caption, "GL trouble");
        EXPECT_EQ(boxes[0].flags, platform::dialogs::kIconWarning);
        EXPECT_EQ(boxes[0].owner, &window);
        EXPECT_EQ(faulty.releaseCalls > 0 || c.line == 144, true) << "no context left current";
    }
}

TEST_F(GLSetupTest, RenderContextRefusingTheFormatShowsItsBoxAndThrows)
{
    FaultyGlSystem faulty(platform::gl::GetHeadlessSystem());
    QL::RCPtr<QL::LGLRenderer> renderer(new QL::LGLRenderer(nullptr, platform::window::ToHandle(&window), faulty));
    EXPECT_TRUE(dialogs.recorder.Boxes().empty());
    faulty.failSetPixelFormatOnWindow = true;
    QL::RCPtr<QL::LRenderContextInfo> context;
    std::string error;
    try {
        renderer->InitRenderContextInfo({0, 0, 32, 32}, platform::window::ToHandle(&window), 0, context);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "Runtime Error : QL::LGLRenderer::InitRenderContextInfo : Renderer\\OpenGL\\GLRenderer : Line 334");
    const auto boxes = dialogs.recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Format refused. Update %s%d%n.");
}

TEST_F(GLSetupTest, FailingExtensionQueryShowsThePlainBoxAndSkipsTheExtendedChoice)
{
    FaultyGlSystem faulty(platform::gl::GetHeadlessSystem());
    faulty.extendedExtension = "QL_test_pixel_format";
    faulty.failExtensionQuery = true;
    faulty.extensionErrorCode = 1234;
    faulty.extensionErrorText = "query gone %s %d";
    QL::RCPtr<QL::LGLRenderer> renderer(new QL::LGLRenderer(nullptr, platform::window::ToHandle(&window), faulty));
    EXPECT_EQ(faulty.extendedChoices, 0);
    EXPECT_FALSE(renderer->IsDoubleBuffered());
    const auto boxes = dialogs.recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The driver's text and the advice stay as they are: neither is a format.
    EXPECT_EQ(boxes[0].text, "Query failed with error 1234: query gone %s %d.Update %s%d%n.");
    EXPECT_EQ(boxes[0].caption, "GL trouble");
    EXPECT_EQ(boxes[0].flags, platform::dialogs::kOk);

    // A long text is cut to 180 characters.
    dialogs.recorder.Clear();
    scoped.services.strings[u"GL_ERROR_UPDATE_DRIVER"] = std::u16string(300, u'x');
    QL::RCPtr<QL::LGLRenderer> second(new QL::LGLRenderer(nullptr, platform::window::ToHandle(&window), faulty));
    ASSERT_EQ(dialogs.recorder.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.recorder.Boxes()[0].text.size(), 180u);
}

TEST_F(GLSetupTest, ExtensionNamesAreWholeWords)
{
    FaultyGlSystem faulty(platform::gl::GetHeadlessSystem());
    QL::RCPtr<QL::LGLRenderer> renderer(new QL::LGLRenderer(nullptr, platform::window::ToHandle(&window), faulty));
    faulty.extendedExtension = "QL_test_pixel_format";
    const std::pair<const char*, bool> cases[] = {
        {"QL_test_pixel_format", true}, {"QL_test_pixel", false}, {"test_pixel_format", false},
        {"", false},                    {"QL_test_pixel_format EGL_KHR", false},
    };
    for (const auto& [name, supported] : cases)
        EXPECT_EQ(renderer->IsExtensionSupported(name), supported) << name;
    EXPECT_TRUE(dialogs.recorder.Boxes().empty());
}

TEST_F(GLSetupTest, ExtendedChoiceGivesTheSwapCopyFormat)
{
    FaultyGlSystem faulty(platform::gl::GetHeadlessSystem());
    faulty.extendedExtension = "QL_test_pixel_format";
    faulty.addFlags = platform::gl::kDoubleBuffer | platform::gl::kSwapCopy;
    faulty.removeFlags = platform::gl::kSwapCopy;  // the first choice lacks swap copy ...
    QL::RCPtr<QL::LGLRenderer> plain(new QL::LGLRenderer(nullptr, platform::window::ToHandle(&window), faulty));
    EXPECT_EQ(faulty.extendedChoices, 1);
    EXPECT_TRUE(plain->IsDoubleBuffered());

    FaultyGlSystem copying(platform::gl::GetHeadlessSystem());
    copying.extendedExtension = "QL_test_pixel_format";
    copying.addFlags = platform::gl::kDoubleBuffer | platform::gl::kSwapCopy;
    QL::RCPtr<QL::LGLRenderer> renderer(new QL::LGLRenderer(nullptr, platform::window::ToHandle(&window), copying));
    EXPECT_EQ(copying.extendedChoices, 0) << "a double-buffered swap-copy format needs no second choice";
    EXPECT_TRUE(renderer->IsSwapCopy());
    EXPECT_TRUE(dialogs.recorder.Boxes().empty());
}

TEST_F(GLSetupTest, FrameworkTextsMissingFallBackToEnglish)
{
    scoped.services.strings.clear();
    FaultyGlSystem faulty(platform::gl::GetHeadlessSystem());
    faulty.failChoosePixelFormat = true;
    Construct(faulty);
    const auto boxes = dialogs.recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "OpenGL Error");
    EXPECT_EQ(boxes[0].text.rfind("ChoosePixelFormat failed.Updating your video card driver", 0), 0u);
}

TEST_F(GLSetupTest, FrameEndFollowsTheBufferKind)
{
    struct Case
    {
        const char* what;
        uint32_t add;
        uint32_t remove;
        int swaps;
    };
    const Case cases[] = {
        {"single buffered: flushed", 0, platform::gl::kDoubleBuffer, 0},
        {"double buffered, swap copy: swapped", platform::gl::kDoubleBuffer | platform::gl::kSwapCopy, 0, 1},
        {"double buffered, no swap copy: back copied to front", platform::gl::kDoubleBuffer,
         platform::gl::kSwapCopy, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultyGlSystem faulty(platform::gl::GetHeadlessSystem());
        faulty.addFlags = c.add;
        faulty.removeFlags = c.remove;
        QL::RCPtr<QL::LGLRenderer> renderer(new QL::LGLRenderer(nullptr, platform::window::ToHandle(&window), faulty));
        QL::RCPtr<QL::LRenderContextInfo> context;
        ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 32, 32}, platform::window::ToHandle(&window), 0, context),
                  S_OK);
        for (int frame = 0; frame < 2; ++frame) {
            const int releases = faulty.releaseCalls;
            renderer->RenderStart(context);
            renderer->SetClipRect({0, 0, 32, 32});
            renderer->FillRect({0, 0, 32, 32}, gltest::C(0xFF00FF00), true);
            GLint matrixDepth = 0;
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &matrixDepth);
            unsigned char rgba[4] = {};
            glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            EXPECT_EQ(rgba[1], 255) << "frame " << frame;
            EXPECT_EQ(matrixDepth, 2) << "one push of the frame, nothing left from the last";
            renderer->RenderFinish(context);
            EXPECT_EQ(faulty.releaseCalls, releases + 1) << "a window's frame ends with no context current";
        }
        EXPECT_EQ(faulty.swapCalls, 2 * c.swaps);
    }
}

TEST_F(GLSetupTest, ContextIsCurrentWhileStateIsSetAndObjectsAreDeleted)
{
    FaultyGlSystem faulty(platform::gl::GetHeadlessSystem());
    QL::RCPtr<QL::LGLRenderer> renderer(new QL::LGLRenderer(nullptr, platform::window::ToHandle(&window), faulty));
    QL::RCPtr<QL::LRenderContextInfo> context;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 32, 32}, platform::window::ToHandle(&window), 0, context), S_OK);
    // Read with the renderer's context current: zero would mean none was.
    EXPECT_GE(context->GetMaxViewportSize().first, 4096);
    EXPECT_GE(context->GetMaxViewportSize().second, 4096);

    auto bitmap = MakeBitmap(8, 8, Pattern);
    renderer->RenderStart(context);
    renderer->DrawBitmap(bitmap, {0, 0, 8, 8}, QL::ResizeType_Stretch);
    ASSERT_EQ(renderer->GetTextureCache().GetKeyCount(), 1u);
    EXPECT_TRUE(glIsTexture(renderer->GetTextureCache().GetEntry(0).object->GetName()));
    renderer->RenderFinish(context);

    const int makeCurrent = faulty.makeCurrentCalls;
    const int releases = faulty.releaseCalls;
    renderer = nullptr;
    EXPECT_EQ(faulty.makeCurrentCalls, makeCurrent + 1) << "made current for the deletions";
    EXPECT_EQ(faulty.releaseCalls, releases + 1) << "and released afterwards";
}

} // namespace
