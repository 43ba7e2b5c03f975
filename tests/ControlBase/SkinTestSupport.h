#pragma once
// Documents for the skin and string-table tests: wrappers, UTF-16 encoding and
// a factory loaded from a private folder.
#include <ql/ControlFactory.h>

#include "TempFolder.h"
#include "TextHelpers.h"

#include <string>
#include <vector>

namespace skin_test {

// A skin document with `body` inside the root element.
std::string SkinDocument(const std::string& body);
// A string-table document with `body` inside the root element.
std::string StringDocument(const std::string& body);
// A document whose internal subset defines the entity "big": about 1 MiB of
// text from a few hundred bytes (each level repeats the one below 16 times),
// with `body` inside the root element.
std::string EntityBombDocument(const std::string& body);
// `utf8` as UTF-16 little-endian with a byte-order mark; a "UTF-8"
// declaration becomes "UTF-16".
std::string ToUTF16WithBom(const std::string& utf8);

// A factory and a folder to load it from.
class LoadedFactory
{
public:
    explicit LoadedFactory(const std::string& applicationName = "App");

    // Writes Skins.xml and loads it alone.
    QLRESULT LoadSkin(const std::string& document);
    // Writes the three documents (empty string tables are skipped) and loads
    // the folder.
    QLRESULT LoadFolder(const std::string& skins, const std::string& appStrings = "",
                        const std::string& frameworkStrings = "", int32_t lcid = 0x0409);

    QL::LControlFactory& operator*() { return *factory; }
    QL::LControlFactory* operator->() { return factory.Get(); }

    // The top-level descriptor of that name in the current skin; fails the
    // test when missing.
    QL::ConstRCPtr<QL::LControlDescriptor> TopLevel(const std::string& name);
    // The child of that name; fails the test when missing.
    static QL::ConstRCPtr<QL::LControlDescriptor> Child(const QL::ConstRCPtr<QL::LControlDescriptor>& parent,
                                                        const std::string& name);

    qltest::TempFolder folder;
    QL::RCPtr<QL::LControlFactory> factory;
};

// The text of a key in a table, "<missing>" when absent.
std::string Text(const QL::ConstRCPtr<QL::LStringTable>& table, const std::string& key);

} // namespace skin_test
