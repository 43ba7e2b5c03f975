#pragma once
// What a root window and its controls ask of the native window under them:
// title, invalidation, coordinates, cursor, focus and the modal loop. The
// window backend implements it; tests use an in-memory one.
//
// Threads: the user-interface thread only. Results are 0 for success unless a
// member says otherwise; "without a window" means the native window is gone.
#include <ql/Point.h>
#include <ql/QLResult.h>
#include <ql/StringFwd.h>

#include <cstdint>

namespace QL {

class IWindowOSServices
{
public:
    // E_FAIL without a window.
    virtual QLRESULT SetTitle(const WString& text) = 0;
    virtual QLRESULT InvalidateAll() = 0;
    virtual QLRESULT InvalidateRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual QLRESULT GetClientRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) = 0;
    virtual PointL ScreenToClient(const PointL& point) = 0;
    virtual PointL ClientToScreen(const PointL& point) = 0;
    // Moves and sizes the window so that its client area covers the
    // rectangle (screen coordinates).
    virtual QLRESULT SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Whether the window was visible before.
    virtual bool Show(int32_t showCommand) = 0;
    virtual QLRESULT RedrawNow() = 0;
    virtual QLRESULT BringToTop() = 0;
    virtual QLRESULT SetTopMost(bool topMost) = 0;
    virtual QLRESULT Close(int32_t result) = 0;
    // The modal result, or -1 when the application is quitting.
    virtual int32_t RunModal() = 0;
    virtual bool IsModal() = 0;
    virtual bool IsActive() = 0;
    virtual bool HasFocus() = 0;
    virtual QLRESULT SetFocus() = 0;
    // Returns the cursor recorded before.
    virtual void* SetCursor(void* cursor) = 0;
    // Client coordinates.
    virtual PointL GetCursorPosition() = 0;
    // 1 left, 2 middle, 4 right.
    virtual int32_t GetMouseButtons() = 0;
    virtual void* GetNativeHandle() = 0;
    virtual QLRESULT SetTextInputActive(bool on, int32_t x, int32_t y, int32_t width, int32_t height) = 0;

protected:
    ~IWindowOSServices() = default;
};

} // namespace QL
