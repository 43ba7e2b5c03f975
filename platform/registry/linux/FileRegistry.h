#pragma once
// The registry as files: one folder per hive, one folder per key below it and
// one file per value ("@" and the value's name; 4 bytes of type, little-
// endian, then the data). Names are stored folded to lower case, with every
// byte outside [a-z0-9_-{}] written as %XX, so no name can climb out of its
// hive. A value is written to a temporary file in its key's folder and
// renamed over the old one: readers see the old value or the new one, never
// part of one. The writer holds a lock on its temporary file; one that no
// live writer holds was left by a writer killed mid-write, and the next write
// of that value removes it.
//
// The machine's hives (every hive but the user's) are readable by all: files
// 0644, key folders 0755, as an administrator writes what every user reads.
// The user's hive is private: 0600 and 0700. These modes hold whatever the
// umask.
//
// Where the hives live: the per-user hive under $XDG_CONFIG_HOME (else
// ~/.config), the others under a system folder; or all below the folder in
// QL_REGISTRY_ROOT when it is set.
#include <platform/registry/RegistryApi.h>

#include <array>
#include <atomic>
#include <string>

namespace platform::registry {

class FileRegistry final : public RegistryApi
{
public:
    struct Options
    {
        // The folder of each hive, by hive index.
        std::array<std::string, 4> hiveFolders;
    };

    // Every hive below `root` (<root>/HKEY_LOCAL_MACHINE, ...).
    static Options OptionsBelow(const std::string& root);
    // QL_REGISTRY_ROOT, else the XDG and system folders.
    static Options DefaultOptions();

    explicit FileRegistry(Options options);

    Status OpenKey(const KeyName& key) override;
    Status CreateKey(const KeyName& key) override;
    Status QueryValue(const KeyName& key, const std::string& name, uint32_t& type, std::vector<uint8_t>& data) override;
    Status SetValue(const KeyName& key, const std::string& name, uint32_t type, const std::vector<uint8_t>& data) override;

    // Makes writes to a hive fail with `error` (an errno value; 0 stops it):
    // CreateKey is refused, and SetValue fails after writing its temporary
    // file, as a rename without the right would. Lets tests reach the
    // failure paths whatever user they run as.
    void InjectWriteFailure(Hive hive, int error);

    // The folder of a key and the file of a value; empty for a bad name.
    std::string KeyFolder(const KeyName& key) const;
    static std::string ValueFileName(const std::string& name);
    // The name of a value's temporary files, without their 6 random characters.
    static std::string TemporaryPrefix(const std::string& name);

private:
    int InjectedError(Hive hive) const;

    Options m_options;
    std::array<std::atomic<int>, 4> m_injected{};
};

} // namespace platform::registry
