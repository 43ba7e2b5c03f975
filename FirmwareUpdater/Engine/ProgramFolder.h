#pragma once
// Where the program's own files lie, as the update processor asks for them.
// The built-in source asks the application services: the framework
// application answers with its GetFolder while it runs; until then (and in
// programs and tests without an application object) the services' default
// answers folder id 0 with the folder of the running executable. Tests
// install a source of their own.
#include <ql/QLResult.h>
#include <ql/StringT.h>

class IProgramFolderSource
{
public:
    // Folder id 0: the folder of the program's executable file, without a
    // trailing separator. The result code of the lookup; `path` is emptied
    // on failure.
    virtual QLRESULT GetFolder(QL::WString& path, int folderId) const = 0;

protected:
    ~IProgramFolderSource() = default;
};

// Installs the source every later GetProgramFolder asks; null returns to the
// built-in one. The source must outlive its installation.
void SetProgramFolderSource(const IProgramFolderSource* source);

// The installed source's answer.
QLRESULT GetProgramFolder(QL::WString& path, int folderId);
