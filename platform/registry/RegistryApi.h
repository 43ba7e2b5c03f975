#pragma once
// The registry the USB updater reads the audio driver's facts from and writes
// its automatic-update switch to: hives of keys, each key holding named values
// of a type (the registry's own type numbers) and raw bytes.
//
// Contract:
// - Key paths are UTF-8 with "\" between the parts; an empty part (a leading,
//   doubled or trailing "\") names no key. Key and value names match without
//   regard to ASCII case.
// - `view64` selects the 64-bit view. A native 64-bit process has one view,
//   so the file backend ignores it; the memory backend keeps the views apart
//   so that tests can tell which one was asked for.
// - Every call is safe from any thread; a write is all or nothing (a failed
//   write leaves the value that was there).
// - A value holds at most kMaxValueBytes bytes: a larger one is refused when
//   written, and one found larger is no value of ours (Failed) and is not
//   read into memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::registry {

enum class Hive : int32_t { ClassesRoot = 0, CurrentUser = 1, LocalMachine = 2, Users = 3 };

// Value types, numbered as the registry numbers them.
inline constexpr uint32_t kTypeString = 1;  // UTF-16LE text with its NUL
inline constexpr uint32_t kTypeBinary = 3;
inline constexpr uint32_t kTypeDword = 4;

struct KeyName
{
    Hive hive = Hive::LocalMachine;
    std::string path;
    bool view64 = false;
};

enum class Status { Ok, NotFound, AccessDenied, Failed };

// The registry's own limit for one value (its standard format).
inline constexpr size_t kMaxValueBytes = 1024 * 1024;

class RegistryApi
{
public:
    virtual ~RegistryApi() = default;
    // Ok when the key exists (opened for reading).
    virtual Status OpenKey(const KeyName& key) = 0;
    // Opens the key for writing, creating it and its parents when missing.
    virtual Status CreateKey(const KeyName& key) = 0;
    virtual Status QueryValue(const KeyName& key, const std::string& name, uint32_t& type,
                              std::vector<uint8_t>& data) = 0;
    // The key must exist (CreateKey first).
    virtual Status SetValue(const KeyName& key, const std::string& name, uint32_t type,
                            const std::vector<uint8_t>& data) = 0;
};

// Splits a key path into its parts; false for a path with an empty part.
bool SplitKeyPath(const std::string& path, std::vector<std::string>& parts);
// ASCII letters folded to lower case.
std::string FoldCase(const std::string& text);

// The environment variable that moves every hive of the file backend below
// one folder (<root>/HKEY_LOCAL_MACHINE, ...).
inline constexpr char kRegistryRootVariable[] = "QL_REGISTRY_ROOT";

// The registry in use: the installed one, else the file backend (made on
// first use, for the life of the process).
std::shared_ptr<RegistryApi> CurrentRegistry();
// Makes `registry` the one CurrentRegistry returns; null returns to the default.
void InstallRegistry(std::shared_ptr<RegistryApi> registry);

class ScopedRegistry
{
public:
    explicit ScopedRegistry(std::shared_ptr<RegistryApi> registry);
    ~ScopedRegistry();
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

private:
    std::shared_ptr<RegistryApi> m_previous;
};

} // namespace platform::registry
