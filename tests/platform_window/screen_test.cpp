#include <platform/window/Screen.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace platform::window;

TEST(Screen, InstalledScreenAnswersAndIsRemovedAgain)
{
    FixedScreen screen(120);
    {
        ScopedScreen scope(screen);
        EXPECT_EQ(GetScreenLogicalDpi(), 120);
    }
    // Back on the display: without an Xft.dpi resource (a bare X server) or
    // without any display it is the standard 96.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    setenv("DISPLAY", ":4711", 1);  // no such display
    EXPECT_EQ(GetScreenLogicalDpi(), 96);
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace
