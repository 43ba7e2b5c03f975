#include "SkinFixtures.h"

#include <ql/Color.h>
#include <ql/Colorizer.h>
#include <ql/DockedPart.h>
#include <ql/FrameworkApp.h>
#include <ql/LookDescriptor.h>
#include <ql/VisualPartDescriptor.h>
#include <ql/StringT.h>

namespace qlharness {

std::string SkinDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillon_Skin_Definitions>\n" + body +
           "\n</Quillon_Skin_Definitions>\n";
}

std::string MainSkin(const std::string& controls)
{
    return SkinDocument("<Skins><Skin Name=\"Main\">\n" + controls + "\n</Skin></Skins>");
}

namespace {

std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string StringDocument(const std::string& applicationName, const StringTables& tables)
{
    std::string body = "<Application Name=\"" + Escape(applicationName) + "\">";
    for (const auto& [id, entries] : tables) {
        body += "<StringTable ID=\"" + Escape(id) + "\">";
        for (const auto& [key, text] : entries)
            body += "<String ID=\"" + Escape(key) + "\"><Locale LCID=\"9\">" + Escape(text) + "</Locale></String>";
        body += "</StringTable>";
    }
    body += "</Application>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillon_StringTable_Definitions>\n" + body +
           "\n</Quillon_StringTable_Definitions>\n";
}

void RegisterFrameworkControls(QL::LControlFactory& factory)
{
    for (const QL::FrameworkControlType& type : QL::FrameworkControlTypes())
        factory.RegisterControlCreateFunction(QL::WString(type.name), type.create);
}

void RegisterFixtureClasses(QL::LControlFactory& factory)
{
    factory.RegisterControlCreateFunction(QL::WString(kProbeClass), &QL::CreateControlOfType<ProbeControl>);
    factory.RegisterControlCreateFunction(QL::WString(kPanelClass), &QL::CreateControlOfType<ProbeControl>);
}

QLRESULT LoadFixture(TestApplication& app, const std::string& skinDocument, const StringTables& tables)
{
    QL::LControlFactory& factory = *app.Factory();
    RegisterFixtureClasses(factory);
    if (!tables.empty()) {
        const std::string strings = StringDocument(QL::ToUTF8String(factory.GetApplicationName()), tables);
        factory.LoadStringDocuments(strings.data(), strings.size(), nullptr, 0, 0x0409);
    }
    return factory.LoadSkinDocument(skinDocument.data(), skinDocument.size());
}

void ReleaseWindow(const QL::RCPtr<QL::LRootWindow>& window)
{
    if (!window)
        return;
    window->SetRootControl(nullptr);
    window->UnregisterAllClients();
}

QL::RCPtr<QL::LLook> FillLook(uint32_t argb)
{
    const QL::ConstRCPtr<QL::LColorizer> colour(new QL::LColorizer(
        QL::WString(u"c"), QL::LColorizer::SolidFill, QL::Color::FromARGB(argb), QL::Color(), 0, 0, 0, 0));
    const QL::ConstRCPtr<QL::LVisualPartDescriptor> part(new QL::LVisualPartDescriptor(
        QL::WString(u"fill"), 1, 1, QL::LVisualPartDescriptor::ResizeStretch, colour, 1.0f, QL::WString(), QL::RectL{}));
    QL::RCPtr<QL::LLookDescriptor> look(new QL::LLookDescriptor(QL::WString(u"look")));
    look->SetClientPart(QL::ConstRCPtr<QL::LDockedPart>(
        new QL::LDockedPart(part, QL::LDockedPart::AllOffsetsGiven, 0, 0, 0, 0, false, 0, false, 0)));
    return QL::LLook::Create(look, false);
}

} // namespace qlharness
