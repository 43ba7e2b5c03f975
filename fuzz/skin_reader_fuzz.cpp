// The skin reader on whole documents of any encoding expat recognises.
#include <ql/ControlFactory.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Load(const void* data, size_t size)
{
    QL::RCPtr<QL::LControlFactory> factory(new QL::LControlFactory(QL::WString(u"Fuzz")));
    factory->SetRequestedLocale(0x0409);
    if (factory->LoadSkinDocument(data, size) >= 0) {
        // What the loaded skin offers is read the way controls read it.
        QL::WString name;
        float fontSize = 0;
        int32_t style = 0;
        factory->GetSkinFont(name, fontSize, style);
        const auto root = factory->GetCurrentSkinRoot();
        if (root && root->Children.GetCount() > 0)
            factory->FindControlDescriptor(root->Children[0]->Name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Longer documents find nothing new and only slow the smoke run down.
    size = std::min<size_t>(size, 1024);
    // The input as a whole document, then as the inside of a skin's control,
    // where most of the reader's rules are reached quickly.
    Load(data, size);
    const std::string wrapped = "<r><Skins><Skin Name=\"s\"><SubControl Class=\"C\" Name=\"n\">" +
                                std::string(reinterpret_cast<const char*>(data), size) +
                                "</SubControl></Skin></Skins></r>";
    Load(wrapped.data(), wrapped.size());
    return 0;
}
