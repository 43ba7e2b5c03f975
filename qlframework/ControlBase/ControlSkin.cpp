// A control set up from its skin: descriptor, looks, children, attributes,
// texts from its string table, label and font.
#include <ql/Control.h>

#include <ql/ApplicationServices.h>
#include <ql/ControlFactory.h>
#include <ql/NotificationCenterManager.h>
#include <ql/RootWindow.h>
#include <ql/WideCRT.h>

#include <cmath>

namespace QL {

bool LControl::ReadsTrue(const ConstRCPtr<LStringTable>& params, const char16_t* key, bool& present)
{
    WString text;
    present = params && params->GetString(WString(key), text);
    return present && text.Trim().ToLower() == WString(u"true");
}

ConstRCPtr<LStringTable> LControl::GetStringTable() const
{
    return m_stringTable;
}

WString LControl::GetLocalizedString(const WString& key) const
{
    WString text;
    const ConstRCPtr<LStringTable> table = GetStringTable();
    if (table)
        table->GetString(key, text);
    return text;
}

QLRESULT LControl::AdjustWindowRect(RectD&)
{
    return S_OK;
}

QLRESULT LControl::OnDescriptorApplied()
{
    return S_OK;
}

QLRESULT LControl::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!descriptor)
        return E_INVALIDARG;
    const bool skinChange = m_skinned;
    bool wasVisible = true;
    bool wasEnabled = true;
    if (skinChange && m_layout) {
        wasVisible = m_layout->IsVisible;
        wasEnabled = m_layout->IsEnabled;
        SetClipToParent(true);
    }

    // 2. Each control owns a copy of its layout: later changes never touch
    // the skin.
    m_descriptor = descriptor;
    m_layout = descriptor->Layout ? descriptor->Layout->Clone() : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    // The parent's paint and tab orders read this layout.
    if (m_parent)
        m_parent->m_children.Changed();

    // 3. A top-level control is always shown.
    const bool topLevel = !m_parent && m_rootWindow;
    if (topLevel) {
        m_layout->IsVisible = true;
        if (skinChange) {
            const PointL client = m_rootWindow->GetClientSize();
            RectD rect{0, 0, static_cast<double>(client.x), static_cast<double>(client.y)};
            if (AdjustWindowRect(rect) == S_FALSE)
                m_rootWindow->ResizeClientArea(Geometry::DoubleToInt(rect.width), Geometry::DoubleToInt(rect.height));
        }
    }

    // 4. A skin change keeps the visibility and enabled state the program set.
    if (skinChange) {
        m_layout->IsEnabled = wasEnabled;
        if (m_layout->IsVisible != wasVisible) {
            m_layout->IsVisible = !wasVisible;
            SetVisible(wasVisible);
        }
        bool present = false;
        const bool notFocusable = ReadsTrue(descriptor->CreateParams, u"NOT_FOCUSABLE", present);
        SetNotFocusable(present ? notFocusable : m_layout->TabStop < 0);
    }

    // 5. Looks, one per entry of the skin's look list (an absent entry keeps
    // its place as null).
    m_looks.RemoveAll();
    m_lookWeights.clear();
    if (descriptor->Skin && descriptor->Skin->LookList) {
        const LLookList& list = *descriptor->Skin->LookList;
        const bool wrap = m_layout->TextOverflowXType == OverflowWrap;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            AddLook(list[i] ? LLook::Create(list[i], wrap) : RCPtr<LLook>());
    }

    // 6. Font.
    if (descriptor->Skin) {
        const LSkinDescriptor& skin = *descriptor->Skin;
        m_fontInheritsFromParent = skin.FontInheritsFromParent;
        ApplyFontSettings(skin.FontName, skin.FontSize, skin.FontStyle, skin.FontSizeIsRelative);
    } else {
        m_fontInheritsFromParent = false;
        ApplyFontSettings(WString(), 0, -1, false);
    }

    // 7. Label.
    if (skinChange) {
        for (uint32_t i = m_looks.GetCount(); i-- > 0;)
            if (m_looks[i])
                m_looks[i]->SetText(m_labelText);
    } else if (GetStringTable()) {
        ChangeText(GetLocalizedString(WString(u"LABEL")), false);
    }

    // 8.
    if (!m_layout->ClipToParent && m_parent)
        m_parent->AddUnclippedCount(1);

    // 9.
    RCPtrArray<LControl, 1, 0> previous;
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        previous.AddItem(m_children.GetAt(i, 0));
    m_children.RemoveAll();
    m_rect = RectD{};
    UpdateLayout();

    // 10.
    if (skinChange) {
        m_reskinInProgress = true;
        for (uint32_t d = 0; d < descriptor->Children.GetCount(); ++d) {
            const ConstRCPtr<LControlDescriptor> childDescriptor = descriptor->Children[d];
            if (!childDescriptor)
                continue;
            for (uint32_t i = 0; i < previous.GetCount(); ++i) {
                if (previous[i]->m_name == childDescriptor->Name) {
                    RCPtr<LControl> child;
                    previous.RemoveItem(i, child);
                    AddChild(child, childDescriptor);
                    break;
                }
            }
        }
        m_reskinInProgress = false;
        if (m_children.GetCount() > 0)
            UpdateLayout();
        UpdateConditions();
    } else {
        SelectLook(0);
        m_conditionsParam->PreviousConditions = m_conditionsParam->CurrentConditions;
        m_conditionsParam->CurrentConditions = GetConditions();
        m_conditionsParam->Point = m_pressPoint;
    }

    // 11.
    if (skinChange) {
        OnDescriptorApplied();
        m_children.Changed();
        if (!m_parent && m_rootWindow) {
            UpdateLayout();
            InvalidateWhole();
        }
    }
    return S_OK;
}

