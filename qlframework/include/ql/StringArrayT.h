#pragma once
// A growable array of strings with lookup by value.
#include <ql/Array.h>
#include <ql/StringT.h>
#include <ql/WideCRT.h>

namespace QL {

template <class C, class O>
class StringArrayT : public Array<StringT<C, O>>
{
public:
    using String = StringT<C, O>;

    // Index of the first item equal to text, -1 when none. Case-insensitive
    // lookup folds ASCII letters only.
    int32_t Find(const String& text, bool caseSensitive) const
    {
        const uint32_t count = this->GetCount();
        for (uint32_t i = 0; i < count; ++i) {
            const String& item = this->GetAt(i);
            if (caseSensitive ? item == text
                              : (item.c_str() == text.c_str() || StrICmp(item.c_str(), text.c_str()) == 0))
                return static_cast<int32_t>(i);
        }
        return -1;
    }

    // Index of the item whose characters lie at exactly this address,
    // searched from the last item; -1 when none.
    int32_t FindByPointer(const C* characters) const
    {
        for (uint32_t i = this->GetCount(); i-- > 0;)
            if (this->GetAt(i).c_str() == characters)
                return static_cast<int32_t>(i);
        return -1;
    }
};

using WStringArray = StringArrayT<char16_t, char>;
using NStringArray = StringArrayT<char, char16_t>;

} // namespace QL
