// A menu bar in a real window on the X display (Xvfb in the test run): a
// click synthesised with xdotool drops the File menu down through the
// window system, the operating-system window and the root window, the
// screen shows it, and a click on an item sends its command once.
//
// With QL_MENU_SCREENSHOT set to a path, the window with the open menu is
// written there as a PPM picture.
#include "MenuTestSupport.h"

#include <XwdCapture.h>

#include <ql/FrameworkApp.h>
#include <ql/OSWindow.h>
#include <ql/Renderer.h>
#include <ql/RootWindow.h>

#include <platform/clock/Clock.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace menu_controls_test {
namespace {

using V = std::vector<std::string>;

class WindowApp final : public QL::LFrameworkApp
{
public:
    explicit WindowApp(const RCPtr<QL::LControlFactory>& factory) : QL::LFrameworkApp(factory, nullptr, "") {}
    QL::WString GetMainControlName() const override { return QL::WString(u"top"); }
    uint32_t GetSettingsFile(int32_t) override { return 0; }
    QL::IIniFileManager* GetIniFileManager() override { return nullptr; }

private:
    ~WindowApp() override = default;
};

int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

void WritePpm(const qltest::XwdImage& image, const char* path)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    for (uint32_t rgb : image.rgb) {
        const unsigned char pixel[3] = {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                                        static_cast<unsigned char>(rgb)};
        std::fwrite(pixel, 1, 3, file);
    }
    std::fclose(file);
}

class MenuWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the test script runs this under Xvfb)";
        if (Shell("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        for (const QL::FrameworkControlType& type : QL::FrameworkControlTypes())
            app.Factory()->RegisterControlCreateFunction(QL::WString(type.name), type.create);
        app.Factory()->RegisterControlCreateFunction(QL::WString(AnsweringControl::kClassName),
                                                     &QL::CreateControlOfType<AnsweringControl>);
        const std::string skin = MenuSkin(R"(<SubControl Class="Test.Answering" Name="top"><Skin Name="top" LookList="top"/>
)" + MainMenuElement() + "\n</SubControl>");
        ASSERT_EQ(qlharness::LoadFixture(app, skin,
                                         {{"Test.Answering|mainMenu",
                                           {{"MENU_LABEL.00", "File"},
                                            {"MENU_LABEL.01", "Edit"},
                                            {"CONTEXT_MENU0.00.NID_OPEN", "Open"},
                                            {"CONTEXT_MENU0.01.NID_SAVE", "Save"},
                                            {"CONTEXT_MENU0.02.-", "-"},
                                            {"CONTEXT_MENU0.03.NID_CHECK", "Checked"},
                                            {"CONTEXT_MENU1.00.NID_CUT", "Cut"}}}}),
                  S_OK);
        application = RCPtr<WindowApp>(new WindowApp(app.Factory()));
        platform::window::WindowOptions options;
        options.title = "menu bar";
        options.x = 440;
        options.y = 320;
        options.width = 260;
        options.height = 160;
        options.visible = true;
        std::string error;
        window = QL::OSWindow::Create(*application, options, &error);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_EQ(window->InitializeRendering(QL::LRenderer::Kind_GDIPlus), S_OK);
        const RCPtr<QL::LRootWindow> root = window->GetRootWindow();
        top = RCPtr<AnsweringControl>(
            dynamic_cast<AnsweringControl*>(app.Factory()->CreateControlByName(QL::WString(u"top"), root).Get()));
        ASSERT_TRUE(top);
        root->SetRootControl(RCPtr<QL::LControl>(top));
        qlharness::PlaceWithRules(*top, 0, 0, 260, 160);
        bar = RCPtr<QL::LMainMenu>(dynamic_cast<QL::LMainMenu*>(top->FindChild(QL::WString(u"mainMenu")).Get()));
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->GetMenuCount(), 2);
        bar->SetMenuItemUpdater(top->GetMenuItemUpdater());
        top->answer = [](const std::string& command, int32_t, QL::LMenuItemState& state) {
            state.checked = command == "NID_CHECK";
            return S_OK;
        };
        commands->Listen(RCPtr<QL::LNotificationDistributor>(root), {u"NID_OPEN", u"NID_SAVE", u"NID_CUT"});
        ASSERT_TRUE(PumpUntil([this] {
            if (!window->IsActive())
                window->SetFocus();
            return window->IsActive();
        })) << "the window never got the focus";
    }

    void TearDown() override
    {
        if (window != nullptr) {
            window->GetRootWindow()->RequestClose(0);
            application->ProcessIdle(false);
            QL::OSWindow::DeleteClosedWindows();
        }
        bar = nullptr;
        top = nullptr;
        if (application)
            application->UnregisterFromAllDistributors();
        application = nullptr;
    }

    bool PumpUntil(const std::function<bool()>& done)
    {
        platform::window::IWindowSystem& system = platform::window::GetWindowSystem();
        const uint32_t start = platform::clock::NowMs();
        while (platform::clock::NowMs() - start < 3000) {
            platform::window::Message message;
            while (system.GetMessage(message, 10))
                system.DispatchMessage(message);
            application->ProcessIdle(true);
            if (done())
                return true;
        }
        return false;
    }

    qltest::XwdImage Capture()
    {
        std::string error;
        return qltest::CaptureWindow(window->GetTopWindow()->GetNativeId(), &error);
    }
    uint32_t Shown(int x, int y)
    {
        const qltest::XwdImage image = Capture();
        return image.width == 0 ? 0xDEADBEEF : image.At(x, y);
    }
    bool ShowsSoon(int x, int y, uint32_t argb)
    {
        return PumpUntil([&] { return Shown(x, y) == (argb & 0xFFFFFF); });
    }
    std::string ScreenPoint(const QL::PointL& p)
    {
        const platform::window::Rect r = window->GetTopWindow()->GetClientScreenRect();
        return std::to_string(r.x + p.x) + " " + std::to_string(r.y + p.y);
    }
    bool ClickOnScreen(const QL::PointL& p)
    {
        return Shell("xdotool mousemove --sync " + ScreenPoint(p) + " click 1") == 0;
    }

    qlharness::TestApplication app;
    RCPtr<WindowApp> application;
    QL::OSWindow* window = nullptr;
    RCPtr<AnsweringControl> top;
    RCPtr<QL::LMainMenu> bar;
    RCPtr<CommandListener> commands = CommandListener::Create();
};

