#pragma once
// Text boxes (and the combo boxes that hold one) on the headless control
// harness: a skin whose text-box looks each have their own colour and a text
// box 2 pixels in from the left, the glyphs of the fixed metrics (6 pixels
// wide at the default size), an in-memory desktop clipboard and the
// application's clipboard over it, registered with the "application"
// notification center.
#include "ControlsTestSupport.h"

#include <ql/Clipboard.h>
#include <ql/NotificationCenter.h>
#include <ql/TextBox.h>

#include <platform/clipboard/sim/MemoryClipboard.h>

#include <functional>
#include <string>

namespace textbox_test {

using controls_test::U8;
using controls_test::W;
using QL::RCPtr;

// The colour of text-box look i.
constexpr uint32_t TextLookColor(int32_t index)
{
    return 0xFF000000u | (0x203040u + static_cast<uint32_t>(index) * 0x0C1408u);
}
constexpr int32_t kGlyph = 6;     // glyph advance at the default size
constexpr int32_t kTextLeft = 2;  // the text box's left edge in the looks

// The skin document: the controls' skin with the look lists "textBox" (12
// looks, 5 and 7 and 8 unused) and "combo" (14 solid looks).
std::string TextSkin(const std::string& controls);

// Two focusable text boxes "box" and "other" in "top", not yet placed.
extern const char* const kTwoBoxes;

// A receiver that calls a function for each notification it hears.
class Listener : public QL::LNotificationClient
{
public:
    using Function = std::function<void(const RCPtr<QL::LNotification>&)>;
    static RCPtr<Listener> Create(Function f) { return RCPtr<Listener>(new Listener(std::move(f))); }
    void Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>& n) override { m_f(n); }

private:
    explicit Listener(Function f) : m_f(std::move(f)) {}
    ~Listener() override = default;
    Function m_f;
};

class TextBoxTest : public controls_test::ControlsTest
{
protected:
    TextBoxTest();
    ~TextBoxTest() override;

    // Builds the skin's "top" with the controls in it.
    RCPtr<QL::LControl> BuildText(const std::string& controls, const qlharness::StringTables& tables = {});
    // A text box "box" at (10, 10), 200 x 20, with the text, focused by a click at its end.
    RCPtr<QL::LTextBox> FocusedBox(const std::string& text);
    // Keys as the window sends them.
    void Press(uint32_t virtualKey, uint32_t modifiers = 0);
    void Type(const std::u16string& characters);
    // Posts the edit request to the application center and drains it.
    void Request(const char16_t* id);
    // The x coordinate (window) of the left edge of character i of a box at x = 10.
    static int32_t CharX(int32_t index) { return 10 + kTextLeft + index * kGlyph; }

    platform::clipboard::MemoryClipboard desktop;
    platform::clipboard::ScopedClipboard desktopInstalled{desktop};
    RCPtr<QL::LClipboard> clipboard;
    RCPtr<QL::LClipboard> previousClipboard;
    RCPtr<QL::LNotificationCenter> center;
};

} // namespace textbox_test
