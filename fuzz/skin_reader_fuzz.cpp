// The skin reader on whole documents of any encoding expat recognises, each
// also in UTF-16, where a well-formed UTF-8 document must read exactly as it
// did in UTF-8.
#include "Utf16Document.h"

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
    return 0;
}
