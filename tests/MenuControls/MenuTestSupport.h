#pragma once
// Menus on the headless harness: a skin whose pop-up menus have 20-pixel
// rows with a check box and a key column, a menu bar of 60-pixel titles,
// a control that answers item-state questions and records what it is
// handed, and a listener for the commands a window hears.
#include "ControlTestFixture.h"
#include "HeardListener.h"

#include <ql/ComboMenu.h>
#include <ql/MainMenu.h>
#include <ql/PopupMenu.h>

#include <functional>
#include <string>
#include <vector>

namespace menu_controls_test {

using control_test::U8;
using control_test::W;
using QL::RCPtr;

constexpr int32_t kRowHeight = 20;
constexpr int32_t kTitleWidth = 60, kTitleHeight = 20;

// Colours of the looks, for pixel checks.
constexpr uint32_t kRowColor = 0xFFFFFFFFu, kSelectedRowColor = 0xFF3060C0u, kTitleColor = 0xFFD0D0D0u,
                   kOpenTitleColor = 0xFF3060C0u, kTopColor = 0xFF405060u;

// A pop-up menu element named `name`, `width` wide, with `attributes`
// added to its SubControl element (position, visibility); with `bars` it
// has a scroll view's corner and bars.
std::string PopupElement(const std::string& name, int32_t width = 100, const std::string& attributes = "",
                         bool bars = false);
// The menu bar "mainMenu" (`attributes` added) with its "templateMenu"
// title and the title's pop-up, as the updaters' skins have it (`bars`:
// the pop-up's corner and bars too).
std::string MainMenuElement(const std::string& attributes = "", bool bars = false);
// A whole skin document: the looks, a top-level "contextMenu" pop-up and
// the skin "Main" holding `controls`.
std::string MenuSkin(const std::string& controls);

// A control that answers UpdateMenuItem through `answer` and records every
// notification handed to it directly (a menu's commands).
class AnsweringControl : public QL::LControl
{
public:
    static constexpr char16_t kClassName[] = u"Test.Answering";
    AnsweringControl(const RCPtr<QL::LControl>& parent, const QL::WString& name) : QL::LControl(parent, name) {}

    std::function<QLRESULT(const std::string& command, int32_t row, QL::LMenuItemState& state)> answer;
    std::vector<std::string> asked;     // commands asked about, in order
    std::vector<std::string> received;  // ids handed in directly
    std::function<void(const std::string& id)> onReceive;

    QLRESULT UpdateMenuItem(const RCPtr<QL::LRefCountedObject>& menu, int32_t row, const char16_t* command,
                            const RCPtr<QL::LRefCountedObject>& itemState) override;
    void Receive(const RCPtr<QL::LNotificationDistributor>& sender,
                 const RCPtr<QL::LNotification>& notification) override;

protected:
    ~AnsweringControl() override = default;
};

// Hears commands (and other ids) from a distributor, with the activation
// parameter's row, and runs an optional reaction.
struct CommandHeard
{
    std::string id;
    int32_t index = -2;
    bool hasMenu = false;
};

class CommandListener : public qlharness::HeardListener<CommandHeard>
{
public:
    using Heard = CommandHeard;

    static RCPtr<CommandListener> Create() { return RCPtr<CommandListener>(new CommandListener()); }
    void Receive(const RCPtr<QL::LNotificationDistributor>& sender,
                 const RCPtr<QL::LNotification>& notification) override;

private:
    CommandListener() = default;
    ~CommandListener() override = default;
};

// The texts of the pop-up's items and the key texts its rows show, from the top.
std::vector<std::string> RowTexts(const QL::LPopupMenu& popup);
std::vector<std::string> KeyTexts(const QL::LPopupMenu& popup);
// A point in row r of the pop-up, in window coordinates.
QL::PointL RowPoint(const QL::LPopupMenu& popup, uint32_t row);
// The centre of a control in window coordinates.
QL::PointL Centre(const QL::LControl& control);

class MenuTest : public control_test::ControlTest
{
protected:
    ~MenuTest() override;

    // Loads the skin of `controls` (inside the top-level control "top", an
    // answering control) with the string tables, creates "top" into a
    // w x h window and lays it out.
    void Build(const std::string& controls, const qlharness::StringTables& tables = {}, double w = 400,
               double h = 300);
    template <class T = QL::LControl>
    RCPtr<T> Find(const char* name) const
    {
        const RCPtr<QL::LControl> c = top ? top->FindDescendant(W(name)) : RCPtr<QL::LControl>();
        return RCPtr<T>(dynamic_cast<T*>(c.Get()));
    }
    void ClickAt(const QL::PointL& p) { input.Click(p.x, p.y); }
    void MoveTo(const QL::PointL& p) { input.Move(p.x, p.y); }

    qlharness::InputDriver input{window, services, app};
    RCPtr<AnsweringControl> top;
};

// Key codes (key-down).
constexpr uint32_t kUp = 0x20260000u, kDown = 0x20280000u, kLeft = 0x20250000u, kRight = 0x20270000u,
                   kReturn = 0x200D0000u, kEscape = 0x201B0000u;

} // namespace menu_controls_test
