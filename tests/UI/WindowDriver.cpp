/*
 * Finds, clicks and saves a window by running xdotool through the shell and encoding captured
 * pixels. The search by process id is repeated until it prints a window id, and that number goes
 * back into the command line of a click. Saving takes a separate path: the pixels are copied into
 * an opaque image, encoded in memory and written out in one piece.
 */
#include "WindowDriver.h"

#include <platform/image/Image.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace qltest {

namespace {

// The output of a command made of the test's own numbers only.
std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 256> buffer;
        // A count of 0 means the end of the output or an error, and both end the loop.
        while (const size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return output;
}

} // namespace

uint64_t WaitForProcessWindow(pid_t process, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::string found =
            RunCommand("xdotool search --onlyvisible --pid " + std::to_string(process) + " 2>/dev/null");
        // stoull stops at the first character that is no digit, so of several ids, one to a line,
        // the first is taken.
        if (!found.empty())
            return std::stoull(found);
        // The limit is checked after the search, so even a limit of 0 searches once.
        if (std::chrono::steady_clock::now() >= end)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void ClickWindow(uint64_t window, int x, int y)
{
    Xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) +
            " click 1");
}

void Xdotool(const std::string& arguments)
{
    RunCommand("xdotool " + arguments);
}

bool WritePng(const XwdImage& image, const std::string& path)
{
    platform::image::Status status = platform::image::Status::Ok;
    const std::unique_ptr<platform::image::Image> out =
        platform::image::Image::Create(image.width, image.height, 0xFF000000u, status);
    if (!out)
        return false;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            *out->GetPixelAddress(x, y) = 0xFF000000u | image.At(x, y);
    std::vector<unsigned char> bytes;
    if (!platform::image::EncodePng(*out, bytes, platform::image::PngLayout::Argb))
        return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace qltest