QLRESULT LControl::CreateChildren(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    m_children.RemoveAll();
    const RCPtr<LControlFactory> factory = GetApplicationServices().GetControlFactory();
    if (descriptor && factory) {
        const RCPtr<LControl> self(this);
        for (uint32_t i = 0; i < descriptor->Children.GetCount(); ++i) {
            const ConstRCPtr<LControlDescriptor> child = descriptor->Children[i];
            if (!child)
                continue;
            bool present = false;
            if (ReadsTrue(child->CreateParams, u"DEFER_CREATE", present))
                continue;
            // The new control joins this list through its constructor.
            factory->CreateControlFromDescriptor(child, self);
        }
    }
    UpdateLayout();
    return S_OK;
}

QLRESULT LControl::Initialize()
{
    m_appCenter = LNotificationCenterManager::GetApplicationCenter();
    if (!m_handler)
        m_handler = LNotificationHandler<LControl>::Create(this);
    ReadAttributes();
    const ConstRCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return S_OK;
    m_toolTipText = GetLocalizedString(WString(u"TOOLTIP"));
    m_localHotKeys.LoadFromStringTable(table, WString(u"LHK"));
    std::vector<StringPair> hotKeys;
    table->GetEntriesWithPrefix(WString(u"LHK."), hotKeys);
    if (m_parent && !hotKeys.empty()) {
        m_handler->AddHandler(&LControl::OnSiblingKeyNotification, m_parent, nid::kSiblingKey);
        m_handler->RegisterDirectHandler(&LControl::OnSiblingKeyNotification, nid::kSiblingKey);
    }
    return S_OK;
}

QLRESULT LControl::ReadAttributes()
{
    const ConstRCPtr<LStringTable> params = m_descriptor ? m_descriptor->CreateParams : ConstRCPtr<LStringTable>();
    WString text;
    if (params && params->GetString(WString(u"INITIAL_VALUE"), text))
        SetValue(StrToDouble(text.c_str()));
    bool present = false;
    const bool notFocusable = ReadsTrue(params, u"NOT_FOCUSABLE", present);
    SetNotFocusable(present ? notFocusable : (m_layout && m_layout->TabStop < 0));
    const bool useParent = ReadsTrue(params, u"USE_PARENT_TOOLTIP", present);
    if (present)
        m_useParentToolTip = useParent;
    const bool wantsTab = ReadsTrue(params, u"WANTS_TAB", present);
    if (present)
        m_wantsTab = wantsTab;
    return S_OK;
}

// --- Label text and font ----------------------------------------------------------

QLRESULT LControl::SetText(const WString& text)
{
    return ChangeText(text, true) ? S_OK : S_FALSE;
}

bool LControl::ChangeText(const WString& text, bool relayout)
{
    if (text == m_labelText)
        return false;
    if (!m_parent && m_rootWindow)
        m_rootWindow->SetTitle(text);
    m_labelText = text;
    for (uint32_t i = m_looks.GetCount(); i-- > 0;)
        if (m_looks[i])
            m_looks[i]->SetText(text);
    if (relayout && m_layout) {
        const bool xSized = !m_layout->XMinSize.Bound && m_layout->TextOverflowXType != OverflowClip;
        const bool ySized = !m_layout->YMinSize.Bound && m_layout->TextOverflowYType != OverflowClip;
        if (xSized || ySized)
            UpdateLayout();
    }
    InvalidateWhole();
    return true;
}

QLRESULT LControl::SetFont(const ConstRCPtr<LFont>& font)
{
    if (!font)
        return E_INVALIDARG;
    for (uint32_t i = m_looks.GetCount(); i-- > 0;)
        if (m_looks[i])
            m_looks[i]->SetFont(font);
    if (font.Get() == m_font.Get())
        return S_FALSE;
    m_font = font;
    m_fontNameInherited = m_fontSizeInherited = m_fontStyleInherited = false;
    OnFontRefreshed();
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        const RCPtr<LControl> child = m_children.GetAt(i, 0);
        child->RefreshInheritedFont();
    }
    UpdateLayout();
    InvalidateWhole();
    return S_OK;
}

