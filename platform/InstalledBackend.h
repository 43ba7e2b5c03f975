#pragma once
// The backend a service uses in place of its default one: installed by a
// test or by the environment's choice, and replaced for a scope (the scoped
// helpers exchange it and install the previous one again at their end).
// Every member may be called from any thread. Constant-initialised, so a
// namespace-scope instance is ready before any static constructor asks.
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

template <class Api>
class InstalledBackend
{
public:
    constexpr InstalledBackend() = default;
    InstalledBackend(const InstalledBackend&) = delete;
    InstalledBackend& operator=(const InstalledBackend&) = delete;

    // The installed backend; null when none is.
    std::shared_ptr<Api> Get() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_installed;
    }

    void Install(std::shared_ptr<Api> api)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_installed = std::move(api);
    }

    // Installs api and returns the backend it replaced.
    std::shared_ptr<Api> Exchange(std::shared_ptr<Api> api)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_installed.swap(api);
        return api;
    }

private:
    mutable std::mutex m_lock;
    std::shared_ptr<Api> m_installed;
};

} // namespace platform
