#include "InputDriver.h"

#include <ql/Notification.h>
#include <ql/NotificationIds.h>

namespace qlharness {

void InputDriver::Move(int32_t x, int32_t y, uint32_t modifiers)
{
    m_services.SetPointer(x, y);
    m_window->RouteMouseMove(QL::PointL{x, y}, modifiers, 0);
}

void InputDriver::MoveIfElsewhere(int32_t x, int32_t y, uint32_t modifiers)
{
    // The pointer reaches a button event's point before the event, as it
    // does on a real screen.
    const QL::PointL at = m_services.GetCursorPosition();
    if (at.x != x || at.y != y)
        Move(x, y, modifiers);
}

void InputDriver::Press(uint32_t button, int32_t x, int32_t y, uint32_t modifiers)
{
    // The window knows the button is down before the press is routed.
    MoveIfElsewhere(x, y, modifiers);
    m_buttons |= static_cast<int32_t>(button);
    m_services.SetButtons(m_buttons);
    m_window->RouteMouseButton(0, button, modifiers, QL::PointL{x, y}, 0);
}

void InputDriver::DoublePress(uint32_t button, int32_t x, int32_t y)
{
    MoveIfElsewhere(x, y, 0);
    m_buttons |= static_cast<int32_t>(button);
    m_services.SetButtons(m_buttons);
    m_window->RouteMouseButton(2, button, 0, QL::PointL{x, y}, 0);
}

void InputDriver::Release(uint32_t button, int32_t x, int32_t y, uint32_t modifiers)
{
    MoveIfElsewhere(x, y, modifiers);
    m_buttons &= ~static_cast<int32_t>(button);
    m_services.SetButtons(m_buttons);
    m_window->RouteMouseButton(1, button, modifiers, QL::PointL{x, y}, 0);
}

void InputDriver::Click(int32_t x, int32_t y, uint32_t button)
{
    Press(button, x, y);
    Release(button, x, y);
}

void InputDriver::Drag(const std::vector<QL::PointL>& path, uint32_t stepMs, uint32_t button)
{
    if (path.empty())
        return;
    Press(button, path.front().x, path.front().y);
    for (size_t i = 1; i < path.size(); ++i) {
        m_app.Clock().Advance(stepMs);
        Move(path[i].x, path[i].y);
    }
    Release(button, path.back().x, path.back().y);
}

void InputDriver::Wheel(int32_t x, int32_t y, uint32_t direction)
{
    m_services.SetPointer(x, y);
    m_window->RouteMouseWheel(QL::PointL{x, y}, 0, direction);
}

void InputDriver::Key(uint32_t code)
{
    m_window->RouteKey(QL::LKeyParam::Create(code, 0, 0, 1));
}

void InputDriver::Idle(uint32_t advanceMs)
{
    m_app.Clock().Advance(advanceMs);
    m_window->DistributeNotification(QL::LNotification::Create(QL::NID_IDLE));
}

} // namespace qlharness
