#include <ql/GLDisplayList.h>

#include <ql/GLTexture.h>

#include <new>

namespace QL {

RCPtr<LGLDisplayList> LGLDisplayList::Create(int32_t count)
{
    if (count <= 0)
        return nullptr;
    auto* list = new (std::nothrow) LGLDisplayList(count);
    if (!list)
        ThrowBadAlloc();
    return RCPtr<LGLDisplayList>(list);
}

LGLDisplayList::~LGLDisplayList()
{
    if (m_base != NoBase && glIsList(m_base))
        glDeleteLists(m_base, m_count);
    DiscardGLErrors();
    m_base = NoBase;
}

QLRESULT LGLDisplayList::Begin(int32_t index)
{
    if (m_base == NoBase) {
        const GLuint base = glGenLists(m_count);
        if (base != 0)
            m_base = base;
    }
    if (m_base == NoBase || !glIsList(m_base))
        return E_FAIL;
    // A list outside the block could belong to another block.
    if (index < 0 || index >= m_count)
        return E_INVALIDARG;
    glNewList(m_base + static_cast<GLuint>(index), GL_COMPILE);
    DiscardGLErrors();
    return S_OK;
}

QLRESULT LGLDisplayList::End()
{
    if (m_base == NoBase || !glIsList(m_base))
        return E_FAIL;
    glEndList();
    DiscardGLErrors();
    return S_OK;
}

QLRESULT LGLDisplayList::Call(uint32_t start, uint32_t n) const
{
    if (m_base == NoBase)
        return E_FAIL;
    if (uint64_t{start} + n > static_cast<uint64_t>(m_count))
        return E_INVALIDARG;
    for (uint32_t i = start; i < start + n; ++i) {
        if (!glIsList(m_base + i))
            return E_FAIL;
        glCallList(m_base + i);
        DiscardGLErrors();
    }
    return S_OK;
}

} // namespace QL
