#include <platform/registry/sim/MemoryRegistry.h>

namespace platform::registry {

bool MemoryRegistry::MakeId(const KeyName& key, KeyId& id)
{
    std::vector<std::string> parts;
    const auto hive = static_cast<int32_t>(key.hive);
    if (hive < 0 || hive > 3 || !SplitKeyPath(key.path, parts))
        return false;
    std::string folded;
    for (const std::string& part : parts) {
        folded += '\\';
        folded += FoldCase(part);
    }
    id = KeyId(hive, key.view64, folded);
    return true;
}

void MemoryRegistry::CreateLocked(const KeyId& id)
{
    // Parents exist whenever a child does, as in the registry.
    const std::string& path = std::get<2>(id);
    std::string::size_type at = 0;
    while ((at = path.find('\\', at + 1)) != std::string::npos)
        m_keys[KeyId(std::get<0>(id), std::get<1>(id), path.substr(0, at))];
    m_keys[id];
}

Status MemoryRegistry::OpenKey(const KeyName& key)
{
    KeyId id;
    if (!MakeId(key, id))
        return Status::Failed;
    std::lock_guard<std::mutex> lock(m_lock);
    return std::get<2>(id).empty() || m_keys.count(id) != 0 ? Status::Ok : Status::NotFound;
}

Status MemoryRegistry::CreateKey(const KeyName& key)
{
    KeyId id;
    if (!MakeId(key, id))
        return Status::Failed;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_refusedHives.count(std::get<0>(id)) != 0)
        return Status::AccessDenied;
    CreateLocked(id);
    return Status::Ok;
}

Status MemoryRegistry::QueryValue(const KeyName& key, const std::string& name, uint32_t& type,
                                  std::vector<uint8_t>& data)
{
    KeyId id;
    if (!MakeId(key, id))
        return Status::Failed;
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_keys.find(id);
    if (found == m_keys.end())
        return Status::NotFound;
    const auto value = found->second.find(FoldCase(name));
    if (value == found->second.end())
        return Status::NotFound;
    type = value->second.type;
    data = value->second.data;
    return Status::Ok;
}

Status MemoryRegistry::SetValue(const KeyName& key, const std::string& name, uint32_t type,
                                const std::vector<uint8_t>& data)
{
    KeyId id;
    if (!MakeId(key, id) || data.size() > kMaxValueBytes)
        return Status::Failed;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_refusedHives.count(std::get<0>(id)) != 0)
        return Status::AccessDenied;
    const auto found = m_keys.find(id);
    if (found == m_keys.end())
        return Status::NotFound;
    found->second[FoldCase(name)] = Value{type, data};
    m_writes.push_back(Write{key, name, type, data});
    return Status::Ok;
}

void MemoryRegistry::Put(const KeyName& key, const std::string& name, uint32_t type, const std::vector<uint8_t>& data)
{
    KeyId id;
    if (!MakeId(key, id))
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    CreateLocked(id);
    m_keys[id][FoldCase(name)] = Value{type, data};
}

void MemoryRegistry::PutText(const KeyName& key, const std::string& name, const std::string& ascii)
{
    std::vector<uint8_t> data;
    for (const char c : ascii) {
        data.push_back(static_cast<uint8_t>(c));
        data.push_back(0);
    }
    data.push_back(0);
    data.push_back(0);
    Put(key, name, kTypeString, data);
}

void MemoryRegistry::RefuseWrites(Hive hive, bool refuse)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (refuse)
        m_refusedHives.insert(static_cast<int32_t>(hive));
    else
        m_refusedHives.erase(static_cast<int32_t>(hive));
}

std::vector<MemoryRegistry::Write> MemoryRegistry::GetWrites() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_writes;
}

bool MemoryRegistry::HasKey(const KeyName& key) const
{
    KeyId id;
    if (!MakeId(key, id))
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_keys.count(id) != 0;
}

} // namespace platform::registry
