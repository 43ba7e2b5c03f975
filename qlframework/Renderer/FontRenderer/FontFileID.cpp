// Turning a font into a face id: the part of the font-file list that knows
// fonts.
#include <ql/FontFileInfo.h>

#include <ql/ApplicationServices.h>
#include <ql/Font.h>
#include <ql/RCPtrMap.h>

namespace QL {

namespace {

RCPtr<LFontFileInfo> FindFamily(const WString& name)
{
    LFontFileInfo::FileList& list = LFontFileInfo::GetFontFileList();
    for (uint32_t i = list.GetCount(); i-- > 0;) {
        if (list[i] && list[i]->GetFamilyName() == name)
            return list[i];
    }
    return nullptr;
}

} // namespace

LFontFileInfo::FontMap& LFontFileInfo::GetFontMap()
{
    static FontMap map;
    return map;
}

void LFontFileInfo::Clear()
{
    GetFontMap().RemoveAll();
    GetFontFileList().RemoveAll();
}

int32_t LFontFileInfo::GetFileID(const ConstRCPtr<LFont>& font)
{
    if (!font)
        QL_THROW_NULL_POINTER("QL::LFontFileInfo::GetFileID", "");
    RCPtr<LFontFileInfo> family = *GetFontMap().GetValue(font);
    if (!family) {
        family = FindFamily(font->GetName());
        if (!family) {
            WString name;
            float size = 0.0f;
            int32_t style = 0;
            if (GetApplicationServices().GetDefaultFont(name, size, style) >= 0 && !name.IsEmpty())
                family = FindFamily(name);
        }
        if (!family)
            ThrowException(ExceptionKind::Runtime, "", "QL::LFontFileInfo::GetFileID",
                           "Renderer/FontRenderer/FontFileInfo", 464);
        GetFontMap().SetValue(font, family);
    }
    const int32_t slot = family->FillSlot(SlotOfStyle(font->GetStyle()));
    return family->GetIndex() * slotCount + slot;
}

} // namespace QL
