#pragma once
// The factory's private structures shared by its source files.
#include <ql/ControlFactory.h>

#include <vector>

namespace QL {

// Everything a load adds to; a failed load puts it back as it was.
struct LControlFactory::Snapshot
{
    WString ApplicationName;
    std::vector<ConstRCPtr<LControlDescriptor>> Skins;
    std::map<WString, StringMap> StringTables;
    std::map<WString, ConstRCPtr<LColorizer>> Colorizers;
    std::map<WString, ConstRCPtr<LVisualPartDescriptor>> Parts;
    std::map<WString, ConstRCPtr<LLookDescriptor>> Looks;
    std::map<WString, ConstRCPtr<LLookList>> LookLists;
    std::map<WString, WString> FontTranslations;
};

struct LControlFactory::Document
{
    const char* Data = nullptr;
    size_t Size = 0;
    std::vector<char> Owned;  // a file's bytes; a resource's are used in place
};

} // namespace QL
