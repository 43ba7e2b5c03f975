#pragma once
// List boxes on the headless harness: a skin with a list of 20-pixel rows
// in a 120 x 70 client area (three full rows and one partly shown), an
// optional vertical bar, and a listener that keeps the item parameters.
#include "ControlsTestSupport.h"
#include "HeardListener.h"
#include "NotificationRecorder.h"

#include <ql/CheckedListBox.h>
#include <ql/ListBox.h>

#include <functional>
#include <string>
#include <vector>

namespace list_test {

using controls_test::U8;
using controls_test::W;
using QL::RCPtr;

// Where the list lies in the window, and its rows' height.
constexpr int32_t kListX = 10, kListY = 10, kRowHeight = 20;

// The list "list" of class `listClass` with the row template of class
// `itemClass` (rows `rowHeight` high, looks from the look list `itemLooks`),
// `extra` children (a bar, say) and create parameters.
std::string ListSkin(const std::string& listClass = "Framework.ListBox",
                     const std::string& itemClass = "Framework.ListBoxItem", int32_t rowHeight = kRowHeight,
                     const std::string& extra = "", const std::string& params = "",
                     const std::string& itemLooks = "button");
// A corner and a vertical bar "vBar", 15 pixels wide, at the right edge of the list.
std::string VerticalBar();

// Keeps what the list family's parameters carry when each notification
// arrives, and runs an optional reaction.
struct ItemHeard
{
    std::string id;
    int32_t index = -2;
    int32_t look = -2;
    bool hover = false;
    double value = -1;
    bool listVisible = true;
};

class ItemListener : public qlharness::HeardListener<ItemHeard>
{
public:
    using Heard = ItemHeard;

    static RCPtr<ItemListener> Create() { return RCPtr<ItemListener>(new ItemListener()); }
    void Listen(const RCPtr<QL::LControl>& list, std::initializer_list<const char16_t*> ids);
    void Receive(const RCPtr<QL::LNotificationDistributor>& sender,
                 const RCPtr<QL::LNotification>& notification) override;

private:
    ItemListener() = default;
    ~ItemListener() override = default;
    RCPtr<QL::LControl> m_list;
};

inline constexpr char16_t kSelectionChange[] = u"NID_SELECTION_CHANGE";
inline constexpr char16_t kItemActivated[] = u"NID_ITEM_ACTIVATED";
inline constexpr char16_t kItemDoubleClicked[] = u"NID_ITEM_DOUBLE_CLICKED";
inline constexpr char16_t kItemHover[] = u"NID_ITEM_HOVER_CONDITION_CHANGE";
inline constexpr char16_t kItemLeftDrag[] = u"NID_ITEM_LEFT_DRAG_CONDITION_CHANGE";
inline constexpr char16_t kItemCheckChange[] = u"NID_ITEM_CHECK_CHANGE";
inline constexpr char16_t kItemCheckBoxClicked[] = u"NID_ITEM_CHECKBOX_CLICKED";

// Key codes (key-down).
constexpr uint32_t kUp = 0x20260000u, kDown = 0x20280000u, kPageUp = 0x20210000u, kPageDown = 0x20220000u,
                   kHome = 0x20240000u, kEnd = 0x20230000u, kReturn = 0x200D0000u, kShiftKey = 0x02000000u;
// Mouse modifiers.
constexpr uint32_t kCtrl = 0x01, kShift = 0x08;

class ListBoxTest : public controls_test::ControlsTest
{
protected:
    // Builds the skin and finds "list" as T, with `tables` for its string table.
    template <class T = QL::LListBox>
    RCPtr<T> MakeList(const std::string& skin, const qlharness::StringTables& tables = {})
    {
        Build(skin, tables);
        RCPtr<T> list(dynamic_cast<T*>(Find("list").Get()));
        EXPECT_TRUE(list);
        return list;
    }
    // Appends items with these texts.
    static void Fill(QL::LListBox& list, const std::vector<std::string>& texts);
    // "item 0", "item 1", ...
    static void FillNumbered(QL::LListBox& list, uint32_t count);
    // Every item's text, in order.
    static std::vector<std::string> Texts(const QL::LListBox& list);
    // The texts the rows show, from the top.
    static std::vector<std::string> RowTexts(const QL::LListBox& list);
    static std::vector<uint32_t> Selected(QL::LListBox& list);
    // Paints the whole window as the window paints; the texts drawn, in order.
    std::vector<std::string> PaintedTexts() const;
    // A click on row r, through the window, with mouse modifiers.
    void ClickRow(uint32_t row, uint32_t modifiers = 0);
    QL::PointL RowPoint(uint32_t row) const { return {kListX + 30, kListY + static_cast<int32_t>(row) * kRowHeight + 5}; }
};

} // namespace list_test
