#pragma once
// One registry key, opened on demand: a hive (0 classes root, 1 current
// user, 2 local machine, 3 users; any other index is no hive), a path below
// it and the view. Texts are stored as registry text values, every other
// value in the VariantEx binary form. The key's lock serialises its own
// accesses; an access that opened the key closes it again.
#include "Engine/USB_DFU/VariantEx.h"

#include <ql/Mutex.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LRegistryKey : public virtual LRefCountedObject
{
public:
    static RCPtr<LRegistryKey> Create(int32_t hive, const WString& path, bool view64);
    // The hive's handle (its index here), or -1 for no hive.
    static intptr_t GetRootKey(int32_t hive);

    // 1 when already open, 0 when opened for reading, E_FAIL when the key
    // does not exist or cannot be opened.
    QLRESULT Open();
    void Close();
    bool IsOpen() const;

    // 0 when the value exists (a stored form that is not valid leaves
    // `value` as it was), else E_FAIL.
    QLRESULT GetValue(const WString& name, VariantEx& value);
    // Creates the key when missing. 0, or E_FAIL when the key cannot be
    // opened for writing or the write fails (what was stored stays).
    QLRESULT SetValue(const WString& name, const VariantEx& value);

    int32_t GetHive() const { return m_hive; }
    const WString& GetPath() const { return m_path; }
    bool IsView64() const { return m_view64; }

protected:
    LRegistryKey(int32_t hive, const WString& path, bool view64);
    ~LRegistryKey() override;

private:
    bool OpenForReading();
    bool OpenForWriting();

    intptr_t m_key = -1;
    int32_t m_hive;
    WString m_path;
    bool m_view64;
    bool m_writable = false;
    mutable Mutex m_lock;
};

} // namespace QL
