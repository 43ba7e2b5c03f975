#include <ql/CursorNames.h>

#include <ql/StringT.h>

#include <mutex>
#include <vector>

namespace QL {

namespace {

// Names in id order (id = index + 1); the known ones first, others appended
// as they are asked for. Never shrinks, so an id stays valid for good.
struct Registry
{
    std::mutex lock;
    std::vector<WString> names;

    Registry()
    {
        for (const char16_t* name : kCursorNames)
            names.emplace_back(name);
    }
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

int32_t GetCursorId(const WString& name)
{
    if (name.IsEmpty())
        return 0;
    Registry& r = GetRegistry();
    const std::lock_guard<std::mutex> hold(r.lock);
    for (size_t i = 0; i < r.names.size(); ++i)
        if (r.names[i] == name)
            return static_cast<int32_t>(i + 1);
    r.names.push_back(name);
    return static_cast<int32_t>(r.names.size());
}

WString GetCursorName(int32_t id)
{
    Registry& r = GetRegistry();
    const std::lock_guard<std::mutex> hold(r.lock);
    if (id <= 0 || static_cast<size_t>(id) > r.names.size())
        return WString();
    return r.names[static_cast<size_t>(id) - 1];
}

} // namespace QL
