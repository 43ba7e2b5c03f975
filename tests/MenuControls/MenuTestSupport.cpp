/*
 * Builds complete skin documents as text and supplies the pieces that menu tests share: a control
 * and a listener that record what reaches them, a fixture, and readers for row texts and screen
 * points. Data runs one way: the element functions return markup, MenuSkin wraps it with colours,
 * looks and look lists, and Build registers the control classes, loads the text, creates "top" and
 * lays it out. Registration has to come before loading and creating, because the markup names its
 * classes as strings. Look list names in the element markup and in MenuSkin must agree, and so
 * must the colour constants that pixel checks compare.
 */
#include "MenuTestSupport.h"

#include "SkinPieces.h"

#include <ql/FrameworkApp.h>
#include <ql/Notification.h>
#include <ql/ToolTip.h>

#include <cstdio>

namespace menu_controls_test {

namespace {

// Leading zeros are kept, so a colour with alpha 0 comes out as 0x00FFFFFF. The result has ten
// characters and a terminator, which fits the 16-byte buffer.
std::string Hex(uint32_t argb)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", argb);
    return text;
}

// Skin objects written as text while the document is put together.
struct SkinParts
{
    // One string for each section of the document, so Solid, Look and List may be called in mixed
    // order and each element still ends up under its own heading.
    std::string colorizers, parts, looks, lists;

    // The colorizer and the part share the name, so a look can use that one name both as its fill
    // and as its text colour. The part is a single pixel stretched over the area.
    void Solid(const std::string& name, uint32_t argb)
    {
        colorizers += "<Colorizer Name=\"" + name + "\" ColorType=\"SolidFill\" Color=\"" + Hex(argb) + "\"/>\n";
        parts += "<Part Name=\"" + name + "\" ColorizerName=\"" + name +
                 "\" Width=\"1\" Height=\"1\" ResizeType=\"Stretch\"/>\n";
    }
    // A look filled with `fill`, with text in `text` when it is not empty.
    void Look(const std::string& name, const std::string& fill, const std::string& text, int32_t inset = 4)
    {
        looks += "<Look Name=\"" + name + "\"><ClientPart Name=\"" + fill +
                 "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" OffsetBottom=\"0\"/>";
        // Looks without text get no TextProperties at all. `inset` is the left edge of the text:
        // rows pass 20, which clears the check box that covers x 4 to 16.
        if (!text.empty())
            looks += "<TextProperties TextLeftRel=\"0\" TextLeftAbs=\"" + std::to_string(inset) +
                     "\" TextRightRel=\"1\" TextRightAbs=\"-2\" TextHAlign=\"0\" TextTopRel=\"0\" TextTopAbs=\"3\""
                     " TextBottomRel=\"1\" TextBottomAbs=\"0\" TextVAlign=\"0\" TextForegroundPart=\"" +
                     text + "\"/>";
        looks += "</Look>\n";
    }
    // A look's index is its position in `members`, and controls choose looks by index, so the
    // order is the meaning. The same look may be repeated for several states, and NumLooks follows
    // from the vector's size.
    void List(const std::string& name, const std::vector<std::string>& members)
    {
        lists += "<LookList Name=\"" + name + "\" NumLooks=\"" + std::to_string(members.size()) + "\">";
        for (size_t i = 0; i < members.size(); ++i)
            lists += "<Look Name=\"" + members[i] + "\" Index=\"" + std::to_string(i) + "\"/>";
        lists += "</LookList>\n";
    }
};

} // namespace

// The height of 60 is only a starting value: once filled, a menu is as high as its rows, for
// example 100 for five. The names "templateItem", "checkBox" and "hotKeyLabel" matter, as KeyTexts
// finds the label by name.
std::string PopupElement(const std::string& name, int32_t width, const std::string& attributes, bool bars)
{
    // `attributes` lands inside the start tag, so it has to be name="value" pairs and may not
    // repeat one written here, since XML allows an attribute once per element.
    return R"(<SubControl Class="Framework.PopupMenu" Name=")" + name + R"(" XSizeToControl="Self" XSizeAbs=")" +
           std::to_string(width) + R"(" YSizeToControl="Self" YSizeAbs="60" )" + attributes +
           R"(><Skin Name="menuBack" LookList="menuBack"/>
  <SubControl Class="Framework.MenuItem" Name="templateItem" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0"
      YSizeToControl="Self" YSizeAbs="20"><Skin Name="row" LookList="row"/>
    <SubControl Class="Framework.Button" Name="checkBox" XPositionAbs="4" YPositionAbs="4" XSizeToControl="Self"
        XSizeAbs="12" YSizeToControl="Self" YSizeAbs="12"><Skin Name="check" LookList="check"/></SubControl>
    <SubControl Class="Framework.Label" Name="hotKeyLabel" XPositionToControl="Parent" XPositionRel="1"
        XPositionAbs="-4" XPlacementAnchor="1" XSizeToControl="Self" XSizeAbs="48" YSizeToControl="Parent"
        YSizeRel="1" YSizeAbs="0"><Skin Name="keys" LookList="keys"/></SubControl>
  </SubControl>
)" + std::string(bars ? CORNER HBAR VBAR : "") + "</SubControl>";
}

