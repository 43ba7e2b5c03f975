#include "platform/resources/Resources.h"

#include <atomic>
#include <optional>

namespace platform::resources {

namespace {

char16_t AsciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

// "#123" -> 123; nothing for a text name (no digits, other characters, or a
// value beyond 16 bits, which a numeric id cannot have).
std::optional<uint32_t> NumericId(std::u16string_view name)
{
    if (name.size() < 2 || name[0] != u'#')
        return std::nullopt;
    uint32_t value = 0;
    for (char16_t c : name.substr(1)) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - u'0');
        if (value > 0xFFFF)
            return std::nullopt;
    }
    return value;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    const auto idA = NumericId(a);
    const auto idB = NumericId(b);
    if (idA || idB)
        return idA == idB;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    }
    return true;
}

std::atomic<const Module*> g_programModule{nullptr};

} // namespace

const Resource* FindResource(const Module* module, std::u16string_view name, std::u16string_view type)
{
    if (!module || !module->resources || name.empty() || type.empty())
        return nullptr;
    for (uint32_t i = 0; i < module->count; ++i) {
        const Resource& resource = module->resources[i];
        if (resource.type && resource.name && SameName(resource.type, type) && SameName(resource.name, name))
            return &resource;
    }
    return nullptr;
}

uint32_t SizeofResource(const Module*, const Resource* resource)
{
    return resource ? resource->size : 0;
}

const void* LockResource(const Resource* resource)
{
    return resource ? resource->data : nullptr;
}

const Module* GetProgramModule()
{
    return g_programModule.load();
}

const Module* RegisterProgramModule(const Module* module)
{
    return g_programModule.exchange(module);
}

} // namespace platform::resources
