#pragma once
// Drives a root window the way its native window would: the fake window's
// pointer and held buttons are updated first, then the event goes through
// the root window's routing (hit testing, capture, mouse-over, tool tips),
// never straight into a control. Idle passes send "NID_IDLE" from the root
// window, as the application's idle drain does.
#include "FakeWindowServices.h"
#include "TestApplication.h"

#include <ql/Control.h>
#include <ql/InputParams.h>
#include <ql/RootWindow.h>

#include <cstdint>
#include <vector>

namespace qlharness {

class InputDriver
{
public:
    InputDriver(const QL::RCPtr<QL::LRootWindow>& window, FakeWindowServices& services, TestApplication& app)
        : m_window(window), m_services(services), m_app(app)
    {
    }

    void Move(int32_t x, int32_t y, uint32_t modifiers = 0);
    // button: 1 left, 2 middle, 4 right.
    void Press(uint32_t button, int32_t x, int32_t y, uint32_t modifiers = 0);
    void DoublePress(uint32_t button, int32_t x, int32_t y);
    void Release(uint32_t button, int32_t x, int32_t y, uint32_t modifiers = 0);
    void Click(int32_t x, int32_t y, uint32_t button = 1);
    // Press at the first point, move through the others `stepMs` apart, release at the last.
    void Drag(const std::vector<QL::PointL>& path, uint32_t stepMs, uint32_t button = 1);
    void Wheel(int32_t x, int32_t y, uint32_t direction);
    // A key from the window (key code of the key code table).
    void Key(uint32_t code);
    // Advances the clock, then one idle pass.
    void Idle(uint32_t advanceMs = 0);

private:
    void MoveIfElsewhere(int32_t x, int32_t y, uint32_t modifiers);

    QL::RCPtr<QL::LRootWindow> m_window;
    FakeWindowServices& m_services;
    TestApplication& m_app;
    int32_t m_buttons = 0;
};

} // namespace qlharness
