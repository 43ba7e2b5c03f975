// The splash screen: the bar's stepping (range, ticks, position, colour, no
// time at all), its place in the work area in signed arithmetic, and its
// thread: the window made and destroyed on that thread, which Stop always
// joins before the object can go.
#include <ql/MFCFrameworkApp.h>
#include <ql/SplashScreen.h>

#include "XwdCapture.h"

#include <platform/window/SplashWindow.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using platform::window::Rect;

// Makes windows that never reach a display and records what the splash thread does with them: the
// area asked for, the frames, and the thread ids at creation and destruction. That thread writes
// the records while the test thread reads them, so a test takes the mutex before it looks at them.
class RecordingSplashFactory final : public platform::window::ISplashWindowFactory
{
public:
    // The window reports to its factory through a reference, even from its destructor, so the
    // factory must outlive each window it has made.
    class Window final : public platform::window::ISplashWindow
    {
    public:
        explicit Window(RecordingSplashFactory& factory) : m_factory(factory) {}
        ~Window() override
        {
            std::lock_guard lock(m_factory.mutex);
            m_factory.destroyed = true;
            m_factory.destroyedOn = std::this_thread::get_id();
        }
        void Present(const std::vector<uint32_t>& pixels) override
        {
            std::lock_guard lock(m_factory.mutex);
            m_factory.frames.push_back(pixels);
        }
        uint64_t GetNativeId() const override { return 1; }

    private:
        RecordingSplashFactory& m_factory;
    };

    std::unique_ptr<platform::window::ISplashWindow> Create(const Rect& area, std::string*) override
    {
        std::lock_guard lock(mutex);
        created.push_back(area);
        createdOn = std::this_thread::get_id();
        return std::make_unique<Window>(*this);
    }
    Rect GetWorkArea() override { return workArea; }

    std::mutex mutex;
    Rect workArea{0, 0, 1280, 1024};
    std::vector<Rect> created;
    std::vector<std::vector<uint32_t>> frames;
    bool destroyed = false;
    std::thread::id createdOn;
    std::thread::id destroyedOn;
};

// Installs a factory for the length of a test and then puts the previous one back. Declare it
// after the factory and before the splash: destruction runs backwards, so the splash goes first,
// then the old factory returns, and the recording one is destroyed last.
class ScopedSplashFactory
{
public:
    explicit ScopedSplashFactory(platform::window::ISplashWindowFactory& factory)
        : m_previous(platform::window::SetSplashWindowFactory(&factory))
    {
    }
    ~ScopedSplashFactory() { platform::window::SetSplashWindowFactory(m_previous); }

private:
    platform::window::ISplashWindowFactory* m_previous;
};

std::unique_ptr<platform::image::Image> Picture(int32_t width, int32_t height)
{
    platform::image::Status status{};
    return platform::image::Image::Create(width, height, 0xFF336699, status);
}

// Waits (briefly, bounded) until the splash thread has done what `done` asks.
bool Eventually(const std::function<bool()>& done)
{
    // Up to 2000 sleeps of at least 1 ms each, so a wait that fails costs two seconds or a little
    // more.
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The predicate is asked once more for the result, even when the loop has just seen it
    // succeed, so it must be repeatable and describe something that stays true.
    return done();
}

