#pragma once
// The native window, in memory: a client size the test sets, a pointer the
// test moves, and logs of what the framework asked (invalidated rectangles,
// titles, client-rectangle changes, closes).
#include <ql/RectRegion.h>
#include <ql/StringT.h>
#include <ql/WindowOSServices.h>

#include <string>
#include <vector>

namespace qlharness {

class FakeWindowServices : public QL::IWindowOSServices
{
public:
    FakeWindowServices(int32_t width = 640, int32_t height = 480) : m_width(width), m_height(height) {}
    virtual ~FakeWindowServices() = default;

    // --- What the test drives -------------------------------------------------
    void SetClientSize(int32_t width, int32_t height) { m_width = width, m_height = height; }
    void SetPointer(int32_t x, int32_t y) { m_pointer = QL::PointL{x, y}; }
    void SetButtons(int32_t buttons) { m_buttons = buttons; }
    void SetActive(bool active) { m_active = active; }
    // Where the client area's top-left corner lies on the screen.
    void SetScreenOrigin(int32_t x, int32_t y) { m_screen = QL::PointL{x, y}; }

    // --- What the framework did -----------------------------------------------
    const std::vector<QL::RectL>& GetInvalidated() const noexcept { return m_invalidated; }
    // The invalidated area as one region (overlaps merged).
    QL::RectRegion GetInvalidatedRegion() const;
    void ClearInvalidated() { m_invalidated.clear(); }
    const std::vector<std::string>& GetTitles() const noexcept { return m_titles; }
    std::string GetTitle() const { return m_titles.empty() ? std::string() : m_titles.back(); }
    const std::vector<QL::RectL>& GetClientRectRequests() const noexcept { return m_clientRects; }
    const std::vector<int32_t>& GetCloses() const noexcept { return m_closes; }
    // The cursor shown now, and every cursor set, in order.
    void* GetCursor() const noexcept { return m_cursor; }
    const std::vector<void*>& GetCursorLog() const noexcept { return m_cursorLog; }
    void ClearCursorLog() { m_cursorLog.clear(); }
    // How often the framework asked for the system focus.
    int32_t GetFocusRequests() const noexcept { return m_focusRequests; }

    // --- IWindowOSServices -------------------------------------------------------
    QLRESULT SetTitle(const QL::WString& text) override;
    QLRESULT InvalidateAll() override;
    QLRESULT InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    QLRESULT GetClientRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
    QL::PointL ScreenToClient(const QL::PointL& point) override;
    QL::PointL ClientToScreen(const QL::PointL& point) override;
    // Records the request and takes the new size at once.
    QLRESULT SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool Show(int32_t showCommand) override;
    QLRESULT RedrawNow() override { return S_OK; }
    QLRESULT BringToTop() override { return S_OK; }
    QLRESULT SetTopMost(bool) override { return S_OK; }
    QLRESULT Close(int32_t result) override;
    int32_t RunModal() override { return -1; }
    bool IsModal() override { return false; }
    bool IsActive() override { return m_active; }
    bool HasFocus() override { return m_active; }
    QLRESULT SetFocus() override
    {
        ++m_focusRequests;
        return S_OK;
    }
    void* SetCursor(void* cursor) override;
    QL::PointL GetCursorPosition() override { return m_pointer; }
    int32_t GetMouseButtons() override { return m_buttons; }
    void* GetNativeHandle() override { return this; }
    QLRESULT SetTextInputActive(bool, int32_t, int32_t, int32_t, int32_t) override { return S_OK; }

private:
    int32_t m_width;
    int32_t m_height;
    QL::PointL m_pointer{-1, -1};
    QL::PointL m_screen;
    int32_t m_buttons = 0;
    bool m_active = true;
    bool m_visible = false;
    int32_t m_focusRequests = 0;
    void* m_cursor = nullptr;
    std::vector<void*> m_cursorLog;
    std::vector<QL::RectL> m_invalidated;
    std::vector<std::string> m_titles;
    std::vector<QL::RectL> m_clientRects;
    std::vector<int32_t> m_closes;
};

} // namespace qlharness