TEST_F(MenuWindowTest, AClickDropsTheMenuDownAndAClickOnAnItemChoosesIt)
{
    const RCPtr<QL::LComboMenu> file = bar->GetMenuAt(0);
    const QL::PointL title = Centre(*file);
    ASSERT_TRUE(ShowsSoon(title.x - 25, title.y, kTitleColor)) << std::hex << Shown(title.x - 25, title.y);
    ASSERT_TRUE(ShowsSoon(200, 120, kTopColor));

    ASSERT_TRUE(ClickOnScreen(title));
    const RCPtr<QL::LPopupMenu> popup = file->GetPopupMenu();
    ASSERT_TRUE(PumpUntil([&] { return popup->IsVisible(true); })) << "the click reached the title";
    const QL::PointL save = RowPoint(*popup, 1);
    // The open title, and the menu's rows below it, on the screen.
    EXPECT_TRUE(ShowsSoon(title.x - 25, title.y, kOpenTitleColor)) << std::hex << Shown(title.x - 25, title.y);
    EXPECT_TRUE(ShowsSoon(save.x + 40, save.y, kRowColor)) << std::hex << Shown(save.x + 40, save.y);
    if (const char* path = std::getenv("QL_MENU_SCREENSHOT"))
        WritePpm(Capture(), path);
    EXPECT_TRUE(commands->heard.empty());

    ASSERT_TRUE(ClickOnScreen(save));
    ASSERT_TRUE(PumpUntil([&] { return !commands->heard.empty(); })) << "the item was never chosen";
    EXPECT_EQ(commands->Ids(), V{"NID_SAVE"});
    EXPECT_EQ(commands->heard[0].index, 1);
    EXPECT_TRUE(ShowsSoon(save.x + 40, save.y, kTopColor)) << "the menu is gone from the screen";
    EXPECT_FALSE(popup->IsVisible(false));
    PumpUntil([] { return false; });
    EXPECT_EQ(commands->Ids(), V{"NID_SAVE"}) << "one click, one command";
}

} // namespace
} // namespace menu_controls_test
