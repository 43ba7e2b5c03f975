#pragma once
// Drives real message boxes on the X display from the outside, as a user
// would: finds a window by its title and clicks in it with xdotool.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace boxtest {

inline std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// Why a real box cannot be driven here, or empty.
inline std::string MissingDesktop()
{
    if (std::getenv("DISPLAY") == nullptr)
        return "no X display (the test script runs this under Xvfb)";
    if (Shell("command -v xdotool").empty())
        return "xdotool is not installed";
    return {};
}

// The X id (decimal) of the visible window titled `title`, waiting up to five
// seconds for it; empty when none appeared.
inline std::string FindVisibleWindow(const std::string& title)
{
    std::string id;
    for (int i = 0; i < 100 && id.empty(); ++i) {
        id = Shell("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null | head -1");
        if (id.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!id.empty())
        id.erase(id.find_last_not_of("\n") + 1);
    return id;
}

// Moves the pointer to (x, y) in window `id` and clicks there. The pointer
// enters the window first: SDL takes a click only for the window the pointer
// is in.
inline void ClickIn(const std::string& id, int x, int y)
{
    Shell("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Shell("xdotool click 1");
}

} // namespace boxtest
