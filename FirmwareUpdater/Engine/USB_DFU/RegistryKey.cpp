#include "Engine/USB_DFU/RegistryKey.h"

#include <platform/registry/RegistryApi.h>

#include <cstring>
#include <vector>

namespace QL {

namespace reg = platform::registry;

namespace {

reg::KeyName KeyNameOf(int32_t hive, const WString& path, bool view64)
{
    return reg::KeyName{static_cast<reg::Hive>(hive), path.ToUTF8().c_str(), view64};
}

} // namespace

RCPtr<LRegistryKey> LRegistryKey::Create(int32_t hive, const WString& path, bool view64)
{
    return RCPtr<LRegistryKey>(new LRegistryKey(hive, path, view64));
}

LRegistryKey::LRegistryKey(int32_t hive, const WString& path, bool view64)
    : m_hive(hive), m_path(path), m_view64(view64)
{
}

LRegistryKey::~LRegistryKey() = default;

intptr_t LRegistryKey::GetRootKey(int32_t hive)
{
    return hive >= 0 && hive <= 3 ? hive : -1;
}

bool LRegistryKey::OpenForReading()
{
    if (GetRootKey(m_hive) < 0)
        return false;
    if (reg::CurrentRegistry()->OpenKey(KeyNameOf(m_hive, m_path, m_view64)) != reg::Status::Ok)
        return false;
    m_key = GetRootKey(m_hive);
    m_writable = false;
    return true;
}

bool LRegistryKey::OpenForWriting()
{
    if (GetRootKey(m_hive) < 0)
        return false;
    if (reg::CurrentRegistry()->CreateKey(KeyNameOf(m_hive, m_path, m_view64)) != reg::Status::Ok)
        return false;
    m_key = GetRootKey(m_hive);
    m_writable = true;
    return true;
}

QLRESULT LRegistryKey::Open()
{
    MutexLock lock(m_lock);
    if (m_key != -1)
        return S_FALSE;
    return OpenForReading() ? S_OK : E_FAIL;
}

void LRegistryKey::Close()
{
    MutexLock lock(m_lock);
    m_key = -1;
    m_writable = false;
}

bool LRegistryKey::IsOpen() const
{
    MutexLock lock(m_lock);
    return m_key != -1;
}

QLRESULT LRegistryKey::GetValue(const WString& name, VariantEx& value)
{
    MutexLock lock(m_lock);
    const bool wasOpen = m_key != -1;
    if (!wasOpen && !OpenForReading())
        return E_FAIL;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    const reg::Status status =
        reg::CurrentRegistry()->QueryValue(KeyNameOf(m_hive, m_path, m_view64), name.ToUTF8().c_str(), type, data);
    if (!wasOpen)
        m_key = -1;
    if (status != reg::Status::Ok)
        return E_FAIL;
    if (type == reg::kTypeString) {
        // Up to the first NUL, but never past the bytes stored (an odd last
        // byte is no character).
        std::vector<char16_t> units(data.size() / 2);
        if (!units.empty())
            std::memcpy(units.data(), data.data(), units.size() * 2);
        size_t length = 0;
        while (length < units.size() && units[length] != 0)
            ++length;
        value.SetString(WString(units.data(), static_cast<int32_t>(length)));
    } else {
        value.FromBinary(data.data(), static_cast<uint32_t>(data.size()));
    }
    return S_OK;
}

QLRESULT LRegistryKey::SetValue(const WString& name, const VariantEx& value)
{
    MutexLock lock(m_lock);
    const bool wasOpen = m_key != -1;
    const bool wasWritable = m_writable;
    if (!(wasOpen && wasWritable) && !OpenForWriting())
        return E_FAIL;
    std::vector<uint8_t> data;
    uint32_t type = reg::kTypeBinary;
    if (value.GetType() == Variant::TypeText) {
        const WString wide(value.GetCString());
        const auto length = static_cast<size_t>(wide.GetLength());
        data.resize(2 * length + 2);
        std::memcpy(data.data(), wide.c_str(), 2 * length + 2);
        type = reg::kTypeString;
    } else {
        ConstRCPtr<LIBuffer> buffer;
        const QLRESULT written = value.ToBinary(buffer, 0);
        if (written < 0 || !buffer) {
            if (!wasOpen)
                m_key = -1;
            return E_FAIL;
        }
        data.assign(buffer->GetBytes(), buffer->GetBytes() + written);
    }
    const reg::Status status =
        reg::CurrentRegistry()->SetValue(KeyNameOf(m_hive, m_path, m_view64), name.ToUTF8().c_str(), type, data);
    if (!wasOpen) {
        m_key = -1;
        m_writable = false;
    } else {
        m_writable = wasWritable || m_writable;
    }
    return status == reg::Status::Ok ? S_OK : E_FAIL;
}

} // namespace QL