// The pop-up is a child of the title but hangs below it (YPositionRel="1"), outside a title only
// 20 pixels high, so it is exempted from clipping to its parent. The one template title serves for
// every title the string tables define.
std::string MainMenuElement(const std::string& attributes, bool bars)
{
    return R"(<SubControl Class="Framework.MainMenu" Name="mainMenu" XSizeToControl="Parent" XSizeRel="1"
    YSizeToControl="Self" YSizeAbs="24" )" + attributes + R"(><Skin Name="bar" LookList="bar"/>
  <SubControl Class="Framework.ComboMenu" Name="templateMenu" YPositionAbs="2" XSizeToControl="Self" XSizeAbs="60"
      YSizeToControl="Self" YSizeAbs="20"><Skin Name="title" LookList="title"/>
    )" + PopupElement("popupMenu", 100, R"(YPositionToControl="Parent" YPositionRel="1" Z_Order="999" ClipToParent="False")",
                        bars) +
           R"(
  </SubControl>
</SubControl>)";
}

// `controls` is pasted in as it stands, beside the "contextMenu" and "toolTip" elements rather
// than around them. A test's top control therefore has no context menu among its children until
// one is shown.
std::string MenuSkin(const std::string& controls)
{
    SkinParts s;
    s.Solid("white", kRowColor);
    s.Solid("black", 0xFF000000u);
    s.Solid("grey", 0xFF909090u);
    s.Solid("light", 0xFFE0E8F8u);
    s.Solid("selected", kSelectedRowColor);
    s.Solid("separator", 0xFFC8C8C8u);
    // Alpha 0 lets the row's own look show through, which the key column and an unchecked box
    // need.
    s.Solid("clear", 0x00FFFFFFu);
    s.Solid("titleFill", kTitleColor);
    s.Solid("top", kTopColor);
    s.Solid("bar", 0xFFB0B0B0u);
    s.Look("rowPlain", "white", "black", 20);
    s.Look("rowHot", "light", "black", 20);
    s.Look("rowDisabled", "white", "grey", 20);
    s.Look("rowSelected", "selected", "white", 20);
    s.Look("rowSeparator", "separator", "");
    // The list's row looks: 0-5 plain and hot, 6 disabled, 7-12 selected, 13 separator.
    s.List("row", {"rowPlain", "rowHot", "rowHot", "rowPlain", "rowHot", "rowHot", "rowDisabled", "rowSelected",
                   "rowSelected", "rowSelected", "rowSelected", "rowSelected", "rowSelected", "rowSeparator"});
    s.Look("checkNone", "clear", "");
    s.Look("checkOn", "black", "");
    s.Look("checkOnHot", "white", "");
    // The check box list runs parallel to the 14 row looks. Only entries 7 and 8, the first two of
    // the selected group, draw a mark; a checked row's box is expected to report look 7.
    std::vector<std::string> check(14, "checkNone");
    check[7] = "checkOn";
    check[8] = "checkOnHot";
    s.List("check", check);
    s.Look("keys", "clear", "black", 0);
    s.List("keys", {"keys"});
    s.Look("menuBack", "white", "");
    s.List("menuBack", {"menuBack"});
    s.Look("titlePlain", "titleFill", "black");
    s.Look("titleHot", "light", "black");
    // An open title is filled with kSelectedRowColor while the pixel checks expect
    // kOpenTitleColor. The two constants hold the same value and have to change together.
    s.Look("titleOpen", "selected", "white");
    s.Look("titleDisabled", "titleFill", "grey");
    s.List("title", {"titlePlain", "titleHot", "titleOpen", "titleDisabled"});
    s.Look("bar", "bar", "");
    s.List("bar", {"bar"});
    s.Look("top", "top", "");
    s.List("top", {"top"});
    // The scroll bars' looks.
    s.Look("dark", "black", "");
    s.List("dark", {"dark"});
    s.Look("grey", "grey", "");
    s.List("grey", {"grey"});
    s.List("channel", {"grey", "dark"});
    s.List("button", std::vector<std::string>(14, "grey"));
    return qlharness::SkinDocument("<Colorizers>\n" + s.colorizers + "</Colorizers>\n<Parts>\n" + s.parts +
                                   "</Parts>\n<Looks>\n" + s.looks + "</Looks>\n<LookLists>\n" + s.lists +
                                   "</LookLists>\n<Skins><Skin Name=\"Main\">\n" + controls + "\n" +
                                   PopupElement("contextMenu") + R"(
<SubControl Class="Framework.ToolTip" Name="toolTip" XSizeToControl="Self" XSizeAbs="60" YSizeToControl="Self" YSizeAbs="22"/>
</Skin></Skins>)");
}

// --- Answering control ------------------------------------------------------------------

