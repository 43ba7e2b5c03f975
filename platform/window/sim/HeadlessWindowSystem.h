#pragma once
// The window system without a display, for tests: windows keep what is
// presented in memory, input is what the test feeds (through the same
// translation into messages as the display's), time passes only on the
// installed clock, and the pointer grab is recorded rather than taken.
#include <platform/window/WindowSystemBase.h>

#include <vector>

namespace platform::window {

class HeadlessTopWindow final : public TopWindowBase
{
public:
    HeadlessTopWindow(WindowSystemBase& system, const WindowOptions& options);

    int GetLogicalDpi() const override { return 96; }
    bool Present(const canvas::Surface& frame, std::span<const PresentRect> rects) override;
    uint64_t GetNativeId() const override { return 0; }
    bool Raise() override { return true; }
    bool SetTopMost(bool topMost) override
    {
        m_topMost = topMost;
        return true;
    }
    bool SetIcon(const uint32_t*, int32_t width, int32_t height) override { return width > 0 && height > 0; }

    uint32_t GetPixel(int x, int y) const { return m_image->GetPixel(x, y); }
    int GetPresentCount() const { return m_presents; }
    bool IsTopMost() const { return m_topMost; }
    int32_t GetMinWidth() const { return m_minWidth; }
    int32_t GetMaxWidth() const { return m_maxWidth; }

protected:
    void ApplyClientRect() override;
    bool ApplyFocus() override;

private:
    std::unique_ptr<FrameImage> m_image;
    int m_presents = 0;
    bool m_topMost = false;
};

class HeadlessWindowSystem final : public WindowSystemBase
{
public:
    HeadlessWindowSystem();
    ~HeadlessWindowSystem() override;

    std::unique_ptr<ITopWindow> CreateTopWindow(const WindowOptions& options, std::string* error) override;
    bool SetCursorPos(int32_t x, int32_t y) override;
    Rect GetWorkArea() const override { return m_workArea; }
    Cursor* LoadCursor(const std::string& name) override { return &m_cursors[CursorIndex(name)]; }

    // --- What the test sets and reads ------------------------------------
    void SetWorkArea(const Rect& area) { m_workArea = area; }
    // Each change of the display's pointer grab, in order (true: taken).
    const std::vector<bool>& GetGrabs() const noexcept { return m_grabs; }
    // The index of a cursor in kCursorNames.
    static int IndexOf(const Cursor* cursor) { return cursor ? cursor->index : 0; }

    // --- Input in window terms (client coordinates) -----------------------
    void MovePointer(ITopWindow* window, int32_t x, int32_t y);
    // The pointer leaves for another window (or comes back).
    void PointerInside(ITopWindow* window, bool inside);
    void Press(ITopWindow* window, int32_t button, int32_t x, int32_t y, int32_t clicks = 1);
    void Release(ITopWindow* window, int32_t button, int32_t x, int32_t y);
    void Wheel(ITopWindow* window, double dx, double dy);
    void KeyDown(ITopWindow* window, uint32_t virtualKey, bool repeat = false);
    void KeyUp(ITopWindow* window, uint32_t virtualKey);
    void Type(ITopWindow* window, const std::string& utf8);
    void Focus(ITopWindow* window, bool gained);
    void CloseButton(ITopWindow* window);
    void Resize(ITopWindow* window, int32_t width, int32_t height, uint32_t sizeKind = msg::SIZE_RESTORED);
    void DisplayChange() { OnDisplayChanged(); }

protected:
    bool PumpBackend(uint32_t) override { return false; }
    void GrabPointer(TopWindowBase*, bool grab) override { m_grabs.push_back(grab); }
    bool WaitsInRealTime() const override { return false; }

private:
    static TopWindowBase* Base(ITopWindow* window) { return static_cast<TopWindowBase*>(window); }

    Rect m_workArea{0, 0, 1280, 1024};
    std::vector<bool> m_grabs;
    Cursor m_cursors[kCursorCount];
};

} // namespace platform::window
