#include "SkinTestSupport.h"

#include <gtest/gtest.h>

namespace skin_test {

using qltest::U8;
using qltest::W;

std::string SkinDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillon_Skin_Definitions>\n" + body +
           "\n</Quillon_Skin_Definitions>\n";
}

std::string StringDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillon_StringTable_Definitions>\n" + body +
           "\n</Quillon_StringTable_Definitions>\n";
}

std::string EntityBombDocument(const std::string& body)
{
    std::string subset = "<!ENTITY e0 \"0123456789abcdef\">\n";
    for (int level = 1; level <= 4; ++level) {
        const std::string below = "&e" + std::to_string(level - 1) + ";";
        std::string text;
        for (int i = 0; i < 16; ++i)
            text += below;
        subset += "<!ENTITY " + (level == 4 ? std::string("big") : "e" + std::to_string(level)) + " \"" + text +
                  "\">\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Root [\n" + subset + "]>\n<Root>\n" + body +
           "\n</Root>\n";
}

std::string ToUTF16WithBom(const std::string& utf8)
{
    std::string text = utf8;
    const std::string from = "encoding=\"UTF-8\"";
    if (const auto at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), "encoding=\"UTF-16\"");
    const QL::WString wide = W(text);
    std::string bytes = "\xFF\xFE";
    for (int32_t i = 0; i < wide.GetLength(); ++i) {
        const char16_t unit = wide.GetAt(i);
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

LoadedFactory::LoadedFactory(const std::string& applicationName)
    : factory(new QL::LControlFactory(W(applicationName)))
{
}

QLRESULT LoadedFactory::LoadSkin(const std::string& document)
{
    folder.WriteFile("Skins.xml", document);
    return factory->LoadSkins(W(folder / "Skins.xml"));
}

QLRESULT LoadedFactory::LoadFolder(const std::string& skins, const std::string& appStrings,
                                   const std::string& frameworkStrings, int32_t lcid)
{
    folder.WriteFile("Skins.xml", skins);
    folder.WriteFile("StringTables.xml", appStrings);
    folder.WriteFile("FrameworkStrings.xml", frameworkStrings);
    return factory->LoadSkinsAndStringTables(W(folder.Path()), lcid);
}

QL::ConstRCPtr<QL::LControlDescriptor> LoadedFactory::TopLevel(const std::string& name)
{
    auto descriptor = factory->FindControlDescriptor(W(name));
    EXPECT_TRUE(descriptor) << "no top-level control " << name;
    return descriptor;
}

QL::ConstRCPtr<QL::LControlDescriptor> LoadedFactory::Child(const QL::ConstRCPtr<QL::LControlDescriptor>& parent,
                                                            const std::string& name)
{
    if (parent)
        for (uint32_t i = 0; i < parent->Children.GetCount(); ++i)
            if (parent->Children[i]->Name == W(name))
                return parent->Children[i];
    ADD_FAILURE() << "no child " << name;
    return nullptr;
}

std::string Text(const QL::ConstRCPtr<QL::LStringTable>& table, const std::string& key)
{
    QL::WString text;
    if (!table || !table->GetString(W(key), text))
        return "<missing>";
    return U8(text);
}

} // namespace skin_test
