#include <ql/LayoutDescriptor.h>

namespace QL {

LLayoutDescriptor::LLayoutDescriptor()
{
    XSize.SizeAbs = 16.0;
    YSize.SizeAbs = 40.0;
}

QLRESULT LLayoutDescriptor::GetAxisPlacement(int32_t axis, LPositionRules& position, LSizeRules& size) const
{
    if (axis != 0 && axis != 1)
        return E_INVALIDARG;
    position = axis == 0 ? XPosition : YPosition;
    size = axis == 0 ? XSize : YSize;
    return S_OK;
}

RCPtr<LLayoutDescriptor> LLayoutDescriptor::Clone() const
{
    return RCPtr<LLayoutDescriptor>(new LLayoutDescriptor(*this));
}

bool LLayoutDescriptor::FieldsEqual(const LLayoutDescriptor& o) const
{
    return ClipToParent == o.ClipToParent && ZOrder == o.ZOrder && TabStop == o.TabStop &&
           IsVisible == o.IsVisible && IsEnabled == o.IsEnabled && XPosition == o.XPosition &&
           YPosition == o.YPosition && XSize == o.XSize && YSize == o.YSize && XMinSize == o.XMinSize &&
           YMinSize == o.YMinSize && XMaxSize == o.XMaxSize && YMaxSize == o.YMaxSize &&
           TextDecoration == o.TextDecoration && TextOverflowXType == o.TextOverflowXType &&
           TextOverflowYType == o.TextOverflowYType && LayoutOrder == o.LayoutOrder;
}

} // namespace QL
