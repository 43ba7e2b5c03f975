/*
 * Loads a program's string table file into a control factory and answers text lookups from it;
 * Text goes through Lookup, so both find a text in the same way.
 */
#include "UiTestSupport.h"

#include <ql/StringTable.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string ProgramTexts::TablePath(Program program)
{
    return std::string(QL_RESOURCES_DIR) + (program == Vornick ? "/Vornick" : "/Zellary") + "/StringTables.xml";
}

std::string ProgramTexts::SkinPath(Program program)
{
    return std::string(QL_RESOURCES_DIR) + (program == Vornick ? "/Vornick" : "/Zellary") + "/Skins.xml";
}

ProgramTexts::ProgramTexts(Program program) : m_factory(new QL::LControlFactory(QL::WString(u"Torrent")))
{
    const std::string document = ReadAll(TablePath(program));
    // ReadAll gives an empty string for a file it cannot open, so a missing table stops here with
    // its path instead of showing up later as empty texts.
    if (document.empty())
        throw std::runtime_error("no string table at " + TablePath(program));
    m_factory->LoadStringDocuments(document.data(), document.size(), nullptr, 0, 0x0409);
}

QL::WString ProgramTexts::Text(StatusDisplay::Child child, const char16_t* key) const
{
    QL::WString text;
    Lookup()(child, key, text);
    return text;
}

StatusDisplay::TextLookup ProgramTexts::Lookup() const
{
    // The lambda holds its own reference to the factory, so the lookup stays usable after the
    // ProgramTexts is gone.
    QL::RCPtr<QL::LControlFactory> factory = m_factory;
    return [factory](StatusDisplay::Child child, const char16_t* key, QL::WString& text) {
        const QL::ConstRCPtr<QL::LStringTable> table =
            factory->FindStringTable(QL::WString(u"FirmwareUpdater.MainControl|") + StatusDisplay::ChildName(child));
        return table && table->GetString(QL::WString(key), text);
    };
}
