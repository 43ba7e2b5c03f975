#include "IniFileManagerProxy.h"

#include <ql/DebugOutput.h>
#include <ql/QLFile.h>

#include "platform/endsignal/EndSignal.h"
#include "platform/library/Library.h"

#include <string>
#include <vector>

using QL::WString;

namespace {

std::string Narrow(const WString& text)
{
    return QL::ToUTF8String(text);
}

// Wide text from at most `size` bytes of the library's buffer, never past it
// and never past its first zero.
QLRESULT Widen(const char* buffer, int32_t size, WString& text)
{
    WString converted;
    if (QL::Failed(converted.AssignUTF8(buffer, size)))
        return E_FAIL;
    text = converted;
    return S_OK;
}

int32_t EndRequested()
{
    return platform::endsignal::Requested() ? 1 : 0;
}

// Says so when a change was dropped because another process kept the file
// locked: the program goes on with the settings it had.
QLRESULT Logged(QLRESULT result, const WString& key)
{
    if (result == INIFILE_E_BUSY || result == INIFILE_E_ABORT)
        QL::LDebugOutput::Get().Narrow()
            << "Settings: " << (key.IsEmpty() ? "the file" : "\"" + Narrow(key) + "\"") << " not saved: "
            << (result == INIFILE_E_BUSY ? "another process keeps the settings file locked"
                                         : "the program ends while another process keeps the settings file locked")
            << std::endl;
    return result;
}

} // namespace

CIniFileManagerProxy::~CIniFileManagerProxy()
{
    if (m_module)
        Shutdown();
}

WString CIniFileManagerProxy::LibraryPathFor(const WString& folder)
{
    // The program's own folder, never the loader's search order.
    WString path = folder.IsEmpty() ? QL::File::GetProgramFolder() : folder;
    path.ReplaceCharacters(u"\\", u'/');
    if (!path.IsEmpty() && path.GetAt(path.GetLength() - 1) != u'/')
        path += u'/';
    return path + WString(QL::kIniFileLibraryName);
}

QLRESULT CIniFileManagerProxy::Initialize(const WString& folder)
{
    if (m_module)
        return S_FALSE;
    const std::string path = Narrow(LibraryPathFor(folder));
    // Load refuses anything but an absolute path (a folder that could not be
    // found gives a bare name).
    m_module = platform::library::Load(path);
    if (!m_module)
        return E_FAIL;

    bool all = true;
    const auto resolve = [&](auto& address, const char* name) {
        address = reinterpret_cast<std::remove_reference_t<decltype(address)>>(
            platform::library::FindSymbol(m_module, name));
        all = all && address != nullptr;
    };
    resolve(m_openIniFile, "OpenIniFile");
    resolve(m_writeIniFile, "WriteIniFile");
    resolve(m_closeIniFile, "CloseIniFile");
    resolve(m_doesNodeExist, "DoesNodeExist");
    resolve(m_getIniValueInt, "GetIniValueInt");
    resolve(m_setIniValueInt, "SetIniValueInt");
    resolve(m_getIniValueStr, "GetIniValueStr");
    resolve(m_setIniValueStr, "SetIniValueStr");
    resolve(m_getKeyCount, "GetKeyCount");
    resolve(m_getKeyNameAt, "GetKeyNameAt");
    resolve(m_getArrayCount, "GetArrayCount");
    resolve(m_setArrayCount, "SetArrayCount");
    resolve(m_getArrayItemAt, "GetArrayItemAt");
    resolve(m_setArrayItemAt, "SetArrayItemAt");
    resolve(m_removeArrayItemAt, "RemoveArrayItemAt");
    // Optional: without it a change waits for a held lock as the library
    // does by default, and an end request waits with it.
    if (const auto setLockWait =
            reinterpret_cast<IniSetLockWaitFn>(platform::library::FindSymbol(m_module, "SetLockWait")))
        setLockWait(kLockWaitMs, &EndRequested);
    return all ? S_OK : E_FAIL;
}

QLRESULT CIniFileManagerProxy::Shutdown()
{
    if (!m_module)
        return S_FALSE;
    const bool freed = platform::library::Free(m_module);
    m_module = nullptr;
    m_openIniFile = nullptr;
    m_writeIniFile = nullptr;
    m_closeIniFile = nullptr;
    m_doesNodeExist = nullptr;
    m_getIniValueInt = nullptr;
    m_setIniValueInt = nullptr;
    m_getIniValueStr = nullptr;
    m_setIniValueStr = nullptr;
    m_getKeyCount = nullptr;
    m_getKeyNameAt = nullptr;
    m_getArrayCount = nullptr;
    m_setArrayCount = nullptr;
    m_getArrayItemAt = nullptr;
    m_setArrayItemAt = nullptr;
    m_removeArrayItemAt = nullptr;
    return freed ? S_OK : E_FAIL;
}

template <class Call>
QLRESULT CIniFileManagerProxy::FetchText(Call call, WString& text)
{
    char first[kFirstBufferBytes] = {};
    int32_t needed = 0;
    const int32_t result = call(first, kFirstBufferBytes, &needed);
    if (result == 0)
        return Widen(first, kFirstBufferBytes, text);
    if (result != INIFILE_BUFFER_TOO_SMALL)
        return result;

    // The size the library asks for is believed only within bounds: it must
    // be more than the first buffer had, and not absurd.
    if (needed <= kFirstBufferBytes || needed > kMaxTextBytes)
        return E_FAIL;
    std::vector<char> second(static_cast<size_t>(needed), '\0');
    int32_t neededAgain = 0;
    const int32_t again = call(second.data(), needed, &neededAgain);
    // Text only from a call that says it wrote one.
    if (again == 0)
        return Widen(second.data(), needed, text);
    return again;
}

