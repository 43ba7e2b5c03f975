#include <ql/NotificationCenterManager.h>

#include <utility>

namespace QL {

namespace {

struct InstanceState {
    Mutex mutex;
    RCPtr<LNotificationCenterManager> manager;
};

// Never destroyed: the application lets the manager go itself (ReleaseInstance),
// and a manager left over at exit must not be torn down after the objects its
// notifications refer to.
InstanceState& Instance()
{
    static auto* state = new InstanceState;
    return *state;
}

} // namespace

LNotificationCenterManager::LNotificationCenterManager() = default;

LNotificationCenterManager::~LNotificationCenterManager() = default;

RCPtr<LNotificationCenterManager> LNotificationCenterManager::Create()
{
    return RCPtr<LNotificationCenterManager>(new LNotificationCenterManager);
}

RCPtr<LNotificationCenterManager> LNotificationCenterManager::GetInstance()
{
    InstanceState& state = Instance();
    MutexLock lock(state.mutex);
    if (!state.manager)
        state.manager = Create();
    return state.manager;
}

bool LNotificationCenterManager::HasInstance()
{
    InstanceState& state = Instance();
    MutexLock lock(state.mutex);
    return static_cast<bool>(state.manager);
}

void LNotificationCenterManager::ReleaseInstance()
{
    InstanceState& state = Instance();
    RCPtr<LNotificationCenterManager> released;
    {
        MutexLock lock(state.mutex);
        released = std::move(state.manager);
    }
    // The manager and its centers die here, outside the lock.
}

RCPtr<LNotificationCenter> LNotificationCenterManager::GetApplicationCenter()
{
    return GetInstance()->GetNotificationCenter(kApplicationCenterName);
}

int32_t LNotificationCenterManager::FindIndex(const WString& name) const
{
    for (uint32_t i = 0; i < m_centers.GetCount(); ++i) {
        if (m_centers.GetAt(i)->GetName() == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

RCPtr<LNotificationCenter> LNotificationCenterManager::FindNotificationCenter(const WString& name) const
{
    if (name.IsEmpty())
        return RCPtr<LNotificationCenter>();
    MutexLock lock(m_mutex);
    const int32_t index = FindIndex(name);
    return index < 0 ? RCPtr<LNotificationCenter>() : m_centers.GetAt(static_cast<uint32_t>(index));
}

RCPtr<LNotificationCenter> LNotificationCenterManager::GetNotificationCenter(const WString& name)
{
    if (name.IsEmpty())
        return RCPtr<LNotificationCenter>();
    MutexLock lock(m_mutex);
    const int32_t index = FindIndex(name);
    if (index >= 0)
        return m_centers.GetAt(static_cast<uint32_t>(index));
    RCPtr<LNotificationCenter> center = LNotificationCenter::Create(name);
    m_centers.AddItem(center);
    return center;
}

int32_t LNotificationCenterManager::GetCenterCount() const
{
    MutexLock lock(m_mutex);
    return static_cast<int32_t>(m_centers.GetCount());
}

bool LNotificationCenterManager::ProcessNotifications(bool idle)
{
    bool more = false;
    // Centers are only ever appended, so an index stays valid; the drain runs
    // outside the lock, so handlers may ask for centers.
    for (int32_t i = GetCenterCount() - 1; i >= 0; --i) {
        RCPtr<LNotificationCenter> center;
        {
            MutexLock lock(m_mutex);
            center = m_centers.GetAt(static_cast<uint32_t>(i));
        }
        if (center->ProcessNotifications(idle))
            more = true;
    }
    return more;
}

} // namespace QL
