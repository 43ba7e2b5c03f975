#pragma once
// The input operations through which a root window hands pointer, wheel and
// key events to a control. Results: 0 handled, 1 refused or not handled.
#include <ql/InputParams.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>

#include <cstdint>

namespace QL {

class UITarget
{
public:
    virtual QLRESULT OnMouseEnter() = 0;
    virtual QLRESULT OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) = 0;
    virtual QLRESULT OnMouseDown(const RCPtr<LMouseButtonParam>& param) = 0;
    virtual QLRESULT OnMouseUp(const RCPtr<LMouseButtonParam>& param) = 0;
    virtual QLRESULT OnMouseLeave() = 0;
    virtual QLRESULT BeginCapture(int32_t button, int32_t x, int32_t y) = 0;
    virtual QLRESULT OnCaptureLost() = 0;
    virtual QLRESULT OnKey(const RCPtr<LKeyParam>& param) = 0;
    virtual QLRESULT OnMouseWheel(const RCPtr<LMouseWheelParam>& param) = 0;
    virtual QLRESULT OnMouseHWheel(const RCPtr<LMouseWheelParam>& param) = 0;
    virtual QLRESULT OnWindowResized(int32_t width, int32_t height) = 0;
    virtual bool CanReleaseFocus() = 0;
    virtual QLRESULT KillFocus() = 0;

protected:
    ~UITarget() = default;
};

} // namespace QL
