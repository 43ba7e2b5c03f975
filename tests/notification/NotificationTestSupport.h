#pragma once
// Small objects the notification tests observe: data that counts its live
// instances, a client that records what it receives, and a distributor that
// reports its destruction.
#include <ql/NotificationClient.h>
#include <ql/NotificationDistributor.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace QLTest {

// A parameter object that knows how many of its kind are alive.
class TrackedData : public virtual QL::LRefCountedObject
{
public:
    explicit TrackedData(int value = 0) : value(value) { ++live; }
    static QL::RCPtr<TrackedData> Make(int value = 0) { return QL::RCPtr<TrackedData>(new TrackedData(value)); }

    const int value;
    static inline std::atomic<int> live{0};

protected:
    ~TrackedData() override { --live; }
};

// What a client saw of one delivery.
struct Delivery {
    const QL::LNotificationDistributor* sender;
    const char16_t* id;
    const QL::LNotification* notification;
    const QL::LRefCountedObject* data;  // for identity only: may be gone
    int value;                          // the TrackedData's value, or -1
    std::thread::id thread;
};

// Records every delivery; an optional hook runs after the record is made.
class RecordingClient : public QL::LNotificationClient
{
public:
    using Hook = std::function<void(const QL::RCPtr<QL::LNotificationDistributor>&,
                                    const QL::RCPtr<QL::LNotification>&)>;

    explicit RecordingClient(std::string name = "", bool* destroyed = nullptr) : name(std::move(name)), m_destroyed(destroyed)
    {
    }
    static QL::RCPtr<RecordingClient> Make(std::string name = "", bool* destroyed = nullptr)
    {
        return QL::RCPtr<RecordingClient>(new RecordingClient(std::move(name), destroyed));
    }

    void Receive(const QL::RCPtr<QL::LNotificationDistributor>& sender,
                 const QL::RCPtr<QL::LNotification>& notification) override
    {
        const auto* tracked = dynamic_cast<const TrackedData*>(notification->GetData().Get());
        deliveries.push_back({sender.Get(), notification->GetId(), notification.Get(), notification->GetData().Get(),
                              tracked ? tracked->value : -1, std::this_thread::get_id()});
        if (hook)
            hook(sender, notification);
    }

    QL::RCPtr<QL::LNotificationReceiver> AsReceiver() { return QL::RCPtr<QL::LNotificationReceiver>(this); }

    const std::string name;
    std::vector<Delivery> deliveries;
    Hook hook;

protected:
    ~RecordingClient() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

private:
    bool* m_destroyed;
};

class TrackedDistributor : public QL::LNotificationDistributor
{
public:
    explicit TrackedDistributor(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    static QL::RCPtr<TrackedDistributor> Make(bool* destroyed = nullptr)
    {
        return QL::RCPtr<TrackedDistributor>(new TrackedDistributor(destroyed));
    }
    QL::RCPtr<QL::LNotificationDistributor> AsDistributor() { return QL::RCPtr<QL::LNotificationDistributor>(this); }

protected:
    ~TrackedDistributor() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

private:
    bool* m_destroyed;
};

// Switches notification recycling for one test and back afterwards.
class RecyclingScope
{
public:
    explicit RecyclingScope(bool on) : m_before(QL::LNotification::IsRecycling()) { QL::LNotification::SetRecycling(on); }
    ~RecyclingScope()
    {
        QL::LNotification::SetRecycling(false);
        QL::LNotification::SetRecycling(m_before);
    }

private:
    bool m_before;
};

} // namespace QLTest
