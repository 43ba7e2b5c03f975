#pragma once
// The running application as the control base sees it, for one test: a clock
// the test advances, the control factory, a measurement renderer with fixed
// metrics and a fixed default font. Installed for the object's lifetime;
// the previous installation comes back afterwards.
#include "FixedMetrics.h"

#include <ql/ApplicationServices.h>
#include <ql/ControlFactory.h>
#include <ql/StringT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace qlharness {

// Milliseconds that move only when the test says so. Starts far from 0 so
// that "long ago" is representable.
class FakeClock
{
public:
    explicit FakeClock(uint32_t startMs = 1000000) : m_ms(startMs) {}
    uint32_t NowMs() const noexcept { return m_ms; }
    double NowSeconds() const noexcept { return m_ms / 1000.0; }
    void Advance(uint32_t ms) noexcept { m_ms += ms; }  // wraps at 2^32, as the real clock
    void Set(uint32_t ms) noexcept { m_ms = ms; }

private:
    uint32_t m_ms;
};

class TestApplication : public QL::IApplicationServices
{
public:
    // A factory of the application name, empty until a fixture loads it.
    explicit TestApplication(const char16_t* applicationName = u"App");
    ~TestApplication();
    TestApplication(const TestApplication&) = delete;
    TestApplication& operator=(const TestApplication&) = delete;

    FakeClock& Clock() noexcept { return m_clock; }
    const QL::RCPtr<QL::LControlFactory>& Factory() const noexcept { return m_factory; }
    // The default font every control without a skin font gets.
    void SetDefaultFont(const QL::WString& name, float size, int32_t style);

    uint32_t GetTimeMilliseconds() const override { return m_clock.NowMs(); }
    QL::ConstRCPtr<QL::LMeasurementRenderer> GetMeasurementRenderer() const override;
    QLRESULT GetDefaultFont(QL::WString& name, float& size, int32_t& style) const override;
    QL::RCPtr<QL::LControlFactory> GetControlFactory() const override { return m_factory; }
    void SetWorkArea(const QL::RectL& area) { m_workArea = area; }
    QL::RectL GetDesktopWorkArea() const override { return m_workArea; }
    // A stand-in shape per cursor name: the same name gives the same shape.
    void* LoadNamedCursor(const QL::WString& name) const override;
    // Keys (Windows virtual-key numbering) the key-state query reports down.
    void SetKeyDown(uint32_t virtualKey, bool down);
    QLRESULT GetKeyState(uint32_t virtualKey, bool& down, bool& toggled) const override;
    // The name a shape of LoadNamedCursor stands for; "" for null or a shape
    // that did not come from here.
    std::string CursorName(const void* cursor) const;

private:
    FakeClock m_clock;
    QL::RCPtr<QL::LControlFactory> m_factory;
    QL::RCPtr<FixedMeasurementRenderer> m_measure;
    QL::WString m_fontName{u"Test Sans"};
    float m_fontSize = 10.0f;
    int32_t m_fontStyle = 0;
    QL::RectL m_workArea{0, 0, 1920, 1040};
    const QL::IApplicationServices* m_previous;
    mutable std::map<std::string, std::unique_ptr<std::string>> m_cursors;
    std::set<uint32_t> m_keysDown;
};

} // namespace qlharness
