#pragma once
// A counted reference to an object for the length of a call that may drop the
// object's last other references (unregistering, delivering). None while the
// object is being built or destroyed: its count is 0 then, and a reference
// taken and let go would destroy it a second time.
#include <ql/RCPtr.h>

namespace QL::NotificationDetail {

template <class T>
RCPtr<T> KeepAlive(T* object)
{
    return object->GetRefCount() > 0 ? RCPtr<T>(object) : RCPtr<T>();
}

} // namespace QL::NotificationDetail