TEST(SplashProgress, ARangeStepsFourTimesASecondAndAPositionStopsIt)
{
    QL::LSplashProgress progress;
    EXPECT_FALSE(progress.HasBar());
    progress.StartRange(0, 100, 8);
    EXPECT_TRUE(progress.HasBar());
    // Eight seconds at four ticks each make 32 ticks, and 100 / 32 in whole numbers gives a step
    // of 3.
    EXPECT_EQ(3, progress.GetStep());
    EXPECT_EQ(32, progress.GetTicksLeft());
    // Counting starts at 1 because the tick that returns false has moved the bar too: 31 true
    // results and the final false one make 32. Since the step was rounded down, 32 steps of 3 end
    // at 96 and not at 100.
    int ticks = 1;
    while (progress.Tick())
        ++ticks;
    EXPECT_EQ(32, ticks) << "the last tick steps too, then the timer stops";
    EXPECT_EQ(96, progress.GetPosition());
    EXPECT_FALSE(progress.IsStepping());

    progress.StartRange(10, 90, 2);
    progress.Tick();
    // Two seconds would give 8 ticks; setting a position after the first one drops the rest, and a
    // later Tick returns false without moving the bar.
    progress.SetPosition(40);
    EXPECT_FALSE(progress.IsStepping());
    EXPECT_FALSE(progress.Tick());
    EXPECT_EQ(40, progress.GetPosition());

    // No time to spread the way over: the end at once, nothing divided by 0.
    progress.StartRange(0, 100, 0);
    EXPECT_FALSE(progress.IsStepping());
    EXPECT_EQ(100, progress.GetPosition());

    QL::LSplashProgress coloured;
    coloured.SetColor(0xFFFF0000);
    EXPECT_TRUE(coloured.HasBar());
    EXPECT_EQ(0, coloured.GetPosition());
    EXPECT_EQ(0xFFFF0000u, coloured.GetColor());
}

