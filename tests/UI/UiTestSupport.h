#pragma once
// The programs' own string tables, read from the resource files by the real
// reader, as the status rules and the main control find their texts.
#include "UI/StatusDisplay.h"

#include <ql/ControlFactory.h>
#include <ql/RCPtr.h>
#include <ql/StringT.h>

#include <string>

// The whole file's bytes; empty when it cannot be read.
std::string ReadAll(const std::string& path);

class ProgramTexts
{
public:
    enum Program { Vornick, Zellary };
    explicit ProgramTexts(Program program);

    // The file the tables were read from (resources/<program>/StringTables.xml).
    static std::string TablePath(Program program);
    // The program's skin (resources/<program>/Skins.xml).
    static std::string SkinPath(Program program);
    // The text of the key in the child's own table; empty when missing.
    QL::WString Text(StatusDisplay::Child child, const char16_t* key) const;
    StatusDisplay::TextLookup Lookup() const;
    const QL::RCPtr<QL::LControlFactory>& Factory() const { return m_factory; }

private:
    QL::RCPtr<QL::LControlFactory> m_factory;
};
