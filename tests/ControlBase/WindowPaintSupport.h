#pragma once
// A root window painting into a headless canvas the way its native window
// does (each frame repaints only the region the window gathered as dirty),
// and the same tree painted from scratch in a fresh window to compare with.
#include "ControlTestFixture.h"
#include "PaintingSupport.h"

#include <HeadlessCanvas.h>

#include <ql/RootWindow.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace painting_test {

// The window, its canvas and a top control with an opaque look. A test
// application must be alive around it.
class PaintedWindow
{
public:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 72;
    static constexpr uint32_t kBackground = 0x102030;

    PaintedWindow()
    {
        top = qlharness::ProbeControl::Make(nullptr, u"top");
        // Opaque over the whole window, with its client area inset by 4: a
        // window shows nothing that no control paints.
        const ConstRCPtr<QL::LVisualPartDescriptor> fill = FillPart(0xFF203040u);
        top->AddLook(QL::LLook::Create(LookOf(Client(fill, 4, 4, -4, -4), {Client(fill)}), false));
        top->SelectLook(0);
        window->SetRootControl(top);
        control_test::Place(top, 0, 0, kWidth, kHeight);  // a probe does not run its layout rules
    }
    ~PaintedWindow()
    {
        top = nullptr;
        qlharness::ReleaseWindow(window);
    }

    // A control with one solid look (its client area inset by the margin),
    // placed in the parent's content area.
    RCPtr<qlharness::ProbeControl> Add(const RCPtr<QL::LControl>& parent, const char16_t* name, uint32_t argb,
                                       QL::RectD rect, float opacity = 1.0f, bool clip = true, int32_t inset = 0)
    {
        RCPtr<qlharness::ProbeControl> c = qlharness::ProbeControl::Make(parent, name);
        c->AddLook(SolidLook(argb, inset));
        c->SelectLook(0);
        c->SetOpacity(opacity);
        c->SetClipToParent(clip);
        control_test::Place(c, rect.x, rect.y, rect.width, rect.height);
        return c;
    }

    // One frame of what became dirty since the last one.
    void PaintDirty()
    {
        QL::RectRegion dirty;
        if (window->TakeDirtyRegion(dirty))
            canvas.Paint(dirty, [&] { window->Paint(dirty); });
    }

    // Empty when the window's canvas shows what a fresh window painting the
    // whole tree shows; otherwise where they differ first.
    std::string DifferenceFromFresh() const
    {
        qlharness::HeadlessCanvas fresh(kWidth, kHeight, kBackground, canvas.GetRenderer());
        QL::RectRegion whole;
        whole.AddRect(0, 0, kWidth, kHeight);
        fresh.Paint(whole, [&] { window->Paint(whole); });
        int count = 0;
        std::ostringstream first;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t painted = canvas.Pixel(x, y);
                const uint32_t expected = fresh.Pixel(x, y);
                if (painted == expected)
                    continue;
                if (count++ == 0)
                    first << "at (" << x << ", " << y << ") " << std::hex << painted << " instead of " << expected
                          << std::dec;
            }
        }
        if (count == 0)
            return std::string();
        return std::to_string(count) + " pixels differ, first " + first.str();
    }

    qlharness::FakeWindowServices services{kWidth, kHeight};
    qlharness::HeadlessCanvas canvas{kWidth, kHeight, kBackground};
    RCPtr<QL::LRootWindow> window = QL::LRootWindow::Create(canvas.GetRenderer(), &services);
    RCPtr<qlharness::ProbeControl> top;
};

// A base of its own, so that the application is made before the window and
// goes after it.
struct WithTestApplication {
    qlharness::TestApplication app;
};

class WindowPaint : public ::testing::Test, public WithTestApplication, public PaintedWindow
{
};

} // namespace painting_test
