// The menu-definition format: string-table entries whose keys place an item
// in the top-level menu ("<position>.<name>") or in a named submenu group
// ("<group>.<position>.<name>"); a name ending in "." opens the group of that
// name, "-" is a separator, and the text is "<label>|<status text>".
#include <ql/DebugOutput.h>
#include <ql/MenuDescriptor.h>

#include <climits>
#include <map>
#include <string>
#include <string_view>

namespace QL {

namespace {

using View = std::u16string_view;

constexpr char16_t kDot = u'.';

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Parts between dots: "a..b" has an empty middle part, a trailing dot adds
// no part, a key without a dot is one part.
std::vector<View> SplitKey(View key)
{
    std::vector<View> parts;
    size_t start = 0;
    while (start < key.size()) {
        const size_t dot = key.find(kDot, start);
        if (dot == View::npos) {
            parts.push_back(key.substr(start));
            break;
        }
        parts.push_back(key.substr(start, dot - start));
        start = dot + 1;
    }
    return parts;
}

// Leading decimal digits, saturated (positions only need to compare).
int64_t LeadingNumber(View text, size_t at)
{
    int64_t value = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at)
        value = value >= INT32_MAX ? INT64_C(1) << 40 : value * 10 + (text[at] - u'0');
    return value;
}

// As _wtoi reads: white space, an optional sign, then digits.
int64_t ReadInteger(View text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    const int64_t value = LeadingNumber(text, at);
    return negative ? -value : value;
}

WString ToWString(View text)
{
    return WString(text.data(), static_cast<int32_t>(text.size()));
}

} // namespace

// The accepted entries of one definition: (name, text) pairs of the
// top-level menu and of each named group, in order.
struct LMenuDescriptor::Definition {
    Entries top;
    std::map<WString, Entries> groups;
};

// The state of one build: the groups open on the current path and the items
// made so far, against the limits.
struct LMenuDescriptor::Building {
    std::set<WString> open;
    uint32_t items = 0;
    bool full = false;
    bool tooDeep = false;

    // Whether a submenu may open below the groups open now; false (logged
    // once) past the depth limit.
    bool Deepen(const WString& group)
    {
        if (open.size() < kMaxDefinitionDepth)
            return true;
        if (!tooDeep) {
            tooDeep = true;
            LDebugOutput::Get().Narrow() << "menu definition: submenus nested more than " << kMaxDefinitionDepth
                                         << " deep; group \"" << ToUTF8String(group)
                                         << "\" opens none further" << std::endl;
        }
        return false;
    }

    // Counts one item; false (logged once) when the limit is reached.
    bool Take(const WString& group)
    {
        if (full)
            return false;
        if (items < kMaxDefinitionItems) {
            ++items;
            return true;
        }
        full = true;
        LDebugOutput::Get().Narrow() << "menu definition: more than " << kMaxDefinitionItems
                                     << " items; the rest is left out from "
                                     << (group.IsEmpty() ? std::string("the top-level menu")
                                                         : "group \"" + ToUTF8String(group) + "\"")
                                     << std::endl;
        return false;
    }
};

RCPtr<LMenuDescriptor> LMenuDescriptor::BuildFromEntries(const Entries& entries)
{
    Definition definition;
    for (const StringPair& entry : entries) {
        const View key = entry.first.View();
        const std::vector<View> parts = SplitKey(key);
        if (parts.size() < 2 || parts[0].empty())
            continue;
        Entries* list;
        int64_t position;
        size_t namePart;
        if (IsDigit(parts[0][0])) {
            list = &definition.top;
            position = LeadingNumber(parts[0], 0);
            namePart = 1;
        } else {
            // A group exists once named, even when this entry is dropped.
            list = &definition.groups[ToWString(parts[0])];
            position = ReadInteger(parts[1]);
            namePart = 2;
        }
        WString name;
        if (namePart < parts.size()) {
            name = ToWString(parts[namePart]);
            if (key.back() == kDot)
                name += kDot;
        }
        // Positions must run 0, 1, 2, ... in key order.
        if (position != static_cast<int64_t>(list->size()))
            continue;
        list->emplace_back(name, entry.second);
    }
    RCPtr<LMenuDescriptor> menu = Create();
    Building building;
    BuildItems(definition.top, WString(), definition, *menu, building);
    return menu;
}

void LMenuDescriptor::BuildItems(const Entries& list, const WString& group, const Definition& definition,
                                 LMenuDescriptor& menu, Building& building)
{
    menu.Clear();
    for (const auto& [name, text] : list) {
        const int32_t bar = text.Find(u'|');
        const WString label = bar < 0 ? text : text.Left(bar);
        const WString status = bar < 0 ? WString() : text.Mid(bar + 1);
        const uint32_t end = menu.GetItemCount();
        if (!name.IsEmpty() && name.GetAt(name.GetLength() - 1) == kDot) {
            View opened = name.View();
            while (!opened.empty() && opened.back() == kDot)
                opened.remove_suffix(1);
            const WString groupName = ToWString(opened);
            const auto found = definition.groups.find(groupName);
            // An opener of a group already open above it would recurse for
            // ever: it is dropped like an opener of a missing group.
            if (found == definition.groups.end() || building.open.count(groupName) || !building.Deepen(group))
                continue;
            if (!building.Take(group))
                return;
            RCPtr<LMenuItemDescriptor> item = LMenuItemDescriptor::Create(label, WString(), true, false);
            item->mStatusText = status;
            // Filled before it is inserted: filling clears the item, and with
            // it a parent link it already had.
            building.open.insert(groupName);
            BuildItems(found->second, groupName, definition, *item, building);
            building.open.erase(groupName);
            menu.InsertItem(end, item);
        } else if (!building.Take(group)) {
            return;
        } else if (name == u"-") {
            menu.InsertSeparator(end);
        } else {
            RCPtr<LMenuItemDescriptor> item = LMenuItemDescriptor::Create(label, name, true, false);
            item->mStatusText = status;
            menu.InsertItem(end, item);
        }
    }
}

std::vector<LMenuDescriptor::Entries> LMenuDescriptor::GetContextMenuEntries(const LStringTable& table)
{
    static const WString kPrefix(u"CONTEXT_MENU");
    Entries all;
    table.GetEntriesWithPrefix(kPrefix, all);

    std::vector<Entries> menus;
    const int32_t prefixLength = kPrefix.GetLength();
    bool single = false;
    for (const StringPair& entry : all)
        single = single || (entry.first.GetLength() > prefixLength && entry.first.GetAt(prefixLength) == kDot);
    if (single) {
        menus.emplace_back();
        for (const StringPair& entry : all) {
            if (entry.first.GetLength() > prefixLength && entry.first.GetAt(prefixLength) == kDot)
                menus.back().emplace_back(entry.first.Mid(prefixLength + 1), entry.second);
        }
        return menus;
    }
    // One menu per name before the first dot, in ascending order of names.
    std::map<WString, Entries> named;
    for (const StringPair& entry : all) {
        const int32_t dot = entry.first.Find(kDot);
        if (dot < 0)
            continue;
        named[entry.first.Left(dot)].emplace_back(entry.first.Mid(dot + 1), entry.second);
    }
    for (auto& [name, entries] : named)
        menus.push_back(std::move(entries));
    return menus;
}

} // namespace QL
