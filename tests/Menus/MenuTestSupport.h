#pragma once
// A menu tree written as one line, so that whole trees compare in a table:
// items separated by ", ", "label=command" for a plain item (the command
// left out when empty), "|status" when there is a status text, "-" for a
// separator and "label(...)" for an item with a submenu.
#include "TextHelpers.h"

#include <ql/MenuDescriptor.h>

#include <string>
#include <utility>
#include <vector>

namespace menu_test {

inline std::string Dump(const QL::LMenuDescriptor& menu)
{
    std::string text;
    for (uint32_t i = 0; i < menu.GetItemCount(); ++i) {
        const QL::LMenuItemDescriptor& item = *menu.GetItem(i);
        if (i > 0)
            text += ", ";
        if (item.mIsSeparator) {
            text += "-";
            continue;
        }
        text += qltest::U8(item.mLabel);
        if (!item.mCommand.IsEmpty())
            text += "=" + qltest::U8(item.mCommand);
        if (!item.mStatusText.IsEmpty())
            text += "|" + qltest::U8(item.mStatusText);
        if (item.HasSubmenu())
            text += "(" + Dump(item) + ")";
    }
    return text;
}

inline QL::LMenuDescriptor::Entries Entries(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    QL::LMenuDescriptor::Entries entries;
    for (const auto& [key, text] : pairs)
        entries.emplace_back(qltest::W(key), qltest::W(text));
    return entries;
}

} // namespace menu_test
