#pragma once
// Smart pointers to reference-counted objects. ConstRCPtr gives read access,
// RCPtr write access. Both are one raw pointer wide, convert between classes
// with a run-time check (null on mismatch) and carry out the shareable rule:
// an unshareable object is never held twice, the second holder takes a copy.
#include <ql/Exception.h>
#include <ql/RefCountedObject.h>
#include <ql/TypeName.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace QL {

template <class T>
class ConstRCPtr;
template <class T>
class RCPtr;

template <class T, class U>
ConstRCPtr<T> DynamicCast(const ConstRCPtr<U>& source);

template <class T>
class ConstRCPtr
{
public:
    using element_type = T;

    ConstRCPtr() noexcept = default;
    ConstRCPtr(std::nullptr_t) noexcept {}
    ConstRCPtr(const T* object) : m_object(const_cast<T*>(object)) { Acquire(); }
    ConstRCPtr(const ConstRCPtr& other) : m_object(other.m_object) { Acquire(); }
    // A move hands the reference over; no second holder appears.
    ConstRCPtr(ConstRCPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    ConstRCPtr(const ConstRCPtr<U>& other) : m_object(other.GetRaw())
    {
        Acquire();
    }

    ~ConstRCPtr()
    {
        if (m_object)
            Base(m_object)->Release();
    }

    ConstRCPtr& operator=(const ConstRCPtr& other)
    {
        Assign(other.m_object);
        return *this;
    }

    ConstRCPtr& operator=(ConstRCPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            if (old)
                Base(old)->Release();
        }
        return *this;
    }

    ConstRCPtr& operator=(std::nullptr_t)
    {
        Assign(nullptr);
        return *this;
    }

    // Any other class is converted as DynamicCast does: null when not a T.
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T>>>
    ConstRCPtr& operator=(const ConstRCPtr<U>& other)
    {
        return *this = DynamicCast<T>(other);
    }

    const T* operator->() const noexcept { return m_object; }
    const T& operator*() const noexcept { return *m_object; }
    const T* Get() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    bool IsNull() const noexcept { return m_object == nullptr; }

    // The held pointer without const; for the framework's own conversions.
    T* GetRaw() const noexcept { return m_object; }

    // Takes a private copy when the object is held by others as well.
    void Unshare()
    {
        if (!m_object || Base(m_object)->GetRefCount() <= 1)
            return;
        {
            ConstRCPtr<LRefCountedObject> copy = Base(m_object)->CreateCopy();
            ConstRCPtr<T> cast = DynamicCast<T>(copy);
            if (cast.m_object != m_object) {
                T* old = m_object;
                m_object = cast.m_object;
                if (m_object)
                    Base(m_object)->AddRef();  // the copy is shareable
                Base(old)->Release();
            }
        }
        if (!m_object) {
            const std::string type = TypeName<T>();
            QL_THROW_LOGIC_ERROR("QL::ConstRCPtr<" + type + ">::Unshare", type);
        }
    }

    // The step every constructor and assignment ends with.
    void Acquire()
    {
        if (!m_object)
            return;
        Base(m_object)->AddRef();
        if (Base(m_object)->IsShareable())
            return;
        try {
            Unshare();
        } catch (...) {
            // Give the reference back so that a failed acquisition leaks nothing.
            if (m_object)
                Base(std::exchange(m_object, nullptr))->Release();
            throw;
        }
    }

    // Key of the held object for the caches that need one (bitmaps).
    static uintptr_t GetHandle(const ConstRCPtr& pointer) { return pointer ? pointer->GetHandle() : 0; }

protected:
    static const LRefCountedObject* Base(const T* object) noexcept { return object; }

    void Assign(T* object)
    {
        if (object == m_object)
            return;
        T* old = m_object;
        m_object = object;
        // The new object is taken before the old one goes: the old one may be
        // all that keeps the new one alive.
        try {
            Acquire();
        } catch (...) {
            if (old)
                Base(old)->Release();
            throw;
        }
        if (old)
            Base(old)->Release();
    }

    T* m_object = nullptr;

    template <class>
    friend class ConstRCPtr;
};

template <class T>
class RCPtr : public ConstRCPtr<T>
{
public:
    using ConstRCPtr<T>::ConstRCPtr;

    RCPtr() noexcept = default;
    RCPtr(std::nullptr_t) noexcept {}
    RCPtr(T* object) : ConstRCPtr<T>(object) {}
    RCPtr(const RCPtr& other) = default;
    RCPtr(RCPtr&& other) noexcept = default;

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    RCPtr(const RCPtr<U>& other) : ConstRCPtr<T>(other)
    {
    }

    // Write access from a read-only pointer, checked at run time like DynamicCast.
    template <class U>
    explicit RCPtr(const ConstRCPtr<U>& other) : ConstRCPtr<T>(DynamicCast<T>(other))
    {
    }

    RCPtr& operator=(const RCPtr& other) = default;
    RCPtr& operator=(RCPtr&& other) noexcept = default;
    RCPtr& operator=(std::nullptr_t)
    {
        this->Assign(nullptr);
        return *this;
    }
    template <class U>
    RCPtr& operator=(const ConstRCPtr<U>& other)
    {
        ConstRCPtr<T>::operator=(DynamicCast<T>(other));
        return *this;
    }

    T* operator->() const noexcept { return this->m_object; }
    T& operator*() const noexcept { return *this->m_object; }
    T* Get() const noexcept { return this->m_object; }
};

template <class T, class U>
ConstRCPtr<T> DynamicCast(const ConstRCPtr<U>& source)
{
    return ConstRCPtr<T>(dynamic_cast<const T*>(source.Get()));
}

template <class T, class U>
bool operator==(const ConstRCPtr<T>& a, const ConstRCPtr<U>& b) noexcept
{
    // Compare whole objects: with virtual bases one object has several addresses.
    const void* left = a.Get() ? dynamic_cast<const void*>(a.Get()) : nullptr;
    const void* right = b.Get() ? dynamic_cast<const void*>(b.Get()) : nullptr;
    return left == right;
}
template <class T>
bool operator==(const ConstRCPtr<T>& a, std::nullptr_t) noexcept
{
    return a.Get() == nullptr;
}
template <class T>
bool operator==(const ConstRCPtr<T>& a, const T* b) noexcept
{
    return a.Get() == b;
}

} // namespace QL

template <class T>
struct std::hash<QL::ConstRCPtr<T>> {
    size_t operator()(const QL::ConstRCPtr<T>& p) const noexcept { return std::hash<const T*>()(p.Get()); }
};
template <class T>
struct std::hash<QL::RCPtr<T>> {
    size_t operator()(const QL::RCPtr<T>& p) const noexcept { return std::hash<const T*>()(p.Get()); }
};
