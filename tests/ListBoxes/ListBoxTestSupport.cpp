/*
 * Builds the list skins as XML text and gives the list tests their listener and their ways of
 * filling, reading, painting and clicking a list. A test passes ListSkin's text to MakeList, fills
 * the list it gets and then compares plain vectors of strings or indexes. ItemListener must be
 * given its list through Listen, since Receive also records whether that list is visible at that
 * moment. Texts reads the items and RowTexts the row controls, so the two can differ once a list
 * scrolls.
 */
#include "ListBoxTestSupport.h"
#include "SkinPieces.h"

#include <ql/Notification.h>

namespace list_test {

std::string ListSkin(const std::string& listClass, const std::string& itemClass, int32_t rowHeight,
                     const std::string& extra, const std::string& params, const std::string& itemLooks)
{
    const std::string height = std::to_string(rowHeight);
    // The checked and tree item classes get a 12 x 12 box that sets its own value when clicked;
    // other item classes get an empty string, which leaves the template as it is.
    const std::string checkBox =
        itemClass == "Framework.CheckedListBoxItem" || itemClass == "Framework.TreeViewItem"
            ? R"(<SubControl Class="Framework.Button" Name="checkBox" XSizeToControl="Self" XSizeAbs="12"
                 YSizeToControl="Self" YSizeAbs="12" XPositionAbs="2" YPositionAbs="4"><Skin Name="button" LookList="button"/>
                 <CreateParamList><CreateParam ID="AUTO_VALUE_SET">true</CreateParam></CreateParamList></SubControl>)"
            : "";
    // The parameters go inside the list's CreateParamList and the extra children after the row
    // template, still inside the list, so a bar passed as extra becomes the list's child.
    return R"(<SubControl Class="Test.Probe" Name="top"><Skin Name="grey" LookList="grey"/>
  <SubControl Class=")" + listClass + R"(" Name="list" XPositionAbs="10" YPositionAbs="10" XSizeToControl="Self" XSizeAbs="120"
      YSizeToControl="Self" YSizeAbs="70"><Skin Name="white" LookList="white"/>
    <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam>)" + params + R"(</CreateParamList>
    <SubControl Class=")" + itemClass + R"(" Name="templateItem" XSizeToControl="Client" XSizeRel="1"
        YSizeToControl="Self" YSizeAbs=")" + height + R"("><Skin Name="label" LookList=")" + itemLooks + R"("/>)" + checkBox + R"(</SubControl>
    )" + extra + R"(
  </SubControl>
</SubControl>)";
}

std::string VerticalBar()
{
    return CORNER VBAR;
}

void ItemListener::Listen(const RCPtr<QL::LControl>& list, std::initializer_list<const char16_t*> ids)
{
    // Set before the registration, so that a notification arriving at once already finds the list.
    m_list = list;
    HeardListener::Listen(RCPtr<QL::LNotificationDistributor>(list), ids);
}

void ItemListener::Receive(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>& notification)
{
    Heard h;
    h.id = U8(QL::LNotification::GetIdText(notification->GetId()));
    // A dynamic_cast of a null pointer gives null, so a notification without data, or with another
    // type, keeps the defaults of -2 and -1 and can be told from a real index.
    const QL::LRefCountedObject* data = notification->GetData().Get();
    if (const auto* item = dynamic_cast<const QL::LItemConditionsParam*>(data)) {
        h.index = item->mItemIndex;
        h.look = item->mLookIndex;
        h.hover = item->mHover;
    }
    if (const auto* indexed = dynamic_cast<const QL::LIndexedDataWithValueParam*>(data)) {
        h.index = indexed->mIndex;
        h.value = indexed->mValue;
    }
    h.listVisible = m_list && m_list->IsVisible(false);
    Record(h);
}

void ListBoxTest::Fill(QL::LListBox& list, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        list.InsertItem(list.GetItemCount(), QL::LListBox::CreateTextData(W(text)));
}

void ListBoxTest::FillNumbered(QL::LListBox& list, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        list.InsertItem(list.GetItemCount(), QL::LListBox::CreateTextData(W("item " + std::to_string(i))));
}

std::vector<std::string> ListBoxTest::Texts(const QL::LListBox& list)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < list.GetItemCount(); ++i)
        texts.push_back(U8(list.GetItemText(i)));
    return texts;
}

std::vector<std::string> ListBoxTest::RowTexts(const QL::LListBox& list)
{
    std::vector<std::string> texts;
    // Goes by the row controls, so it gives what the rows hold now, while Texts covers items that
    // have no row on screen.
    for (uint32_t row = 0; row < list.GetItemControlCount(); ++row)
        texts.push_back(U8(list.GetItemControl(row)->GetText()));
    return texts;
}

std::vector<uint32_t> ListBoxTest::Selected(QL::LListBox& list)
{
    const auto& indexes = list.GetSelectedIndexes();
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < indexes.GetCount(); ++i)
        out.push_back(indexes.GetAt(i));
    return out;
}

std::vector<std::string> ListBoxTest::PaintedTexts() const
{
    const RCPtr<qlharness::RecordingRenderer> renderer = qlharness::RecordingRenderer::Create();
    // The frame and the region have the same 400 x 300 size, so nothing within it is left out as
    // unchanged.
    renderer->BeginFrame(400, 300);
    QL::RectRegion region;
    region.AddRect(0, 0, 400, 300);
    std::vector<RCPtr<QL::LControl>> unclipped;
    top->Draw(renderer, region, unclipped, 0);
    renderer->EndFrame();
    std::vector<std::string> texts;
    for (const auto& op : renderer->GetOps())
        if (op.kind == qlharness::DrawOp::DrawText)
            texts.push_back(op.text);
    return texts;
}

void ListBoxTest::ClickRow(uint32_t row, uint32_t modifiers)
{
    // The row is counted from the top of the view and taken as kRowHeight high: row 1 gives the
    // point (40, 35).
    const QL::PointL at = RowPoint(row);
    input.Press(1, at.x, at.y, modifiers);
    input.Release(1, at.x, at.y, modifiers);
}

} // namespace list_test
