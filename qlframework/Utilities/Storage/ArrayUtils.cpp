#include <ql/ArrayUtils.h>
#include <ql/Exception.h>

namespace QL {

// These texts name fixed lines so that they read the same whatever the layout
// of this file.
void ArrayUtils::ThrowSortOutOfRange()
{
    ThrowException(ExceptionKind::OutOfRange, "", "QL::ArrayUtils::Sort", __FILE__, 254);
}

void ArrayUtils::ThrowSortIndeciesOutOfRange()
{
    ThrowException(ExceptionKind::OutOfRange, "", "QL::ArrayUtils::SortIndecies", __FILE__, 266);
}

void ArrayUtils::PrepareIndexes(IArray<unsigned int>& indexes, uint32_t count)
{
    const int32_t result = indexes.SetCount(count);
    if (result < 0)
        QL_THROW_FAILED_RESULT("QL::ArrayUtils::SortIndecies", result);
    if (static_cast<uint32_t>(result) != count)
        QL_THROW_OUT_OF_RANGE("QL::ArrayUtils::SortIndecies", "The index array cannot hold the count");
}

} // namespace QL