QLRESULT AnsweringControl::UpdateMenuItem(const RCPtr<QL::LRefCountedObject>&, int32_t row, const char16_t* command,
                                          const RCPtr<QL::LRefCountedObject>& itemState)
{
    // The command is recorded before anything can return, so `asked` also lists questions that got
    // no answer.
    asked.push_back(U8(QL::WString(command)));
    auto* holder = dynamic_cast<QL::LHolder<QL::LMenuItemState>*>(itemState.Get());
    if (!holder || !answer)
        return S_FALSE;
    // `answer` takes the state by reference and edits the holder's own value, which is how its
    // changes get back to whoever asked.
    return answer(asked.back(), row, holder->GetValue());
}

void AnsweringControl::Receive(const RCPtr<QL::LNotificationDistributor>& sender,
                               const RCPtr<QL::LNotification>& notification)
{
    // A null sender marks a notification handed over directly, as a menu does with its command.
    // What arrives from a distributor skips the record and goes to the base class alone.
    if (!sender) {
        // A null notification handed over is recorded too: it must never come.
        received.push_back(notification ? U8(QL::LNotification::GetIdText(notification->GetId())) : "(null)");
        // The id is stored first, so it is kept even when the reaction tears down the menu or the
        // window's root.
        if (onReceive)
            onReceive(received.back());
    }
    QL::LControl::Receive(sender, notification);
}

// --- Command listener -------------------------------------------------------------------

void CommandListener::Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>& notification)
{
    Heard h;
    h.id = U8(QL::LNotification::GetIdText(notification->GetId()));
    // A notification with no data, or with data of another type, fails the cast and keeps index -2
    // and hasMenu false, values that no real row produces.
    if (const auto* param = dynamic_cast<const QL::LMenuActivationParam*>(notification->GetData().Get())) {
        h.index = param->mIndex;
        h.hasMenu = static_cast<bool>(param->mMenu);
    }
    Record(h);
}

// --- Fixture ---------------------------------------------------------------------------

MenuTest::~MenuTest()
{
    // `top` is null when Build never ran or failed early. Detaching here happens while the
    // inherited window and application still exist, as base members are destroyed after this body.
    if (top)
        top->Detach();
    top = nullptr;
}

void MenuTest::Build(const std::string& controls, const qlharness::StringTables& tables, double w, double h)
{
    // The last hide time outlives a fixture, so without the reset a tooltip in one test could
    // influence the next.
    QL::LToolTip::ResetLastHideTime();
    qlharness::RegisterFrameworkControls(*app.Factory());
    app.Factory()->RegisterControlCreateFunction(QL::WString(AnsweringControl::kClassName),
                                                 &QL::CreateControlOfType<AnsweringControl>);
    const std::string skin = MenuSkin(R"(<SubControl Class="Test.Answering" Name="top"><Skin Name="top" LookList="top"/>
)" + controls + "\n</SubControl>");
    const QLRESULT loaded = qlharness::LoadFixture(app, skin, tables);
    // A fatal assertion leaves Build alone, not the calling test; `top` then stays null and Find
    // answers null.
    ASSERT_EQ(loaded, S_OK) << U8(app.Factory()->GetParseErrorText());
    top = RCPtr<AnsweringControl>(
        dynamic_cast<AnsweringControl*>(app.Factory()->CreateControlByName(W("top"), window).Get()));
    ASSERT_TRUE(top);
    window->SetRootControl(RCPtr<QL::LControl>(top));
    // The default 400 by 300 is what the edge tests calculate with, such as a menu opened at (390,
    // 290) that must end at (400, 300).
    qlharness::PlaceWithRules(*top, 0, 0, w, h);
}

std::vector<std::string> RowTexts(const QL::LPopupMenu& popup)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < popup.GetItemCount(); ++i)
        texts.push_back(U8(popup.GetItemText(i)));
    return texts;
}

std::vector<std::string> KeyTexts(const QL::LPopupMenu& popup)
{
    std::vector<std::string> texts;
    // Bounded by both counts, since row controls and items are counted separately. "?" stands for
    // a row without a key label, as distinct from "" for an empty one.
    for (uint32_t row = 0; row < popup.GetItemControlCount() && row < popup.GetItemCount(); ++row) {
        const RCPtr<QL::LControl> label = popup.GetItemControl(row)->FindChild(W("hotKeyLabel"));
        texts.push_back(label ? U8(label->GetText()) : "?");
    }
    return texts;
}

// 30 pixels in lies past the check box, and half the height is the row's middle. With the menu at
// (20, 30) and no client offset, row 1 gives (50, 60).
QL::PointL RowPoint(const QL::LPopupMenu& popup, uint32_t row)
{
    const QL::PointD origin = popup.GetRootOrigin();
    const QL::RectD r = popup.GetItemRect(row);
    const QL::RectD client = popup.GetClientSize();
    return {static_cast<int32_t>(origin.x + client.x + r.x + 30),
            static_cast<int32_t>(origin.y + client.y + r.y + r.height / 2)};
}

QL::PointL Centre(const QL::LControl& control)
{
    const QL::PointD origin = control.GetRootOrigin();
    return {static_cast<int32_t>(origin.x + control.GetRect().width / 2),
            static_cast<int32_t>(origin.y + control.GetRect().height / 2)};
}

} // namespace menu_controls_test
