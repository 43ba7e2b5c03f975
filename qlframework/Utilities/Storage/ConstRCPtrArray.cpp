#include <ql/ConstRCPtrArray.h>

namespace QL::RCPtrArrayDetail {

std::string ArgumentsText(const std::string& elementType, unsigned int g, unsigned int k)
{
    return "<" + elementType + "," + std::to_string(g) + "," + std::to_string(k) + ">";
}

void ThrowConstRemoveItemOutOfRange(const std::string& arguments)
{
    // The text names the place the array's diagnostics have always named.
    throw Exception<std::out_of_range>(ComposeExceptionText(ExceptionKind::OutOfRange, "",
                                                            "QL::ConstRCPtrArray" + arguments + "::RemoveItem",
                                                            "qlframework\\utilities\\Storage/ConstRCPtrArray", 216));
}

} // namespace QL::RCPtrArrayDetail
