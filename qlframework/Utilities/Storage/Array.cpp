#include <ql/Array.h>
#include <ql/Exception.h>

namespace QL::ArrayDetail {

void ThrowIndexOutOfRange(const std::string& method, uint32_t index, uint32_t count)
{
    QL_THROW_OUT_OF_RANGE(method, "Index " + std::to_string(index) + " beyond count " + std::to_string(count));
}

} // namespace QL::ArrayDetail
