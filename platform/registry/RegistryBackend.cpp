#include <platform/registry/RegistryApi.h>
#include <platform/registry/linux/FileRegistry.h>

#include <platform/InstalledBackend.h>

#include <mutex>

namespace platform::registry {

namespace {

InstalledBackend<RegistryApi> g_installed;
std::mutex g_defaultLock;
std::shared_ptr<RegistryApi> g_default;  // made when first needed

} // namespace

bool SplitKeyPath(const std::string& path, std::vector<std::string>& parts)
{
    parts.clear();
    if (path.empty())
        return true;  // the hive itself
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = path.find('\\', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty())
            return false;
        parts.push_back(part);
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

std::string FoldCase(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::shared_ptr<RegistryApi> CurrentRegistry()
{
    if (std::shared_ptr<RegistryApi> installed = g_installed.Get())
        return installed;
    std::lock_guard<std::mutex> lock(g_defaultLock);
    if (!g_default)
        g_default = std::make_shared<FileRegistry>(FileRegistry::DefaultOptions());
    return g_default;
}

void InstallRegistry(std::shared_ptr<RegistryApi> registry)
{
    g_installed.Install(std::move(registry));
}

ScopedRegistry::ScopedRegistry(std::shared_ptr<RegistryApi> registry)
    : m_previous(g_installed.Exchange(std::move(registry)))
{
}

ScopedRegistry::~ScopedRegistry()
{
    InstallRegistry(m_previous);
}

} // namespace platform::registry
