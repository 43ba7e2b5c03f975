#pragma once
// The process-wide list of notification centers: finds or creates a center by
// name and drains them all. The center named "application" carries the
// application's notifications (engine events, exit requests, hot keys).
#include <ql/Mutex.h>
#include <ql/NotificationCenter.h>
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LNotificationCenterManager : public virtual LRefCountedObject
{
public:
    // The name of the application's center.
    static constexpr char16_t kApplicationCenterName[] = u"application";

    // A new, empty manager.
    static RCPtr<LNotificationCenterManager> Create();

    // The process-wide manager, created on first use. Any thread.
    static RCPtr<LNotificationCenterManager> GetInstance();
    // Sets the process-wide manager to null and lets it go; its centers die
    // with it unless held elsewhere. The next GetInstance makes a new one.
    static void ReleaseInstance();
    // Whether the process-wide instance exists (it is not made by asking).
    static bool HasInstance();
    // GetInstance, then its center "application". Any thread.
    static RCPtr<LNotificationCenter> GetApplicationCenter();

    // The center of that name (an exact, case-sensitive match), created when
    // missing; null for an empty name. Any thread.
    RCPtr<LNotificationCenter> GetNotificationCenter(const WString& name);
    // The same without creating: null when there is no such center.
    RCPtr<LNotificationCenter> FindNotificationCenter(const WString& name) const;

    // Drains every center's queue, the most recently created first (see
    // LNotificationQueue::ProcessNotifications). true when any center has
    // notifications left. Owner's thread only.
    bool ProcessNotifications(bool idle);

    int32_t GetCenterCount() const;

private:
    LNotificationCenterManager();
    ~LNotificationCenterManager() override;

    int32_t FindIndex(const WString& name) const;

    // Centers are asked for on any thread (the engine posts to the
    // application center from its job thread).
    mutable Mutex m_mutex;
    // In order of creation; never removed while the manager lives.
    RCPtrArray<LNotificationCenter, 1, 0> m_centers;
};

} // namespace QL
