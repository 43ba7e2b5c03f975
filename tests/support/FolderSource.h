#pragma once
// The program's folder as the application would answer it: a folder of the test's own.
#include "TextHelpers.h"

#include "Engine/ProgramFolder.h"

#include <string>
#include <utility>

namespace qltest {

class FolderSource final : public IProgramFolderSource
{
public:
    explicit FolderSource(std::string path) : m_path(std::move(path)) {}
    QLRESULT GetFolder(QL::WString& path, int folderId) const override
    {
        path = folderId == 0 ? W(m_path) : QL::WString();
        return folderId == 0 ? S_OK : E_INVALIDARG;
    }

private:
    std::string m_path;
};

} // namespace qltest
