// The skin reader on whole documents of any encoding expat recognises, each
// also in UTF-16, where a well-formed UTF-8 document must read exactly as it
// did in UTF-8. Then the input is read as a tree of controls that a model
// writes out as a skin (names and classes in XML's several forms, layout
// orders, tab stops, z orders and visibility): the descriptors read must be
// the model's tree, each control's children in ascending layout order; the
// skin's top-level controls keep document order, are visible and have no
// tab stop.
#include "Utf16Document.h"
#include "XmlModel.h"

#include <ql/ControlFactory.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What a load leaves that a control can see.
struct Outcome
{
    QLRESULT Result = 0;
    QLRESULT FontResult = 0;
    QL::WString FontName;
    float FontSize = 0;
    int32_t FontStyle = 0;
    std::vector<QL::WString> TopLevelNames;
    bool FirstFound = false;

    // The size by its bits: a NaN read twice is the same reading.
    bool operator==(const Outcome& other) const
    {
        return Result == other.Result && FontResult == other.FontResult && FontName == other.FontName &&
               std::bit_cast<uint32_t>(FontSize) == std::bit_cast<uint32_t>(other.FontSize) &&
               FontStyle == other.FontStyle && TopLevelNames == other.TopLevelNames && FirstFound == other.FirstFound;
    }
};

Outcome Load(const void* data, size_t size)
{
    QL::RCPtr<QL::LControlFactory> factory(new QL::LControlFactory(QL::WString(u"Fuzz")));
    factory->SetRequestedLocale(0x0409);
    Outcome outcome;
    outcome.Result = factory->LoadSkinDocument(data, size);
    if (outcome.Result >= 0) {
        // What the loaded skin offers is read the way controls read it.
        outcome.FontResult = factory->GetSkinFont(outcome.FontName, outcome.FontSize, outcome.FontStyle);
        const auto root = factory->GetCurrentSkinRoot();
        if (root) {
            for (size_t i = 0; i < root->Children.GetCount(); ++i)
                outcome.TopLevelNames.push_back(root->Children[i]->Name);
            if (!outcome.TopLevelNames.empty())
                outcome.FirstFound = static_cast<bool>(factory->FindControlDescriptor(outcome.TopLevelNames[0]));
        }
    }
    return outcome;
}

// The document as given, then in UTF-16 little-endian, and big-endian for
// every other length (both orders each time would double the smoke run).
void LoadInEveryEncoding(const void* data, size_t size)
{
    const Outcome given = Load(data, size);
    for (bool bigEndian : {false, true}) {
        if (bigEndian && size % 2 == 0)
            continue;
        const fuzz::Utf16Document wide = fuzz::ToUtf16WithBom(data, size, bigEndian);
        const Outcome outcome = Load(wide.Bytes.data(), wide.Bytes.size());
        if (wide.SameAsInput && !(outcome == given))
            std::abort();
    }
}

struct ModelControl
{
    std::u16string Class, Name;
    int32_t LayoutOrder = 0, TabStop = 0, ZOrder = 0;
    bool Visible = true;
    std::vector<ModelControl> Children;
};

std::string WriteControl(FuzzedDataProvider& input, ModelControl& control, int depth, int& serial)
{
    const fuzz::ModelText className = fuzz::MakeModelText(input, 8);
    const fuzz::ModelText name = fuzz::MakeModelText(input, 8);
    // A serial keeps names apart and never empty.
    const std::string prefix = "c" + std::to_string(serial++) + ".";
    control.Class = u"K" + className.Text;
    control.Name = std::u16string(prefix.begin(), prefix.end()) + name.Text;
    std::string xml = "<SubControl Class=\"K" + className.Attribute + "\" Name=\"" + prefix + name.Attribute + "\"";
    if (input.ConsumeBool()) {
        control.LayoutOrder = input.ConsumeIntegralInRange<int32_t>(-50, 50);
        xml += " LayoutOrder=\"" + std::to_string(control.LayoutOrder) + "\"";
    }
    if (input.ConsumeBool()) {
        control.TabStop = input.ConsumeIntegralInRange<int32_t>(0, 1000);
        xml += " TabStop=\"" + std::to_string(control.TabStop) + "\"";
    }
    if (input.ConsumeBool()) {
        control.ZOrder = input.ConsumeIntegralInRange<int32_t>(-1000, 1000);
        xml += " Z_Order=\"" + std::to_string(control.ZOrder) + "\"";
    }
    if (input.ConsumeBool()) {
        control.Visible = input.ConsumeBool();
        xml += control.Visible ? " IsVisible=\"True\"" : " IsVisible=\"False\"";
    }
    xml += ">";
    for (int n = depth < 3 ? input.ConsumeIntegralInRange<int>(0, 3) : 0; n > 0; --n) {
        control.Children.emplace_back();
        xml += WriteControl(input, control.Children.back(), depth + 1, serial);
    }
    std::stable_sort(control.Children.begin(), control.Children.end(),
                     [](const ModelControl& a, const ModelControl& b) { return a.LayoutOrder < b.LayoutOrder; });
    return xml + "</SubControl>";
}

bool Same(const QL::LControlDescriptor& read, const ModelControl& model)
{
    if (read.Class.View() != model.Class || read.Name.View() != model.Name || !read.Layout ||
        read.Layout->LayoutOrder != model.LayoutOrder || read.Layout->TabStop != model.TabStop ||
        read.Layout->ZOrder != model.ZOrder || read.Layout->IsVisible != model.Visible ||
        read.Children.GetCount() != model.Children.size())
        return false;
    for (size_t i = 0; i < model.Children.size(); ++i)
        if (!read.Children[i] || !Same(*read.Children[i], model.Children[i]))
            return false;
    return true;
}

void CheckAgainstModel(FuzzedDataProvider& input)
{
    ModelControl top;
    int serial = 0;
    std::string body;
    for (int n = input.ConsumeIntegralInRange<int>(0, 4); n > 0; --n) {
        top.Children.emplace_back();
        body += WriteControl(input, top.Children.back(), 0, serial);
        top.Children.back().TabStop = 0;
        top.Children.back().Visible = true;
    }
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><Skins><Skin Name=\"s\">" + body +
                                 "</Skin></Skins></Root>";
    QL::RCPtr<QL::LControlFactory> factory(new QL::LControlFactory(QL::WString(u"Fuzz")));
    if (factory->LoadSkinDocument(document.data(), document.size()) < 0)
        std::abort();
    const auto root = factory->GetCurrentSkinRoot();
    if (!root || root->Children.GetCount() != top.Children.size())
        std::abort();
    for (size_t i = 0; i < top.Children.size(); ++i)
        if (!root->Children[i] || !Same(*root->Children[i], top.Children[i]))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Longer documents find nothing new and only slow the smoke run down.
    size = std::min<size_t>(size, 1024);
    // The input as a whole document, then as the inside of a skin's control,
    // where most of the reader's rules are reached quickly.
    LoadInEveryEncoding(data, size);
    const std::string wrapped = "<r><Skins><Skin Name=\"s\"><SubControl Class=\"C\" Name=\"n\">" +
                                std::string(reinterpret_cast<const char*>(data), size) +
                                "</SubControl></Skin></Skins></r>";
    LoadInEveryEncoding(wrapped.data(), wrapped.size());

    FuzzedDataProvider input(data, size);
    CheckAgainstModel(input);
    return 0;
}
