#pragma once
// The settings interface over the ini-file library's exports, loaded at run
// time. Each operation whose export is missing (or with no library at all)
// calls nothing and answers with the defaults.
#include <ql/IniFileManager.h>

#include "IniFileManager/IniFileManagerApi.h"

#include <cstddef>

class CIniFileManagerProxy final : public QL::IIniFileManager
{
public:
    // Text answers larger than this are refused, whatever size the library
    // claims to need: no stored text is larger than the library's largest
    // file, so whatever was written can be read back.
    static constexpr int32_t kMaxTextBytes = INIFILE_MAX_FILE_BYTES;
    // The first call's buffer.
    static constexpr int32_t kFirstBufferBytes = 1024;
    // How long a change waits for a lock another process holds on its file
    // before it is dropped; an end request ends the wait at once.
    static constexpr int32_t kLockWaitMs = 2000;

    CIniFileManagerProxy() = default;
    ~CIniFileManagerProxy() override;
    CIniFileManagerProxy(const CIniFileManagerProxy&) = delete;
    CIniFileManagerProxy& operator=(const CIniFileManagerProxy&) = delete;

    QLRESULT Initialize(const QL::WString& folder) override;
    QLRESULT Shutdown() override;
    QLRESULT OpenIniFile(const QL::WString& path, const QL::WString& version, const QL::WString& productName,
                         uint32_t& handle) override;
    QLRESULT WriteIniFile(uint32_t handle) override;
    bool DoesNodeExist(uint32_t handle, const QL::WString& key) override;
    QLRESULT CloseIniFile(uint32_t handle, int32_t writeFlag) override;
    QLRESULT GetIniValueInt(uint32_t handle, const QL::WString& key, int32_t defaultValue, int32_t& value) override;
    QLRESULT SetIniValueInt(uint32_t handle, const QL::WString& key, int32_t value) override;
    QLRESULT GetIniValueStr(uint32_t handle, const QL::WString& key, const QL::WString& defaultValue,
                            QL::WString& text) override;
    QLRESULT SetIniValueStr(uint32_t handle, const QL::WString& key, const QL::WString& value) override;
    QLRESULT GetKeyCount(uint32_t handle, const QL::WString& section, int32_t& count) override;
    QLRESULT GetKeyNameAt(uint32_t handle, const QL::WString& section, int32_t index, QL::WString& name) override;
    QLRESULT GetArrayCount(uint32_t handle, const QL::WString& key, int32_t& count) override;
    QLRESULT SetArrayCount(uint32_t handle, const QL::WString& key, int32_t count) override;
    QLRESULT GetArrayItemAt(uint32_t handle, const QL::WString& key, int32_t index, QL::WString& text) override;
    QLRESULT SetArrayItemAt(uint32_t handle, const QL::WString& key, int32_t index,
                            const QL::WString& value) override;
    QLRESULT RemoveArrayItemAt(uint32_t handle, const QL::WString& key, int32_t index) override;

    // The library path Initialize loads for `folder`: the folder ("\" or "/"
    // separated; empty for the program's folder), one "/", the file name.
    static QL::WString LibraryPathFor(const QL::WString& folder);

private:
    // One text-returning export, called with the framework's buffer rules.
    template <class Call>
    static QLRESULT FetchText(Call call, QL::WString& text);

    // In the order of the library's exports.
    IniOpenIniFileFn m_openIniFile = nullptr;
    IniWriteIniFileFn m_writeIniFile = nullptr;
    IniCloseIniFileFn m_closeIniFile = nullptr;
    IniDoesNodeExistFn m_doesNodeExist = nullptr;
    IniGetIniValueIntFn m_getIniValueInt = nullptr;
    IniSetIniValueIntFn m_setIniValueInt = nullptr;
    IniGetIniValueStrFn m_getIniValueStr = nullptr;
    IniSetIniValueStrFn m_setIniValueStr = nullptr;
    IniGetKeyCountFn m_getKeyCount = nullptr;
    IniGetKeyNameAtFn m_getKeyNameAt = nullptr;
    IniGetArrayCountFn m_getArrayCount = nullptr;
    IniSetArrayCountFn m_setArrayCount = nullptr;
    IniGetArrayItemAtFn m_getArrayItemAt = nullptr;
    IniSetArrayItemAtFn m_setArrayItemAt = nullptr;
    IniRemoveArrayItemAtFn m_removeArrayItemAt = nullptr;
    void* m_module = nullptr;
};
