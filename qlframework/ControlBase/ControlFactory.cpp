#include <ql/ControlFactory.h>
#include <ql/Control.h>

#include "ControlFactoryState.h"

namespace QL {

LControlFactory::LControlFactory(const WString& applicationName) : m_applicationName(applicationName) {}

LControlFactory::~LControlFactory()
{
    ReleaseAllTrees();
}

void LControlFactory::ReleaseAllTrees()
{
    m_currentDescriptor = nullptr;
    for (uint32_t i = 0; i < m_skins.GetCount(); ++i)
        LControlDescriptor::ReleaseTree(m_skins[i]);
    m_skins.RemoveAll();
}

LControlFactory::Snapshot LControlFactory::TakeSnapshot() const
{
    Snapshot s;
    s.ApplicationName = m_applicationName;
    for (uint32_t i = 0; i < m_skins.GetCount(); ++i)
        s.Skins.emplace_back(m_skins[i]);
    s.StringTables = m_stringTables;
    s.Colorizers = m_colorizers;
    s.Parts = m_parts;
    s.Looks = m_looks;
    s.LookLists = m_lookLists;
    s.FontTranslations = m_fontTranslations;
    return s;
}

void LControlFactory::Restore(Snapshot& s)
{
    m_currentDescriptor = nullptr;
    m_currentLook = nullptr;
    m_currentLookList = nullptr;
    m_currentCreateParams = nullptr;
    m_currentStringTable = nullptr;
    m_currentText = nullptr;
    // Trees begun by the failed load are dropped; the earlier ones stay whole.
    for (uint32_t i = static_cast<uint32_t>(s.Skins.size()); i < m_skins.GetCount(); ++i)
        LControlDescriptor::ReleaseTree(m_skins[i]);
    m_skins.SetCount(static_cast<uint32_t>(s.Skins.size()));
    m_applicationName = s.ApplicationName;
    m_stringTables = std::move(s.StringTables);
    m_colorizers = std::move(s.Colorizers);
    m_parts = std::move(s.Parts);
    m_looks = std::move(s.Looks);
    m_lookLists = std::move(s.LookLists);
    m_fontTranslations = std::move(s.FontTranslations);
}

ConstRCPtr<LControlDescriptor> LControlFactory::GetCurrentSkinRoot() const
{
    if (m_currentSkinIndex < 0 || static_cast<uint32_t>(m_currentSkinIndex) >= m_skins.GetCount())
        return nullptr;
    return m_skins[static_cast<uint32_t>(m_currentSkinIndex)];
}

namespace {

template <class Map>
typename Map::mapped_type FindIn(const Map& map, const WString& name)
{
    const auto found = map.find(name);
    return found == map.end() ? typename Map::mapped_type() : found->second;
}

} // namespace

ConstRCPtr<LColorizer> LControlFactory::FindColorizer(const WString& name) const
{
    return FindIn(m_colorizers, name);
}

ConstRCPtr<LVisualPartDescriptor> LControlFactory::FindPart(const WString& name) const
{
    return FindIn(m_parts, name);
}

ConstRCPtr<LLookDescriptor> LControlFactory::FindLook(const WString& name) const
{
    return FindIn(m_looks, name);
}

ConstRCPtr<LLookList> LControlFactory::FindLookList(const WString& name) const
{
    return FindIn(m_lookLists, name);
}

ConstRCPtr<LControlDescriptor> LControlFactory::FindControlDescriptor(const WString& name) const
{
    const ConstRCPtr<LControlDescriptor> root = GetCurrentSkinRoot();
    if (!root)
        return nullptr;
    for (uint32_t i = root->Children.GetCount(); i-- > 0;)
        if (root->Children[i] && root->Children[i]->Name == name)
            return root->Children[i];
    return nullptr;
}

RCPtr<LControlDescriptor> LControlFactory::CloneControlDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor,
                                                                  const ConstRCPtr<LLayoutDescriptor>& layout,
                                                                  const WString& newName) const
{
    if (!descriptor)
        return nullptr;
    RCPtr<LControlDescriptor> copy(new LControlDescriptor(*descriptor));
    copy->Name = newName;
    copy->SetLayout(layout);
    return copy;
}

QLRESULT LControlFactory::GetSkinFont(WString& name, float& size, int32_t& style) const
{
    const ConstRCPtr<LControlDescriptor> root = GetCurrentSkinRoot();
    if (!root || !root->Skin)
        return S_FALSE;
    const LSkinDescriptor& skin = *root->Skin;
    bool any = false;
    if (!skin.FontName.IsEmpty()) {
        name = skin.FontName;
        any = true;
    }
    if (skin.FontSize >= 1.0f) {
        size = skin.FontSize;
        any = true;
    }
    if (skin.FontStyle != -1) {
        style = skin.FontStyle;
        any = true;
    }
    return any ? S_OK : S_FALSE;
}

ConstRCPtr<LStringTable> LControlFactory::FindStringTable(const WString& tableId) const
{
    const auto found = m_stringTables.find(tableId);
    if (found == m_stringTables.end())
        return nullptr;
    return ConstRCPtr<LStringTable>(new LStringTable(found->second));
}

ConstRCPtr<LStringTable> LControlFactory::FindStringTable(const LControl* parent, const WString& name) const
{
    return FindStringTable(GetControlStringTableId(parent ? parent->GetDescriptor().Get() : nullptr, name));
}

ConstRCPtr<LStringTable> LControlFactory::GetApplicationStringTable() const
{
    return FindStringTable(WString(u"|") + m_applicationName);
}

ConstRCPtr<LStringTable> LControlFactory::GetFrameworkStringTable() const
{
    return FindStringTable(WString(u"Framework"));
}

WString LControlFactory::GetControlStringTableId(const LControlDescriptor* parentDescriptor, const WString& name) const
{
    WString id = parentDescriptor ? parentDescriptor->Class : m_applicationName;
    id += WString(u"|");
    id += name;
    return id;
}

} // namespace QL
