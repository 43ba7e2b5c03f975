#pragma once
// A value that is at the same time a shared object of class Base whose text
// is a function of the value. The text wrapper (a wide string that is also a
// taggable object) is how a text becomes a list item, a clipboard entry or a
// notification's parameter.
#include <ql/RCPtr.h>
#include <ql/StringT.h>
#include <ql/TaggableObject.h>

#include <type_traits>

namespace QL {

// T: the value; ToText: a function from const T& to a wide string; Base: a
// class derived virtually from LRefCountedObject. The value part comes first,
// so the wrapper is a T as well.
template <class T, auto ToText, class Base>
class LWrapperStringable : public T, public virtual Base
{
    static_assert(std::is_base_of_v<LRefCountedObject, Base>, "Base must be a counted object");

public:
    // The value part is a copy (a string shares its characters); the Base
    // part starts empty.
    explicit LWrapperStringable(const T& value) : T(value) {}

    // One shared object per wrapper: copies would duplicate the Base part.
    LWrapperStringable(const LWrapperStringable&) = delete;
    LWrapperStringable& operator=(const LWrapperStringable&) = delete;

    ~LWrapperStringable() override = default;

    WString ToString() const override { return ToText(static_cast<const T&>(*this)); }

    // The value part.
    const T& GetValue() const noexcept { return *this; }

    // A wrapper of a copy of value, held only by the returned pointer.
    static ConstRCPtr<LWrapperStringable> Create(const T& value)
    {
        return ConstRCPtr<LWrapperStringable>(new LWrapperStringable(value));
    }
};

// The text wrapper: a wide string that is a taggable, stringable object.
using LStringWrapper = LWrapperStringable<WString, &StringToString, LTaggableObject>;

} // namespace QL
