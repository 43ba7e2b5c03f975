// The string-table document's elements: tables, strings and the text of the
// requested locale.
#include <ql/ControlFactory.h>

#include "SkinValues.h"

namespace QL {

void LControlFactory::StartStringElement(const WString& name, const XMLAttributes& a)
{
    auto find = [&](const char16_t* attribute) -> const WString* {
        const auto found = a.find(attribute);
        return found == a.end() ? nullptr : &found->second;
    };
    if (name == u"StringTable") {
        const WString* id = find(u"ID");
        // A second table of an ID read before adds to the first.
        m_currentStringTable = &m_stringTables[id ? *id : WString()];
    } else if (name == u"String") {
        // Outside a table there is nothing to add the string to.
        if (!m_currentStringTable)
            return;
        if (const WString* id = find(u"ID"))
            m_currentStringId = *id;
    } else if (name == u"Locale") {
        const WString* lcid = find(u"LCID");
        if (!m_currentStringTable || !lcid)
            return;
        if (SkinValues::ReadInteger(*lcid) != m_requestedLcid)
            return;
        ++m_matchedStrings;
        FlushStringText();
        m_collectingText = true;
        // A key read twice for the locale gets both texts, one after the other.
        m_currentText = &(*m_currentStringTable)[m_currentStringId];
    }
}

void LControlFactory::FlushStringText()
{
    if (m_currentText && !m_pendingText.empty())
        m_currentText->Append(WString(m_pendingText.data(), static_cast<int32_t>(m_pendingText.size())));
    m_pendingText.clear();
}

} // namespace QL
