#pragma once
// Settings: the framework's interface to the ini-file library, which the
// program loads at run time from its own folder. Without the library every
// operation fails softly and hands back the defaults, so a program runs
// unchanged, only without stored settings.
//
// Texts cross to the library as UTF-8. Out values are set before the library
// is asked (the default for the value reads, 0 or empty otherwise), so a
// caller that ignores the result still reads a defined value. Other results
// are the library's own, passed on unchanged.
//
// User-interface thread only.
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>
#include <memory>

class CIniFileManagerProxy;

namespace QL {

class IIniFileManager
{
public:
    virtual ~IIniFileManager() = default;

    // Loads the library from `folder` (empty: the program's folder). S_FALSE
    // when loaded already; E_FAIL when it cannot be loaded or lacks an export
    // (the exports it has still work).
    virtual QLRESULT Initialize(const WString& folder) = 0;
    // Unloads the library: S_OK, S_FALSE when none was loaded, E_FAIL when the
    // loader refused.
    virtual QLRESULT Shutdown() = 0;

    virtual QLRESULT OpenIniFile(const WString& path, const WString& version, const WString& productName,
                                 uint32_t& handle) = 0;
    virtual QLRESULT WriteIniFile(uint32_t handle) = 0;
    virtual bool DoesNodeExist(uint32_t handle, const WString& key) = 0;
    virtual QLRESULT CloseIniFile(uint32_t handle, int32_t writeFlag) = 0;
    virtual QLRESULT GetIniValueInt(uint32_t handle, const WString& key, int32_t defaultValue, int32_t& value) = 0;
    virtual QLRESULT SetIniValueInt(uint32_t handle, const WString& key, int32_t value) = 0;
    virtual QLRESULT GetIniValueStr(uint32_t handle, const WString& key, const WString& defaultValue,
                                    WString& text) = 0;
    virtual QLRESULT SetIniValueStr(uint32_t handle, const WString& key, const WString& value) = 0;
    virtual QLRESULT GetKeyCount(uint32_t handle, const WString& section, int32_t& count) = 0;
    virtual QLRESULT GetKeyNameAt(uint32_t handle, const WString& section, int32_t index, WString& name) = 0;
    virtual QLRESULT GetArrayCount(uint32_t handle, const WString& key, int32_t& count) = 0;
    virtual QLRESULT SetArrayCount(uint32_t handle, const WString& key, int32_t count) = 0;
    virtual QLRESULT GetArrayItemAt(uint32_t handle, const WString& key, int32_t index, WString& text) = 0;
    virtual QLRESULT SetArrayItemAt(uint32_t handle, const WString& key, int32_t index, const WString& value) = 0;
    virtual QLRESULT RemoveArrayItemAt(uint32_t handle, const WString& key, int32_t index) = 0;
};

// The application's settings object: forwards every operation to its proxy.
class LIniFileManager : public IIniFileManager, public virtual LRefCountedObject
{
public:
    LIniFileManager();
    ~LIniFileManager() override;

    QLRESULT Initialize(const WString& folder) override;
    QLRESULT Shutdown() override;
    QLRESULT OpenIniFile(const WString& path, const WString& version, const WString& productName,
                         uint32_t& handle) override;
    QLRESULT WriteIniFile(uint32_t handle) override;
    bool DoesNodeExist(uint32_t handle, const WString& key) override;
    QLRESULT CloseIniFile(uint32_t handle, int32_t writeFlag) override;
    QLRESULT GetIniValueInt(uint32_t handle, const WString& key, int32_t defaultValue, int32_t& value) override;
    QLRESULT SetIniValueInt(uint32_t handle, const WString& key, int32_t value) override;
    QLRESULT GetIniValueStr(uint32_t handle, const WString& key, const WString& defaultValue,
                            WString& text) override;
    QLRESULT SetIniValueStr(uint32_t handle, const WString& key, const WString& value) override;
    QLRESULT GetKeyCount(uint32_t handle, const WString& section, int32_t& count) override;
    QLRESULT GetKeyNameAt(uint32_t handle, const WString& section, int32_t index, WString& name) override;
    QLRESULT GetArrayCount(uint32_t handle, const WString& key, int32_t& count) override;
    QLRESULT SetArrayCount(uint32_t handle, const WString& key, int32_t count) override;
    QLRESULT GetArrayItemAt(uint32_t handle, const WString& key, int32_t index, WString& text) override;
    QLRESULT SetArrayItemAt(uint32_t handle, const WString& key, int32_t index, const WString& value) override;
    QLRESULT RemoveArrayItemAt(uint32_t handle, const WString& key, int32_t index) override;

private:
    std::unique_ptr<CIniFileManagerProxy> m_proxy;
};

// The library's file name, looked for in the folder given to Initialize.
inline constexpr char16_t kIniFileLibraryName[] = u"libIniFileManager.so";

} // namespace QL
