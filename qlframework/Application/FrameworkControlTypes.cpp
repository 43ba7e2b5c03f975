// The control types every program gets, registered by the framework
// application's start-up in this order. Each control adds its row here (its
// class name, its create function and the line number its failure reports).
#include <ql/FrameworkApp.h>
#include <ql/Label.h>
#include <ql/ToolTip.h>

namespace QL {

const std::vector<FrameworkControlType>& FrameworkControlTypes()
{
    static const std::vector<FrameworkControlType> types = {
        {116, LLabel::kClassName, &CreateControlOfType<LLabel>},
        {120, LToolTip::kClassName, &CreateControlOfType<LToolTip>},
    };
    return types;
}

} // namespace QL
