// The skin document's elements: colorizers, parts, looks, look lists and the
// skins with their control descriptors.
#include <ql/ControlFactory.h>
#include <ql/Exception.h>

#include "SkinValues.h"

namespace QL {

using namespace SkinValues;

namespace {

// The longest look list a skin may ask for; real skins use a handful of
// looks, and a larger count is a damaged document, not a reason to allocate.
constexpr int32_t kMaxLooksPerList = 1024;

const WString* Find(const XMLAttributes& attributes, const char16_t* name)
{
    const auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : &found->second;
}

bool Has(const XMLAttributes& attributes, const char16_t* name)
{
    return Find(attributes, name) != nullptr;
}

WString Text(const XMLAttributes& attributes, const char16_t* name)
{
    const WString* value = Find(attributes, name);
    return value ? *value : WString();
}

// Each reader leaves `target` unchanged when the attribute is missing.
void Read(const XMLAttributes& a, const char16_t* name, bool& target)
{
    if (const WString* v = Find(a, name))
        target = ReadBool(*v);
}
void Read(const XMLAttributes& a, const char16_t* name, float& target)
{
    if (const WString* v = Find(a, name))
        target = ReadFloat(*v);
}
void ReadAbs(const XMLAttributes& a, const char16_t* name, double& target)
{
    if (const WString* v = Find(a, name))
        target = ReadAbsolute(*v);
}
void ReadDec(const XMLAttributes& a, const char16_t* name, int32_t& target)
{
    if (const WString* v = Find(a, name))
        target = ReadDecimal(*v);
}
void ReadInt(const XMLAttributes& a, const char16_t* name, int32_t& target)
{
    if (const WString* v = Find(a, name))
        target = ReadInteger(*v);
}

void ReadPositionReference(const XMLAttributes& a, const char16_t* name, LPositionRules& rules)
{
    const WString* v = Find(a, name);
    if (!v)
        return;
    if (*v == u"Parent" || *v == u"Screen") {
        rules.PositionToControl = RefParent;
    } else if (*v == u"Client" || *v == u"Active Window") {
        rules.PositionToControl = RefClient;
    } else {
        rules.PositionToControl = RefPositionNamed;
        rules.PositionControlName = *v;
    }
}

void ReadSizeReference(const XMLAttributes& a, const char16_t* name, LSizeRules& rules)
{
    const WString* v = Find(a, name);
    if (!v)
        return;
    if (*v == u"Parent" || *v == u"Screen") {
        rules.SizeToControl = RefParent;
    } else if (*v == u"Client" || *v == u"Active Window") {
        rules.SizeToControl = RefClient;
    } else if (*v == u"Self") {
        rules.SizeToControl = RefSelf;
    } else {
        rules.SizeToControl = RefSizeNamed;
        rules.SizeControlName = *v;
    }
}

void ReadLimit(const XMLAttributes& a, const char16_t* toControl, const char16_t* rel, const char16_t* abs,
               LSizeLimit& limit)
{
    if (const WString* v = Find(a, toControl)) {
        limit.Bound = *v != u"Self";
        limit.ControlName = limit.Bound ? *v : WString();
    }
    Read(a, rel, limit.Rel);
    ReadAbs(a, abs, limit.Abs);
}

void ReadOverflow(const XMLAttributes& a, const char16_t* name, bool wrapAllowed, int32_t& target)
{
    const WString* v = Find(a, name);
    if (!v)
        return;
    if (*v == u"Clip")
        target = OverflowClip;
    else if (*v == u"Expand")
        target = OverflowExpand;
    else if (wrapAllowed && *v == u"Wrap")
        target = OverflowWrap;
}

LSkinDescriptor* Writable(const ConstRCPtr<LSkinDescriptor>& skin)
{
    return skin.GetRaw();
}

} // namespace

void LControlFactory::XMLStartElement(const WString& name, const XMLAttributes& attributes)
{
    if (m_skipRoot) {
        m_skipRoot = false;
        return;
    }
    if (name == u"Application") {
        if (const WString* appName = Find(attributes, u"Name"); appName && *appName != m_applicationName)
            m_applicationName = *appName;
        return;
    }
    if (m_stringMode)
        StartStringElement(name, attributes);
    else
        StartSkinElement(name, attributes);
}

void LControlFactory::StartSkinElement(const WString& name, const XMLAttributes& a)
{
    if (name == u"Skins") {
        m_inSkins = true;
    } else if (name == u"Skin") {
        m_openSkinsRead.push_back(ReadSkin(a));
    } else if (name == u"FontLocale") {
        if (const WString* lcid = Find(a, u"LCID")) {
            m_fontLocale = ReadInteger(*lcid);
            m_hasFontLocale = true;
        }
    } else if (name == u"FontXLat") {
        ReadFontTranslation(a);
    } else if (name == u"SubControl") {
        ReadSubControl(a);
    } else if (name == u"CreateParamList") {
        m_currentCreateParams = RCPtr<LStringTable>(new LStringTable());
    } else if (name == u"CreateParam") {
        if (const WString* id = Find(a, u"ID")) {
            m_currentParamId = *id;
            m_pendingText.clear();
            m_inCreateParam = true;
        }
    } else if (name == u"LookList") {
        ReadLookList(a);
    } else if (name == u"LookLists") {
        m_currentDescriptor = nullptr;
    } else if (name == u"Look") {
        ReadLook(a);
    } else if (name == u"Looks") {
        m_inLooks = true;
    } else if (name == u"ClientPart") {
        ReadClientPart(a);
    } else if (name == u"TextProperties") {
        ReadTextProperties(a);
    } else if (name == u"NonClientParts") {
        // Only groups its parts.
    } else if (name == u"NonClientPart") {
        ReadNonClientPart(a);
    } else if (name == u"Parts") {
        m_inParts = true;
    } else if (name == u"Part") {
        ReadPart(a);
    } else if (name == u"Colorizers") {
        m_inColorizers = true;
    } else if (name == u"Colorizer") {
        ReadColorizer(a);
    }
}

bool LControlFactory::ReadSkin(const XMLAttributes& a)
{
    const WString* skinName = Find(a, u"Name");
    if (!skinName)
        return false;
    RCPtr<LSkinDescriptor> skin(new LSkinDescriptor(*skinName));
    if (!m_currentDescriptor) {
        RCPtr<LControlDescriptor> root(new LControlDescriptor(WString(u"Application"), m_applicationName, nullptr));
        m_currentDescriptor = root;
        m_skins.AddItem(root);
        m_currentSkinIndex = static_cast<int32_t>(m_skins.GetCount()) - 1;
        if (const WString* fontName = Find(a, u"FontName"))
            skin->FontName = *fontName;
        Read(a, u"FontSize", skin->FontSize);
        ReadInt(a, u"FontStyle", skin->FontStyle);
        m_fontTranslations.clear();
    } else {
        const auto translated = m_fontTranslations.find(m_pendingFont.Name);
        skin->FontName = translated == m_fontTranslations.end() ? m_pendingFont.Name : translated->second;
        skin->FontSize = m_pendingFont.Size;
        skin->FontStyle = m_pendingFont.Style;
        skin->FontInheritsFromParent = m_pendingFont.InheritsFromParent;
        skin->FontSizeIsRelative = m_pendingFont.SizeIsRelative;
        if (const WString* listName = Find(a, u"LookList"))
            skin->LookList = FindLookList(*listName);
    }
    m_currentDescriptor->SetSkin(skin);
    return true;
}

void LControlFactory::ReadFontTranslation(const XMLAttributes& a)
{
    const WString* from = Find(a, u"Name");
    const WString* to = Find(a, u"XLat");
    // Without a font locale read, or outside a skin, there is nothing to
    // compare or to rename.
    if (!from || !to || !m_hasFontLocale || m_fontLocale != m_requestedLcid)
        return;
    if (!m_currentDescriptor || !m_currentDescriptor->Skin)
        return;
    m_fontTranslations.emplace(*from, *to);
    LSkinDescriptor* skin = Writable(m_currentDescriptor->Skin);
    if (skin->FontName == *from)
        skin->FontName = *to;
}

void LControlFactory::ReadSubControl(const XMLAttributes& a)
{
    const WString* controlClass = Find(a, u"Class");
    const WString* controlName = Find(a, u"Name");
    if (!controlClass || !controlName)
        ThrowException(ExceptionKind::Runtime, "Bad Subcontrol Element", "QL::LControlFactory::XMLStartElement",
                       "ControlBase\\ControlFactory", 1089);
    // Outside any skin there is no parent to join.
    if (!m_currentDescriptor)
        return;
    const RCPtr<LControlDescriptor> parent = m_currentDescriptor;
    RCPtr<LControlDescriptor> descriptor(new LControlDescriptor(*controlClass, *controlName, parent));
    parent->AddChild(descriptor);
    m_currentDescriptor = descriptor;

    RCPtr<LLayoutDescriptor> layout(new LLayoutDescriptor());
    descriptor->SetLayout(layout);
    LLayoutDescriptor& l = *layout;
    const bool topLevel = parent->Class == u"Application";
    Read(a, u"ClipToParent", l.ClipToParent);
    ReadDec(a, u"Z_Order", l.ZOrder);
    if (!topLevel) {
        ReadDec(a, u"TabStop", l.TabStop);
        Read(a, u"IsVisible", l.IsVisible);
    }
    ReadInt(a, u"LayoutOrder", l.LayoutOrder);
    Read(a, u"XPlacementAnchor", l.XPosition.PlacementAnchor);
    Read(a, u"YPlacementAnchor", l.YPosition.PlacementAnchor);
    Read(a, u"XIsDocked", l.XPosition.IsDocked);
    Read(a, u"YIsDocked", l.YPosition.IsDocked);
    ReadPositionReference(a, u"XPositionToControl", l.XPosition);
    ReadPositionReference(a, u"YPositionToControl", l.YPosition);
    Read(a, u"XPositionRel", l.XPosition.PositionRel);
    Read(a, u"YPositionRel", l.YPosition.PositionRel);
    ReadAbs(a, u"XPositionAbs", l.XPosition.PositionAbs);
    ReadAbs(a, u"YPositionAbs", l.YPosition.PositionAbs);
    ReadSizeReference(a, u"XSizeToControl", l.XSize);
    ReadSizeReference(a, u"YSizeToControl", l.YSize);
    Read(a, u"XSizeRel", l.XSize.SizeRel);
    Read(a, u"YSizeRel", l.YSize.SizeRel);
    ReadAbs(a, u"XSizeAbs", l.XSize.SizeAbs);
    ReadAbs(a, u"YSizeAbs", l.YSize.SizeAbs);
    ReadLimit(a, u"XMinSizeToControl", u"XMinSizeRel", u"XMinSizeAbs", l.XMinSize);
    ReadLimit(a, u"YMinSizeToControl", u"YMinSizeRel", u"YMinSizeAbs", l.YMinSize);
    ReadLimit(a, u"XMaxSizeToControl", u"XMaxSizeRel", u"XMaxSizeAbs", l.XMaxSize);
    ReadLimit(a, u"YMaxSizeToControl", u"YMaxSizeRel", u"YMaxSizeAbs", l.YMaxSize);
    if (const WString* decoration = Find(a, u"TextDecoration"))
        l.TextDecoration = *decoration;
    ReadOverflow(a, u"TextOverflowXType", true, l.TextOverflowXType);
    ReadOverflow(a, u"TextOverflowYType", false, l.TextOverflowYType);

    // The font the nested "Skin" of this control takes.
    m_pendingFont = PendingFont();
    Read(a, u"FontInheritsFromParent", m_pendingFont.InheritsFromParent);
    Read(a, u"FontSizeIsRelative", m_pendingFont.SizeIsRelative);
    m_pendingFont.Name = Text(a, u"FontName");
    if (Has(a, u"FontSize"))
        Read(a, u"FontSize", m_pendingFont.Size);
    else
        m_pendingFont.SizeIsRelative = false;
    ReadInt(a, u"FontStyle", m_pendingFont.Style);
}

void LControlFactory::ReadLookList(const XMLAttributes& a)
{
    const WString* listName = Find(a, u"Name");
    const WString* numLooks = Find(a, u"NumLooks");
    m_currentLookList = nullptr;
    if (!listName || !numLooks)
        return;
    // Inside a control that has no skin yet there is no skin to give the list.
    const bool inControl = static_cast<bool>(m_currentDescriptor);
    if (inControl && !m_currentDescriptor->Skin)
        return;
    const ConstRCPtr<LLookList> existing = FindLookList(*listName);
    if (existing) {
        if (inControl)
            Writable(m_currentDescriptor->Skin)->LookList = existing;
        return;
    }
    const int32_t count = ReadInteger(*numLooks);
    if (count < 0 || count > kMaxLooksPerList)
        return;
    RCPtr<LLookList> list(new LLookList(static_cast<uint32_t>(count)));
    m_currentLookList = list;
    m_lookLists.emplace(*listName, list);
    if (inControl)
        Writable(m_currentDescriptor->Skin)->LookList = list;
}

void LControlFactory::ReadLook(const XMLAttributes& a)
{
    const WString* lookName = Find(a, u"Name");
    if (!lookName)
        return;
    if (m_inLooks) {
        RCPtr<LLookDescriptor> look(new LLookDescriptor(*lookName));
        m_currentLook = look;
        m_looks.emplace(*lookName, look);
        return;
    }
    const WString* index = Find(a, u"Index");
    if (!index || !m_currentLookList)
        return;
    const int32_t slot = ReadDecimal(*index);
    // A slot outside the list is a damaged document: never written.
    if (slot < 0 || static_cast<uint32_t>(slot) >= m_currentLookList->GetCount())
        return;
    if (const ConstRCPtr<LLookDescriptor> look = FindLook(*lookName))
        (*m_currentLookList)[static_cast<uint32_t>(slot)] = RCPtr<LLookDescriptor>(look);
}

void LControlFactory::ReadClientPart(const XMLAttributes& a)
{
    const WString* partName = Find(a, u"Name");
    if (!partName || !Has(a, u"OffsetLeft") || !Has(a, u"OffsetTop") || !Has(a, u"OffsetRight") ||
        !Has(a, u"OffsetBottom") || !m_currentLook)
        return;
    const ConstRCPtr<LVisualPartDescriptor> part = FindPart(*partName);
    if (!part)
        return;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ReadInt(a, u"OffsetLeft", left);
    ReadInt(a, u"OffsetTop", top);
    ReadInt(a, u"OffsetRight", right);
    ReadInt(a, u"OffsetBottom", bottom);
    m_currentLook->SetClientPart(ConstRCPtr<LDockedPart>(
        new LDockedPart(part, LDockedPart::AllOffsetsGiven, left, top, right, bottom, false, 0, false, 0)));
}

void LControlFactory::ReadTextProperties(const XMLAttributes& a)
{
    static const char16_t* const kRequired[] = {u"TextLeftRel",   u"TextLeftAbs",  u"TextRightRel", u"TextRightAbs",
                                                u"TextHAlign",    u"TextTopRel",   u"TextTopAbs",   u"TextBottomRel",
                                                u"TextBottomAbs", u"TextVAlign",   u"TextForegroundPart"};
    for (const char16_t* name : kRequired)
        if (!Has(a, name))
            return;
    if (!m_currentLook)
        return;
    const ConstRCPtr<LVisualPartDescriptor> part = FindPart(Text(a, u"TextForegroundPart"));
    if (!part)
        return;
    float leftRel = 0, rightRel = 0, hAlign = 0, topRel = 0, bottomRel = 0, vAlign = 0;
    int32_t leftAbs = 0, rightAbs = 0, topAbs = 0, bottomAbs = 0;
    Read(a, u"TextLeftRel", leftRel);
    ReadInt(a, u"TextLeftAbs", leftAbs);
    Read(a, u"TextRightRel", rightRel);
    ReadInt(a, u"TextRightAbs", rightAbs);
    Read(a, u"TextHAlign", hAlign);
    Read(a, u"TextTopRel", topRel);
    ReadInt(a, u"TextTopAbs", topAbs);
    Read(a, u"TextBottomRel", bottomRel);
    ReadInt(a, u"TextBottomAbs", bottomAbs);
    Read(a, u"TextVAlign", vAlign);
    m_currentLook->SetTextProperties(leftRel, leftAbs, rightRel, rightAbs, hAlign, topRel, topAbs, bottomRel,
                                     bottomAbs, vAlign, part);
}

void LControlFactory::ReadNonClientPart(const XMLAttributes& a)
{
    const WString* partName = Find(a, u"Name");
    if (!partName || !m_currentLook)
        return;
    const ConstRCPtr<LVisualPartDescriptor> part = FindPart(*partName);
    if (!part)
        return;
    int32_t mask = 0, left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
    if (Has(a, u"OffsetLeft"))
        mask |= LDockedPart::OffsetLeftGiven;
    if (Has(a, u"OffsetTop"))
        mask |= LDockedPart::OffsetTopGiven;
    if (Has(a, u"OffsetRight"))
        mask |= LDockedPart::OffsetRightGiven;
    if (Has(a, u"OffsetBottom"))
        mask |= LDockedPart::OffsetBottomGiven;
    ReadInt(a, u"OffsetLeft", left);
    ReadInt(a, u"OffsetTop", top);
    ReadInt(a, u"OffsetRight", right);
    ReadInt(a, u"OffsetBottom", bottom);
    ReadInt(a, u"Width", width);
    ReadInt(a, u"Height", height);
    m_currentLook->AddNonClientPart(ConstRCPtr<LDockedPart>(
        new LDockedPart(part, mask, left, top, right, bottom, width > 0, width, height > 0, height)));
}

void LControlFactory::ReadPart(const XMLAttributes& a)
{
    const WString* partName = Find(a, u"Name");
    const WString* resize = Find(a, u"ResizeType");
    if (!partName || !resize || !Has(a, u"Width") || !Has(a, u"Height"))
        return;
    int32_t width = 0, height = 0;
    ReadInt(a, u"Width", width);
    ReadInt(a, u"Height", height);
    int32_t resizeType = LVisualPartDescriptor::ResizeStretch;
    if (*resize == u"Tile")
        resizeType = LVisualPartDescriptor::ResizeTile;
    else if (*resize == u"Center")
        resizeType = LVisualPartDescriptor::ResizeCenter;

    WString imageFile;
    RectL imageRect;
    const WString* image = Find(a, u"ImageFile");
    if (image && !image->IsEmpty() && Has(a, u"ImageLocX") && Has(a, u"ImageLocY")) {
        imageFile = m_skinBasePath + image->ToLower();
        ReadInt(a, u"ImageLocX", imageRect.x);
        ReadInt(a, u"ImageLocY", imageRect.y);
        imageRect.width = width;
        imageRect.height = height;
    }
    ConstRCPtr<LColorizer> colorizer;
    if (const WString* colorizerName = Find(a, u"ColorizerName"))
        colorizer = FindColorizer(*colorizerName);
    if (!colorizer && imageFile.IsEmpty())
        return;

    float alphaMod = 1.0f;
    Read(a, u"ColorizerAlphaMod", alphaMod);
    WString maskFile;
    RectL maskRect;
    const WString* mask = Find(a, u"ColorizerMaskFile");
    if (mask && Has(a, u"MaskLocX") && Has(a, u"MaskLocY")) {
        maskFile = m_skinBasePath + *mask;
        ReadInt(a, u"MaskLocX", maskRect.x);
        ReadInt(a, u"MaskLocY", maskRect.y);
        maskRect.width = width;
        maskRect.height = height;
    }
    ConstRCPtr<LVisualPartDescriptor> part(
        imageFile.IsEmpty()
            ? new LVisualPartDescriptor(*partName, width, height, resizeType, colorizer, alphaMod, maskFile, maskRect)
            : new LVisualPartDescriptor(*partName, imageFile, imageRect, resizeType, colorizer, alphaMod, maskFile,
                                        maskRect));
    m_parts.emplace(*partName, part);
}

void LControlFactory::ReadColorizer(const XMLAttributes& a)
{
    const WString* colorizerName = Find(a, u"Name");
    const WString* type = Find(a, u"ColorType");
    const WString* colorText = Find(a, u"Color");
    if (!colorizerName || !type || !colorText)
        return;
    Color color;
    color.SetFromHexString(NString(*colorText).c_str());
    int32_t colorType = LColorizer::SolidFill;
    if (*type == u"LinearGradient")
        colorType = LColorizer::LinearGradient;
    else if (*type == u"RadialGradient")
        colorType = LColorizer::RadialGradient;
    Color endColor;
    float startX = 0, startY = 0, endX = 0, endY = 0;
    if (colorType != LColorizer::SolidFill) {
        const WString* endText = Find(a, u"GradientEndColor");
        Read(a, u"GradientStartX", startX);
        Read(a, u"GradientStartY", startY);
        Read(a, u"GradientEndX", endX);
        Read(a, u"GradientEndY", endY);
        if (endText && Has(a, u"GradientStartX") && Has(a, u"GradientStartY") && Has(a, u"GradientEndX") &&
            Has(a, u"GradientEndY"))
            endColor.SetFromHexString(NString(*endText).c_str());
        else
            colorType = LColorizer::SolidFill;
    }
    m_colorizers.emplace(*colorizerName, ConstRCPtr<LColorizer>(new LColorizer(*colorizerName, colorType, color,
                                                                               endColor, startX, startY, endX, endY)));
}

void LControlFactory::XMLEndElement(const WString& name)
{
    if (m_stringMode) {
        FlushStringText();
        m_collectingText = false;
        m_currentText = nullptr;
        return;
    }
    EndSkinElement(name);
}

void LControlFactory::EndSkinElement(const WString& name)
{
    if (name == u"SubControl") {
        if (m_currentDescriptor) {
            m_currentDescriptor->SortChildrenByLayoutOrder();
            m_currentDescriptor = RCPtr<LControlDescriptor>(m_currentDescriptor->Parent);
        }
    } else if (name == u"Skin") {
        const bool wasRead = m_openSkinsRead.empty() || m_openSkinsRead.back();
        if (!m_openSkinsRead.empty())
            m_openSkinsRead.pop_back();
        if (wasRead && m_currentDescriptor && m_currentDescriptor == GetCurrentSkinRoot())
            m_currentDescriptor = nullptr;
    } else if (name == u"Skins") {
        m_inSkins = false;
    } else if (name == u"CreateParamList") {
        if (m_currentDescriptor && m_currentCreateParams)
            m_currentDescriptor->SetCreateParams(m_currentCreateParams);
        // A stray parameter after the list must not change a control's table.
        m_currentCreateParams = nullptr;
    } else if (name == u"CreateParam") {
        // A parameter without text stores nothing.
        if (m_inCreateParam && m_currentCreateParams && !m_pendingText.empty())
            m_currentCreateParams->SetString(m_currentParamId,
                                             WString(m_pendingText.data(), static_cast<int32_t>(m_pendingText.size())));
        m_pendingText.clear();
        m_inCreateParam = false;
    } else if (name == u"Looks") {
        m_inLooks = false;
    } else if (name == u"Parts") {
        m_inParts = false;
    } else if (name == u"Colorizers") {
        m_inColorizers = false;
    }
}

void LControlFactory::XMLCharacterData(const WString& text)
{
    // Expat hands text over in pieces (at entities and line breaks): a text
    // or a parameter's value is all of them.
    const bool wanted = m_stringMode ? m_collectingText && m_currentText : m_inCreateParam && m_currentCreateParams;
    if (wanted)
        m_pendingText.append(text.View());
}

} // namespace QL