TEST(SplashScreen, TheWindowIsCentredInSignedArithmetic)
{
    struct Case
    {
        Rect workArea;
        Rect expected;
    };
    // Half the free space is added to the area's origin: (1280 - 400) / 2 = 440 and (1024 - 300) /
    // 2 = 362. With an origin of -1280 the left edge is -840, and an area 300 wide gives (300 -
    // 400) / 2 = -50, which unsigned arithmetic would turn into a huge number.
    const Case cases[] = {
        {{0, 0, 1280, 1024}, {440, 362, 400, 300}},
        // A work area left of and above the screen's origin.
        {{-1280, -200, 1280, 1024}, {-840, 162, 400, 300}},
        // Smaller than the picture: the picture starts before the area.
        {{0, 0, 300, 200}, {-50, -50, 400, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, QL::LSplashScreen::Centre(c.workArea, 400, 300));
}

TEST(SplashScreen, ItsThreadMakesAndDestroysTheWindowAndStopJoinsIt)
{
    RecordingSplashFactory factory;
    ScopedSplashFactory scope(factory);
    const auto picture = Picture(200, 100);
    auto splash = std::make_unique<QL::LSplashScreen>(*picture);
    ASSERT_TRUE(splash->Start());
    EXPECT_TRUE(splash->HasWindow());
    EXPECT_EQ((Rect{540, 462, 200, 100}), splash->GetWindowRect());
    splash->PostThreadMessage(QL::LSplashScreen::kSetBarColor, 0xFF00FF00u, 0);
    splash->PostThreadMessage(QL::LSplashScreen::kSetPosition, 50, 0);
    // Messages are handled on the splash's own thread, so the test has to wait for the position.
    // The frame that shows it may come later still and gets a wait of its own.
    ASSERT_TRUE(Eventually([&] { return splash->GetProgress().GetPosition() == 50; }));
    // The bar: 4 pixels in, 20 from the bottom, filled to half its width.
    ASSERT_TRUE(Eventually([&] {
        // Taken anew for each poll, so that Present can add a frame in between. It also keeps the
        // reference below valid, because push_back may move the stored frames.
        std::lock_guard lock(factory.mutex);
        const auto& frame = factory.frames.back();
        // Row 100 - 12 = 88 lies inside the bar, whose top is at row 80. Column 50 falls in the
        // filled half and column 150 in the empty one.
        return frame[(100 - 12) * 200 + 50] == 0xFF00FF00u && frame[(100 - 12) * 200 + 150] != 0xFF00FF00u;
    }));
    splash->Stop();
    {
        std::lock_guard lock(factory.mutex);
        EXPECT_TRUE(factory.destroyed) << "the thread has ended when Stop returns";
        EXPECT_EQ(factory.createdOn, factory.destroyedOn);
        EXPECT_NE(std::this_thread::get_id(), factory.createdOn);
    }
    splash->Stop();  // again: nothing
    splash.reset();
}

TEST(SplashScreen, AStoppedSplashThatWasSteppingIsJoinedBeforeItGoes)
{
    RecordingSplashFactory factory;
    ScopedSplashFactory scope(factory);
    const auto picture = Picture(64, 48);
    for (int i = 0; i < 20; ++i) {
        QL::LSplashScreen splash(*picture);
        ASSERT_TRUE(splash.Start());
        // The range travels in one parameter, 0 in the low 16 bits and 100 in the high 16, and the
        // 8 seconds in the other.
        splash.PostThreadMessage(QL::LSplashScreen::kStartRange, 0u | (100u << 16), 8);
        // Destroyed at once, with its thread waiting for the next tick.
    }
    std::lock_guard lock(factory.mutex);
    EXPECT_EQ(20u, factory.created.size());
}

// On the display: the picture and the bar as a user sees them.
TEST(SplashScreen, OnTheDisplayItShowsThePictureAndTheBar)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no display";
    const auto picture = Picture(200, 100);
    QL::LSplashScreen splash(*picture);
    ASSERT_TRUE(splash.Start());
    ASSERT_TRUE(splash.HasWindow());
    splash.PostThreadMessage(QL::LSplashScreen::kSetBarColor, 0xFF00C000u, 0);
    splash.PostThreadMessage(QL::LSplashScreen::kSetPosition, 50, 0);
    qltest::XwdImage image;
    // The image is kept outside the predicate, so the last capture serves both the failure message
    // and the pixel checks. The size is compared first, so At is asked only about a picture of the
    // expected size.
    const bool shown = Eventually([&] {
        std::string error;
        image = qltest::CaptureWindow(splash.GetWindowId(), &error);
        return image.width == 200 && image.height == 100 && image.At(50, 88) == 0x00C000u;
    });
    ASSERT_TRUE(shown) << image.width << "x" << image.height;
    EXPECT_EQ(0x336699u, image.At(10, 10)) << "the picture";
    EXPECT_NE(0x00C000u, image.At(150, 88)) << "the bar is half full";
    EXPECT_EQ(0xBCBCBCu, image.At(4, 80)) << "the bar's edge";
    splash.Stop();
}

class SplashProgram final : public QL::LMFCFrameworkAppBase
{
public:
    std::string imagePath;

    QL::WString GetSplashImagePath() const override { return QL::WString(imagePath.c_str()); }

protected:
    QL::WString GetApplicationName() const override { return QL::WString(u"Splash"); }
    QL::RCPtr<QL::LApplicationBaseImpl> CreateApplication(const QL::RCPtr<QL::LControlFactory>&,
                                                          const QL::ConstRCPtr<QL::LStringTable>&,
                                                          const QL::WString&) override
    {
        // No application is needed: the test calls only ShowSplash and CloseSplash on this program
        // and never runs it.
        return nullptr;
    }
};

TEST(SplashScreen, TheApplicationShowsItsPictureAndClosesItOnce)
{
    RecordingSplashFactory factory;
    ScopedSplashFactory scope(factory);
    SplashProgram program;
    program.imagePath = PROJECT_SOURCE "/tests/Graphics/data/Missing.png";
    program.ShowSplash();
    EXPECT_EQ(nullptr, program.GetSplashScreen()) << "no picture: no splash";

    program.imagePath = PROJECT_SOURCE "/tests/Graphics/data/KV.png";
    program.ShowSplash();
    ASSERT_NE(nullptr, program.GetSplashScreen());
    // Kept to compare identity and to watch the progress; CloseSplash ends its use.
    QL::LSplashScreen* shown = program.GetSplashScreen();
    program.ShowSplash();
    EXPECT_EQ(shown, program.GetSplashScreen()) << "a second show while one is up does nothing";
    ASSERT_TRUE(Eventually([&] { return shown->GetProgress().IsStepping(); })) << "0 to 100 over 8 seconds";
    EXPECT_EQ(3, shown->GetProgress().GetStep());
    program.CloseSplash();
    EXPECT_EQ(nullptr, program.GetSplashScreen());
    program.CloseSplash();
    std::lock_guard lock(factory.mutex);
    // Three calls of ShowSplash, one window: the missing picture made none, and neither did the
    // call while a splash was up.
    EXPECT_EQ(1u, factory.created.size());
    EXPECT_TRUE(factory.destroyed);
}

} // namespace
