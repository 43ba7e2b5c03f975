#include "Engine/ProgramFolder.h"

#include <platform/version/VersionInfo.h>

#include <atomic>
#include <string>

namespace {

// Knows folder 0 only: the executable's folder, from the module's path.
class ExecutableFolderSource final : public IProgramFolderSource
{
public:
    QLRESULT GetFolder(QL::WString& path, int folderId) const override
    {
        path.Clear();
        std::string module;
        if (folderId != 0)
            return E_INVALIDARG;
        if (!platform::version::GetModuleFileName(module))
            return E_FAIL;
        const size_t separator = module.find_last_of('/');
        if (separator == std::string::npos)
            return E_FAIL;
        path = QL::WString(module.substr(0, separator).c_str());
        return S_OK;
    }
};

const ExecutableFolderSource g_builtInSource;
std::atomic<const IProgramFolderSource*> g_source{nullptr};

} // namespace

void SetProgramFolderSource(const IProgramFolderSource* source)
{
    g_source.store(source);
}

QLRESULT GetProgramFolder(QL::WString& path, int folderId)
{
    const IProgramFolderSource* source = g_source.load();
    return (source ? *source : static_cast<const IProgramFolderSource&>(g_builtInSource)).GetFolder(path, folderId);
}