QLRESULT CIniFileManagerProxy::OpenIniFile(const WString& path, const WString& version, const WString& productName,
                                           uint32_t& handle)
{
    handle = 0;
    if (!m_openIniFile)
        return E_FAIL;
    return m_openIniFile(Narrow(path).c_str(), Narrow(version).c_str(), Narrow(productName).c_str(), &handle);
}

QLRESULT CIniFileManagerProxy::WriteIniFile(uint32_t handle)
{
    return Logged(m_writeIniFile ? m_writeIniFile(handle) : E_FAIL, WString());
}

bool CIniFileManagerProxy::DoesNodeExist(uint32_t handle, const WString& key)
{
    return m_doesNodeExist && m_doesNodeExist(handle, Narrow(key).c_str()) != 0;
}

QLRESULT CIniFileManagerProxy::CloseIniFile(uint32_t handle, int32_t writeFlag)
{
    return Logged(m_closeIniFile ? m_closeIniFile(handle, writeFlag) : E_FAIL, WString());
}

QLRESULT CIniFileManagerProxy::GetIniValueInt(uint32_t handle, const WString& key, int32_t defaultValue,
                                              int32_t& value)
{
    value = defaultValue;
    if (!m_getIniValueInt)
        return E_FAIL;
    // Like texts, a number is taken only from a call that succeeded.
    int32_t read = defaultValue;
    const QLRESULT result = m_getIniValueInt(handle, Narrow(key).c_str(), defaultValue, &read);
    if (QL::Succeeded(result))
        value = read;
    return result;
}

QLRESULT CIniFileManagerProxy::SetIniValueInt(uint32_t handle, const WString& key, int32_t value)
{
    return Logged(m_setIniValueInt ? m_setIniValueInt(handle, Narrow(key).c_str(), value) : E_FAIL, key);
}

QLRESULT CIniFileManagerProxy::GetIniValueStr(uint32_t handle, const WString& key, const WString& defaultValue,
                                              WString& text)
{
    text = defaultValue;
    if (!m_getIniValueStr)
        return E_FAIL;
    const std::string narrowKey = Narrow(key), narrowDefault = Narrow(defaultValue);
    return FetchText(
        [&](char* buffer, int32_t size, int32_t* needed) {
            return m_getIniValueStr(handle, narrowKey.c_str(), narrowDefault.c_str(), buffer, size, needed);
        },
        text);
}

QLRESULT CIniFileManagerProxy::SetIniValueStr(uint32_t handle, const WString& key, const WString& value)
{
    return Logged(m_setIniValueStr ? m_setIniValueStr(handle, Narrow(key).c_str(), Narrow(value).c_str()) : E_FAIL, key);
}

QLRESULT CIniFileManagerProxy::GetKeyCount(uint32_t handle, const WString& section, int32_t& count)
{
    count = 0;
    if (!m_getKeyCount)
        return E_FAIL;
    int32_t read = 0;
    const QLRESULT result = m_getKeyCount(handle, Narrow(section).c_str(), &read);
    if (QL::Succeeded(result))
        count = read;
    return result;
}

QLRESULT CIniFileManagerProxy::GetKeyNameAt(uint32_t handle, const WString& section, int32_t index, WString& name)
{
    name.Clear();
    if (!m_getKeyNameAt)
        return E_FAIL;
    const std::string narrowSection = Narrow(section);
    return FetchText(
        [&](char* buffer, int32_t size, int32_t* needed) {
            return m_getKeyNameAt(handle, narrowSection.c_str(), index, buffer, size, needed);
        },
        name);
}

QLRESULT CIniFileManagerProxy::GetArrayCount(uint32_t handle, const WString& key, int32_t& count)
{
    count = 0;
    if (!m_getArrayCount)
        return E_FAIL;
    int32_t read = 0;
    const QLRESULT result = m_getArrayCount(handle, Narrow(key).c_str(), &read);
    if (QL::Succeeded(result))
        count = read;
    return result;
}

QLRESULT CIniFileManagerProxy::SetArrayCount(uint32_t handle, const WString& key, int32_t count)
{
    return Logged(m_setArrayCount ? m_setArrayCount(handle, Narrow(key).c_str(), count) : E_FAIL, key);
}

QLRESULT CIniFileManagerProxy::GetArrayItemAt(uint32_t handle, const WString& key, int32_t index, WString& text)
{
    text.Clear();
    if (!m_getArrayItemAt)
        return E_FAIL;
    const std::string narrowKey = Narrow(key);
    return FetchText(
        [&](char* buffer, int32_t size, int32_t* needed) {
            return m_getArrayItemAt(handle, narrowKey.c_str(), index, buffer, size, needed);
        },
        text);
}

QLRESULT CIniFileManagerProxy::SetArrayItemAt(uint32_t handle, const WString& key, int32_t index,
                                              const WString& value)
{
    return Logged(m_setArrayItemAt ? m_setArrayItemAt(handle, Narrow(key).c_str(), index, Narrow(value).c_str()) : E_FAIL, key);
}

QLRESULT CIniFileManagerProxy::RemoveArrayItemAt(uint32_t handle, const WString& key, int32_t index)
{
    return Logged(m_removeArrayItemAt ? m_removeArrayItemAt(handle, Narrow(key).c_str(), index) : E_FAIL, key);
}
