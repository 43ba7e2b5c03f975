#include <ql/IniFileManager.h>

#include "IniFileManagerProxy.h"

namespace QL {

LIniFileManager::LIniFileManager() : m_proxy(std::make_unique<CIniFileManagerProxy>()) {}

LIniFileManager::~LIniFileManager() = default;

QLRESULT LIniFileManager::Initialize(const WString& folder)
{
    return m_proxy->Initialize(folder);
}

QLRESULT LIniFileManager::Shutdown()
{
    return m_proxy->Shutdown();
}

QLRESULT LIniFileManager::OpenIniFile(const WString& path, const WString& version, const WString& productName,
                                      uint32_t& handle)
{
    return m_proxy->OpenIniFile(path, version, productName, handle);
}

QLRESULT LIniFileManager::WriteIniFile(uint32_t handle)
{
    return m_proxy->WriteIniFile(handle);
}

bool LIniFileManager::DoesNodeExist(uint32_t handle, const WString& key)
{
    return m_proxy->DoesNodeExist(handle, key);
}

QLRESULT LIniFileManager::CloseIniFile(uint32_t handle, int32_t writeFlag)
{
    return m_proxy->CloseIniFile(handle, writeFlag);
}

QLRESULT LIniFileManager::GetIniValueInt(uint32_t handle, const WString& key, int32_t defaultValue, int32_t& value)
{
    return m_proxy->GetIniValueInt(handle, key, defaultValue, value);
}

QLRESULT LIniFileManager::SetIniValueInt(uint32_t handle, const WString& key, int32_t value)
{
    return m_proxy->SetIniValueInt(handle, key, value);
}

QLRESULT LIniFileManager::GetIniValueStr(uint32_t handle, const WString& key, const WString& defaultValue,
                                         WString& text)
{
    return m_proxy->GetIniValueStr(handle, key, defaultValue, text);
}

QLRESULT LIniFileManager::SetIniValueStr(uint32_t handle, const WString& key, const WString& value)
{
    return m_proxy->SetIniValueStr(handle, key, value);
}

QLRESULT LIniFileManager::GetKeyCount(uint32_t handle, const WString& section, int32_t& count)
{
    return m_proxy->GetKeyCount(handle, section, count);
}

QLRESULT LIniFileManager::GetKeyNameAt(uint32_t handle, const WString& section, int32_t index, WString& name)
{
    return m_proxy->GetKeyNameAt(handle, section, index, name);
}

QLRESULT LIniFileManager::GetArrayCount(uint32_t handle, const WString& key, int32_t& count)
{
    return m_proxy->GetArrayCount(handle, key, count);
}

QLRESULT LIniFileManager::SetArrayCount(uint32_t handle, const WString& key, int32_t count)
{
    return m_proxy->SetArrayCount(handle, key, count);
}

QLRESULT LIniFileManager::GetArrayItemAt(uint32_t handle, const WString& key, int32_t index, WString& text)
{
    return m_proxy->GetArrayItemAt(handle, key, index, text);
}

QLRESULT LIniFileManager::SetArrayItemAt(uint32_t handle, const WString& key, int32_t index, const WString& value)
{
    return m_proxy->SetArrayItemAt(handle, key, index, value);
}

QLRESULT LIniFileManager::RemoveArrayItemAt(uint32_t handle, const WString& key, int32_t index)
{
    return m_proxy->RemoveArrayItemAt(handle, key, index);
}

} // namespace QL