QLRESULT LControl::ApplyFontSettings(const WString& name, float size, int32_t style, bool sizeIsRelative)
{
    WString baseName;
    float baseSize = 0;
    int32_t baseStyle = 0;
    if (m_fontInheritsFromParent && m_parent && m_parent->m_font) {
        baseName = m_parent->m_font->GetName();
        baseSize = m_parent->m_font->GetSize();
        baseStyle = m_parent->m_font->GetStyle();
    } else {
        GetApplicationServices().GetDefaultFont(baseName, baseSize, baseStyle);
    }
    const bool nameInherited = name.IsEmpty();
    // A relative size always scales the inherited one: taken literally it
    // would make a font of a point or two.
    const bool sizeInherited = !(size > 0) || m_fontSizeInherited || sizeIsRelative;
    const bool styleInherited = style == -1;
    const WString finalName = nameInherited ? baseName : name;
    float finalSize = size;
    if (sizeInherited)
        finalSize = (sizeIsRelative && size > 0) ? baseSize * size : baseSize;
    const int32_t finalStyle = styleInherited ? baseStyle : style;
    const ConstRCPtr<LFont> font = LFont::Create(finalName, finalSize, finalStyle);
    const QLRESULT result = SetFont(font);
    if (Succeeded(result)) {
        m_fontNameInherited = nameInherited;
        m_fontSizeInherited = sizeInherited;
        m_fontStyleInherited = styleInherited;
        m_fontSizeRelative = sizeIsRelative;
        m_fontRelativeFactor = size;
    }
    return result;
}

QLRESULT LControl::RefreshInheritedFont()
{
    if (!m_fontInheritsFromParent || !(m_fontNameInherited || m_fontSizeInherited || m_fontStyleInherited))
        return S_FALSE;
    const WString name = m_fontNameInherited ? WString() : (m_font ? m_font->GetName() : WString());
    const float size = m_fontSizeInherited ? (m_fontSizeRelative ? m_fontRelativeFactor : 0.0f)
                                           : (m_font ? m_font->GetSize() : 0.0f);
    const int32_t style = m_fontStyleInherited ? -1 : (m_font ? m_font->GetStyle() : -1);
    return ApplyFontSettings(name, size, style, m_fontSizeRelative);
}

// --- Looks ---------------------------------------------------------------------------

QLRESULT LControl::AddLook(const RCPtr<LLook>& look)
{
    m_looks.AddItem(look);
    if (m_lookWeights.size() < m_looks.GetCount())
        m_lookWeights.push_back(0.0f);
    if (look) {
        look->SetSize(Geometry::DoubleToInt(m_rect.width), Geometry::DoubleToInt(m_rect.height));
        look->SetText(m_labelText);
        if (m_font)
            look->SetFont(m_font);
    }
    return S_OK;
}

QLRESULT LControl::SetLookWeight(int32_t index, float weight, bool exclusive)
{
    if (index < 0 || static_cast<size_t>(index) >= m_lookWeights.size())
        return E_INVALIDARG;
    bool changed = false;
    // NaN fails both bounds tests and is never stored.
    if (weight >= 0.0f && weight <= 1.0f && m_lookWeights[static_cast<size_t>(index)] != weight) {
        m_lookWeights[static_cast<size_t>(index)] = weight;
        changed = true;
    }
    if (exclusive)
        for (size_t i = 0; i < m_lookWeights.size(); ++i)
            if (i != static_cast<size_t>(index) && m_lookWeights[i] != 0.0f) {
                m_lookWeights[i] = 0.0f;
                changed = true;
            }
    if (changed)
        InvalidateWhole();
    return S_OK;
}

QLRESULT LControl::SelectLook(int32_t index)
{
    return SetLookWeight(index, 1.0f, true);
}

float LControl::GetLookWeight(uint32_t index) const
{
    return index < m_lookWeights.size() ? m_lookWeights[index] : 0.0f;
}

RCPtr<LLook> LControl::GetLook(int32_t index) const
{
    if (index >= 0 && static_cast<uint32_t>(index) < m_looks.GetCount())
        return m_looks[static_cast<uint32_t>(index)];
    for (uint32_t i = 0; i < m_looks.GetCount(); ++i)
        if (m_looks[i] && GetLookWeight(i) > 0.0f)
            return m_looks[i];
    for (uint32_t i = 0; i < m_looks.GetCount(); ++i)
        if (m_looks[i])
            return m_looks[i];
    return nullptr;
}

int32_t LControl::GetActiveLookIndex() const
{
    for (uint32_t i = 0; i < m_looks.GetCount(); ++i)
        if (m_looks[i] && GetLookWeight(i) > 0.0f)
            return static_cast<int32_t>(i);
    return -1;
}

uint32_t LControl::GetColorAtPoint(const PointL& point, int32_t lookIndex) const
{
    if (lookIndex < 0 || static_cast<uint32_t>(lookIndex) >= m_looks.GetCount() || !m_looks[static_cast<uint32_t>(lookIndex)])
        return kTransparentWhite;
    return m_looks[static_cast<uint32_t>(lookIndex)]->GetColorAtPoint(point);
}

} // namespace QL
