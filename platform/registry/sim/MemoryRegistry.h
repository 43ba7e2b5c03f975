#pragma once
// A registry held in memory, for tests and the simulated mixer. The 32- and
// 64-bit views are kept apart, every write is journalled, and a hive can be
// made to refuse writes, as a machine hive does for a user without the right.
#include <platform/registry/RegistryApi.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace platform::registry {

class MemoryRegistry final : public RegistryApi
{
public:
    struct Write
    {
        KeyName key;
        std::string name;
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };

    Status OpenKey(const KeyName& key) override;
    Status CreateKey(const KeyName& key) override;
    Status QueryValue(const KeyName& key, const std::string& name, uint32_t& type, std::vector<uint8_t>& data) override;
    Status SetValue(const KeyName& key, const std::string& name, uint32_t type, const std::vector<uint8_t>& data) override;

    // Creates the key and sets the value, whatever the write refusals say.
    void Put(const KeyName& key, const std::string& name, uint32_t type, const std::vector<uint8_t>& data);
    // A text value in its stored form (UTF-16LE with its NUL; ASCII only).
    void PutText(const KeyName& key, const std::string& name, const std::string& ascii);

    // From now on, CreateKey and SetValue in this hive give AccessDenied.
    void RefuseWrites(Hive hive, bool refuse = true);

    // Every successful SetValue, in order.
    std::vector<Write> GetWrites() const;
    bool HasKey(const KeyName& key) const;

private:
    using KeyId = std::tuple<int32_t, bool, std::string>;  // hive, view, folded path
    struct Value
    {
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };

    static bool MakeId(const KeyName& key, KeyId& id);
    void CreateLocked(const KeyId& id);

    mutable std::mutex m_lock;
    std::map<KeyId, std::map<std::string, Value>> m_keys;
    std::set<int32_t> m_refusedHives;
    std::vector<Write> m_writes;
};

} // namespace platform::registry
