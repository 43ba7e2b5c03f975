// The control types every program gets, registered by the framework
// application's start-up in this order. Each control adds its row here (its
// class name, its create function and the line number its failure reports).
#include <ql/Button.h>
#include <ql/FrameworkApp.h>
#include <ql/Label.h>
#include <ql/Panel.h>
#include <ql/ProgressBar.h>
#include <ql/Scrollbar.h>
#include <ql/ToolTip.h>

namespace QL {

const std::vector<FrameworkControlType>& FrameworkControlTypes()
{
    static const std::vector<FrameworkControlType> types = {
        {93, LButton::kClassName, &CreateControlOfType<LButton>},
        {105, LScrollbar::kClassName, &CreateControlOfType<LScrollbar>},
        {106, LPanel::kScrollChannelClassName, &CreateControlOfType<LPanel>},
        {116, LLabel::kClassName, &CreateControlOfType<LLabel>},
        {119, LPanel::kClassName, &CreateControlOfType<LPanel>},
        {120, LToolTip::kClassName, &CreateControlOfType<LToolTip>},
        {130, LProgressBar::kClassName, &CreateControlOfType<LProgressBar>},
    };
    return types;
}

} // namespace QL
