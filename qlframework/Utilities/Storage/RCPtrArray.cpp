#include <ql/RCPtrArray.h>

namespace QL::RCPtrArrayDetail {

void ThrowRemoveItemOutOfRange(const std::string& arguments)
{
    // The text names the place the array's diagnostics have always named.
    throw Exception<std::out_of_range>(ComposeExceptionText(ExceptionKind::OutOfRange, "",
                                                            "QL::RCPtrArray" + arguments + "::RemoveItem",
                                                            "qlframework\\utilities\\Storage/RCPtrArray", 175));
}

} // namespace QL::RCPtrArrayDetail
