#include "Engine/ProgramFolder.h"

#include <ql/QLFile.h>
#include <ql/StringT.h>

#include <atomic>

namespace {

// Knows folder 0 only: the executable's folder.
class ExecutableFolderSource final : public IProgramFolderSource
{
public:
    QLRESULT GetFolder(QL::WString& path, int folderId) const override
    {
        path.Clear();
        if (folderId != 0)
            return E_INVALIDARG;
        path = QL::File::GetProgramFolder();
        return path.IsEmpty() ? E_FAIL : S_OK;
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
