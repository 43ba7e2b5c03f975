#include <ql/RenderState.h>

namespace QL {

LStencil::LStencil(const SizeL& size) noexcept
    : m_values{size.first, size.second, 0, 0, size.first, size.second}
{
}

RCPtr<LStencil> LStencil::Create(const SizeL& size)
{
    return RCPtr<LStencil>(new LStencil(size));
}

} // namespace QL
