// The control types every program gets, registered by the framework
// application's start-up in this order. Each control adds its row here (its
// class name, its create function and the line number its failure reports).
#include <ql/Button.h>
#include <ql/CheckedComboBox.h>
#include <ql/CheckedListBox.h>
#include <ql/ComboBox.h>
#include <ql/ComboMenu.h>
#include <ql/ComboSlider.h>
#include <ql/FileDropper.h>
#include <ql/FrameworkApp.h>
#include <ql/Knob.h>
#include <ql/Label.h>
#include <ql/LevelMeter.h>
#include <ql/ListBox.h>
#include <ql/MainMenu.h>
#include <ql/MultiColumnListBox.h>
#include <ql/NumericUpDown.h>
#include <ql/Panel.h>
#include <ql/PopupMenu.h>
#include <ql/ProgressBar.h>
#include <ql/Scrollbar.h>
#include <ql/Slider.h>
#include <ql/Splitter.h>
#include <ql/StatusBar.h>
#include <ql/TabControl.h>
#include <ql/TextBox.h>
#include <ql/ToolTip.h>
#include <ql/TreeView.h>

namespace QL {

namespace {

// A plain panel under the name a combo slider's skin gives its drop-down.
constexpr char16_t kComboSliderDropDownPanelClassName[] = u"Framework.ComboSlider.DropDownPanel";

} // namespace

const std::vector<FrameworkControlType>& FrameworkControlTypes()
{
    static const std::vector<FrameworkControlType> types = {
        {93, LButton::kClassName, &CreateControlOfType<LButton>},
        {96, LListBoxItem::kOverlayClassName, &CreateControlOfType<LListBoxItem>},
        {98, LListBox::kClassName, &CreateControlOfType<LListBox>},
        {99, LListBox::kNoScrollClassName, &CreateControlOfType<LListBox>},
        {100, LListBoxItem::kClassName, &CreateControlOfType<LListBoxItem>},
        {101, LCheckedListBox::kClassName, &CreateControlOfType<LCheckedListBox>},
        {102, LCheckedListBoxItem::kClassName, &CreateControlOfType<LCheckedListBoxItem>},
        {103, LCheckedListBox::kIconsClassName, &CreateControlOfType<LCheckedListBox>},
        {104, LMultiColumnListBox::kClassName, &CreateControlOfType<LMultiColumnListBox>},
        {105, LScrollbar::kClassName, &CreateControlOfType<LScrollbar>},
        {106, LPanel::kScrollChannelClassName, &CreateControlOfType<LPanel>},
        {107, LComboBox::kClassName, &CreateControlOfType<LComboBox>},
        {108, LComboBox::kTextBoxClassName, &CreateControlOfType<LComboBox>},
        {109, LCheckedComboBox::kClassName, &CreateControlOfType<LCheckedComboBox>},
        {110, LCheckedComboBox::kIconsClassName, &CreateControlOfType<LCheckedComboBox>},
        {111, LComboSlider::kClassName, &CreateControlOfType<LComboSlider>},
        {112, kComboSliderDropDownPanelClassName, &CreateControlOfType<LPanel>},
        {113, LSlider::kClassName, &CreateControlOfType<LSlider>},
        {114, LKnob::kClassName, &CreateControlOfType<LKnob>},
        {115, LTabControl::kClassName, &CreateControlOfType<LTabControl>},
        {116, LLabel::kClassName, &CreateControlOfType<LLabel>},
        {117, LTextBox::kClassName, &CreateControlOfType<LTextBox>},
        {118, LNumericUpDown::kClassName, &CreateControlOfType<LNumericUpDown>},
        {119, LPanel::kClassName, &CreateControlOfType<LPanel>},
        {120, LToolTip::kClassName, &CreateControlOfType<LToolTip>},
        {121, LPopupMenu::kClassName, &CreateControlOfType<LPopupMenu>},
        {122, LMenuListBoxItem::kClassName, &CreateControlOfType<LMenuListBoxItem>},
        {123, LComboMenu::kClassName, &CreateControlOfType<LComboMenu>},
        {124, LMainMenu::kClassName, &CreateControlOfType<LMainMenu>},
        {125, LFileDropper::kClassName, &CreateControlOfType<LFileDropper>},
        {126, LStatusBar::kClassName, &CreateControlOfType<LStatusBar>},
        {127, LSplitterH::kClassName, &CreateControlOfType<LSplitterH>},
        {128, LSplitterV::kClassName, &CreateControlOfType<LSplitterV>},
        {129, LLevelMeter::kClassName, &CreateControlOfType<LLevelMeter>},
        {130, LProgressBar::kClassName, &CreateControlOfType<LProgressBar>},
        {131, LTreeView::kClassName, &CreateControlOfType<LTreeView>},
        {132, LTreeViewItem::kClassName, &CreateControlOfType<LTreeViewItem>},
    };
    return types;
}

} // namespace QL
