#pragma once
// A shared object that carries one optional tag object of its owner's
// choosing. Base of every control, the menu descriptors, the skin's look
// lists and the list items (a wrapped text stands wherever an item may).
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

namespace QL {

class LTaggableObject : public virtual LRefCountedObject
{
public:
    LTaggableObject() = default;
    LTaggableObject(const LTaggableObject&) = default;
    LTaggableObject& operator=(const LTaggableObject&) = default;
    ~LTaggableObject() override;

    const ConstRCPtr<LRefCountedObject>& GetTag() const noexcept { return m_tag; }
    void SetTag(const ConstRCPtr<LRefCountedObject>& tag) { m_tag = tag; }

private:
    ConstRCPtr<LRefCountedObject> m_tag;
};

} // namespace QL
