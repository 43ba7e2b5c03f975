#include "Engine/ProgramFolder.h"

#include <ql/ApplicationServices.h>
#include <ql/StringT.h>

#include <atomic>

namespace {

// The running application's folders; without one, the framework's default
// answers folder 0 only, with the executable's folder.
class ApplicationFolderSource final : public IProgramFolderSource
{
public:
    QLRESULT GetFolder(QL::WString& path, int folderId) const override
    {
        return QL::GetApplicationServices().GetFolder(path, folderId);
    }
};

const ApplicationFolderSource g_builtInSource;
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
