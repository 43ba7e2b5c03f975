#pragma once
// A test application, a fake window and its root window for each control
// test, with small helpers for placing controls and reading child orders.
#include "ControlHarness.h"
#include "TextHelpers.h"

#include <ql/Control.h>
#include <ql/RootWindow.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace control_test {

using qlharness::ProbeControl;
using qltest::U8;
using qltest::W;

inline void Place(const QL::RCPtr<QL::LControl>& c, double x, double y, double w, double h)
{
    c->SetRect(QL::PointD{x, y}, QL::PointD{w, h});
}

// The names of a control's children in one order.
inline std::vector<std::string> Names(const QL::LControl& parent, int32_t order)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < parent.GetChildren().GetCount(); ++i)
        names.push_back(U8(parent.GetChildren().GetAt(i, order)->GetName()));
    return names;
}

class ControlTest : public ::testing::Test
{
protected:
    ~ControlTest() override { qlharness::ReleaseWindow(window); }

    // A hand-made control with a layout the test may change first.
    QL::RCPtr<ProbeControl> Make(const QL::RCPtr<QL::LControl>& parent, const char16_t* name)
    {
        return ProbeControl::Make(parent, name);
    }

    qlharness::TestApplication app;
    qlharness::FakeWindowServices services;
    QL::RCPtr<QL::LRootWindow> window = QL::LRootWindow::Create(&services);
};

} // namespace control_test
