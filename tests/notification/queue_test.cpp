// Notification queues, centers and the center manager: posting on any thread,
// delivery on the draining thread.
#include "NotificationTestSupport.h"

#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/NotificationQueue.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace QL;
using QLTest::RecordingClient;
using QLTest::RecyclingScope;
using QLTest::TrackedData;
using QLTest::TrackedDistributor;

namespace {

// A queue delivering to a distributor of its own, with two clients.
class Queue : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(queue->SetDistributor(distributor), S_OK); }
    void TearDown() override
    {
        for (const RCPtr<RecordingClient>& client : {ordinary, coalescing}) {
            client->hook = nullptr;
            client->UnregisterFromAllDistributors();
        }
        queue->Close();
    }

    static RCPtr<LNotification> Make(const char16_t* id = NID_VALUE_CHANGE, int value = 0)
    {
        return LNotification::Create(id, TrackedData::Make(value));
    }

    static std::vector<int> Values(const RecordingClient& client)
    {
        std::vector<int> values;
        for (const QLTest::Delivery& delivery : client.deliveries)
            values.push_back(delivery.value);
        return values;
    }

    const int liveAtStart = TrackedData::live;
    const RCPtr<LNotificationQueue> queue{new LNotificationQueue};
    const RCPtr<LNotificationDistributor> distributor = TrackedDistributor::Make()->AsDistributor();
    const RCPtr<RecordingClient> ordinary = RecordingClient::Make("ordinary");
    const RCPtr<RecordingClient> coalescing = RecordingClient::Make("coalescing");
};

TEST_F(Queue, PostedNotificationWaitsForTheDrain)
{
    ordinary->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    const RCPtr<LNotification> notification = Make();
    EXPECT_EQ(queue->PostNotification(notification), S_OK);
    EXPECT_TRUE(notification->IsPosted());
    EXPECT_TRUE(ordinary->deliveries.empty());
    EXPECT_FALSE(queue->ProcessNotifications(false));
    ASSERT_EQ(ordinary->deliveries.size(), 1u);
    EXPECT_EQ(ordinary->deliveries[0].notification, notification.Get());
    EXPECT_EQ(ordinary->deliveries[0].sender, distributor.Get());
    EXPECT_FALSE(notification->IsPosted());
}

TEST_F(Queue, PostingTwiceBeforeTheDrainIsRefused)
{
    const RCPtr<LNotification> notification = Make();
    EXPECT_EQ(queue->PostNotification(notification), S_OK);
    EXPECT_EQ(queue->PostNotification(notification), E_INVALIDARG);
    EXPECT_EQ(queue->GetQueuedCount(), 1);
    queue->ProcessNotifications(false);
    EXPECT_EQ(queue->PostNotification(notification), S_OK);
    EXPECT_EQ(queue->PostNotification(RCPtr<LNotification>()), E_INVALIDARG);
}

TEST_F(Queue, NoDistributorRefusesAndLeavesTheNotificationUnmarked)
{
    const RCPtr<LNotificationQueue> bare(new LNotificationQueue);
    const RCPtr<LNotification> notification = Make();
    EXPECT_EQ(bare->PostNotification(notification), E_FAIL);
    EXPECT_FALSE(notification->IsPosted());
    EXPECT_EQ(bare->GetQueuedCount(), 0);
    EXPECT_EQ(bare->SetDistributor(distributor), S_OK);
    EXPECT_EQ(bare->SetDistributor(distributor), E_FAIL);
    bare->Close();
}

TEST_F(Queue, CoalescingClientGetsOnlyTheNewest)
{
    coalescing->RegisterForNotification(distributor, NID_SET_STATUS_TEXT, LNotificationDistributor::kCoalescing);
    ordinary->RegisterForNotification(distributor, NID_SET_STATUS_TEXT);
    for (int value = 1; value <= 3; ++value)
        queue->PostNotification(Make(NID_SET_STATUS_TEXT, value));
    queue->ProcessNotifications(false);
    EXPECT_EQ(Values(*ordinary), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Values(*coalescing), (std::vector<int>{3}));
    // Its record was cleared by the delivery: nothing is kept alive.
    EXPECT_EQ(TrackedData::live, liveAtStart);
}

TEST_F(Queue, HandlerPostingToItsQueueWaitsForTheNextDrain)
{
    ordinary->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    ordinary->hook = [this](const auto&, const RCPtr<LNotification>& notification) {
        const auto* data = dynamic_cast<const TrackedData*>(notification->GetData().Get());
        if (data->value < 3)
            queue->PostNotification(Make(NID_VALUE_CHANGE, data->value + 1));
    };
    queue->PostNotification(Make(NID_VALUE_CHANGE, 1));
    EXPECT_TRUE(queue->ProcessNotifications(false));
    EXPECT_EQ(Values(*ordinary), (std::vector<int>{1}));
    EXPECT_TRUE(queue->ProcessNotifications(false));
    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_EQ(Values(*ordinary), (std::vector<int>{1, 2, 3}));
}

struct IdleCase {
    const char* name;
    bool idle;
    size_t idleDeliveries;
};

class QueueIdle : public Queue, public ::testing::WithParamInterface<IdleCase>
{
};

TEST_P(QueueIdle, EmptyQueueDeliversIdleOnlyWhenAsked)
{
    ordinary->RegisterForNotification(distributor, NID_IDLE);
    EXPECT_FALSE(queue->ProcessNotifications(GetParam().idle));
    EXPECT_EQ(ordinary->deliveries.size(), GetParam().idleDeliveries);
    if (!ordinary->deliveries.empty()) {
        EXPECT_EQ(ordinary->deliveries[0].id, LNotification::InternId(NID_IDLE));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QueueIdle,
                         ::testing::Values(IdleCase{"Idle", true, 1}, IdleCase{"Busy", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Queue, DrainEnteredAgainFromAHandlerDeliversOnlyIdle)
{
    ordinary->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    ordinary->RegisterForNotification(distributor, NID_IDLE);
    bool nestedResult = false;
    ordinary->hook = [&](const auto&, const RCPtr<LNotification>& notification) {
        if (notification->GetId() == LNotification::InternId(NID_VALUE_CHANGE) && ordinary->deliveries.size() == 1)
            nestedResult = queue->ProcessNotifications(true);
    };
    queue->PostNotification(Make(NID_VALUE_CHANGE, 1));
    queue->PostNotification(Make(NID_VALUE_CHANGE, 2));
    queue->ProcessNotifications(false);
    // The nested drain: the idle notification only, with the second
    // notification still queued at that moment.
    EXPECT_TRUE(nestedResult);
    EXPECT_EQ(Values(*ordinary), (std::vector<int>{1, -1, 2}));
    EXPECT_EQ(ordinary->deliveries[1].id, LNotification::InternId(NID_IDLE));
}

// A handler that throws ends the drain; the queue keeps working.
TEST_F(Queue, ThrowingHandlerLeavesTheQueueUsable)
{
    RecyclingScope recycling(true);
    ordinary->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    ordinary->hook = [](const auto&, const RCPtr<LNotification>& notification) {
        if (dynamic_cast<const TrackedData*>(notification->GetData().Get())->value == 1)
            throw std::runtime_error("handler failed");
    };
    RCPtr<LNotification> first = Make(NID_VALUE_CHANGE, 1);
    const LNotification* firstAddress = first.Get();
    queue->PostNotification(first);
    queue->PostNotification(Make(NID_VALUE_CHANGE, 2));
    EXPECT_THROW(queue->ProcessNotifications(false), std::runtime_error);
    EXPECT_FALSE(first->IsPosted());
    EXPECT_EQ(queue->GetQueuedCount(), 1);

    // The thrown-through notification is clean when it comes back from the pool.
    first = nullptr;
    const RCPtr<LNotification> reused = LNotification::Create(NID_MOUSE_UP);
    ASSERT_EQ(reused.Get(), firstAddress);
    EXPECT_EQ(reused->GetId(), LNotification::InternId(NID_MOUSE_UP));
    EXPECT_FALSE(reused->GetData());
    EXPECT_EQ(queue->PostNotification(reused), S_OK);

    // Not stuck in "draining": the next drain delivers what is left.
    EXPECT_FALSE(queue->ProcessNotifications(false));
    EXPECT_EQ(Values(*ordinary), (std::vector<int>{1, 2}));
}

TEST_F(Queue, HandlerClosingTheQueueEndsTheDrain)
{
    ordinary->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    ordinary->hook = [this](const auto&, const auto&) { queue->Close(); };
    for (int value = 1; value <= 3; ++value)
        queue->PostNotification(Make(NID_VALUE_CHANGE, value));
    EXPECT_FALSE(queue->ProcessNotifications(true));
    EXPECT_EQ(Values(*ordinary), (std::vector<int>{1}));
}

TEST_F(Queue, PostingReceiverQueuesACopy)
{
    ordinary->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    const RCPtr<LNotificationReceiver> posting = queue->GetPostingReceiver();
    ASSERT_TRUE(posting);
    const RCPtr<LNotification> received = Make(NID_VALUE_CHANGE, 5);
    std::thread worker([&] { posting->Receive(RCPtr<LNotificationDistributor>(), received); });
    worker.join();
    EXPECT_FALSE(received->IsPosted());
    EXPECT_EQ(queue->GetQueuedCount(), 1);
    queue->ProcessNotifications(false);
    ASSERT_EQ(ordinary->deliveries.size(), 1u);
    EXPECT_NE(ordinary->deliveries[0].notification, received.Get());
    EXPECT_EQ(ordinary->deliveries[0].data, received->GetData().Get());
    EXPECT_EQ(ordinary->deliveries[0].sender, distributor.Get());
    EXPECT_EQ(posting->UnregisterForNotification(distributor, NID_VALUE_CHANGE), E_FAIL);
}

TEST_F(Queue, ClosedQueueRefusesEverything)
{
    const RCPtr<LNotificationReceiver> posting = queue->GetPostingReceiver();
    queue->PostNotification(Make());
    queue->Close();
    EXPECT_TRUE(queue->IsClosed());
    EXPECT_EQ(queue->GetQueuedCount(), 0);
    EXPECT_EQ(queue->PostNotification(Make()), E_FAIL);
    posting->Receive(RCPtr<LNotificationDistributor>(), Make());
    EXPECT_EQ(queue->GetQueuedCount(), 0);
    EXPECT_EQ(queue->SetDistributor(distributor), E_FAIL);
    EXPECT_FALSE(queue->GetPostingReceiver());
    queue->Close();  // again: harmless
    EXPECT_EQ(queue->GetRefCount(), 1);
    EXPECT_EQ(queue->GetInternalRefCount(), 0);
    EXPECT_EQ(TrackedData::live, liveAtStart);
}

// ---------------------------------------------------------------------------
// Several threads

// Two threads posting the very same notification: exactly one succeeds.
TEST_F(Queue, SameNotificationPostedByTwoThreadsIsQueuedOnce)
{
    for (int round = 0; round < 200; ++round) {
        const RCPtr<LNotification> notification = Make();
        std::atomic<int> accepted{0};
        std::atomic<bool> go{false};
        auto post = [&] {
            while (!go)
                std::this_thread::yield();
            if (queue->PostNotification(notification) == S_OK)
                ++accepted;
        };
        std::thread first(post);
        std::thread second(post);
        go = true;
        first.join();
        second.join();
        ASSERT_EQ(accepted, 1) << round;
        ASSERT_EQ(queue->GetQueuedCount(), 1);
        queue->Flush();
    }
}

// Threads post to the application center while this thread drains it: every
// notification reaches its handler here, each thread's in its posting order,
// and each drain delivers at most what was queued when it started.
TEST(NotificationCenterThreads, PostsFromManyThreadsArriveOnTheDrainingThread)
{
    RecyclingScope recycling(true);
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
    const RCPtr<RecordingClient> client = RecordingClient::Make();
    const RCPtr<RecordingClient> latest = RecordingClient::Make();
    client->RegisterForNotification(RCPtr<LNotificationDistributor>(center), NID_FIRMWARE_UPDATE_PROGRESS);
    latest->RegisterForNotification(RCPtr<LNotificationDistributor>(center), NID_FIRMWARE_UPDATE_PROGRESS,
                                    LNotificationDistributor::kCoalescing);

    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &finished] {
            for (int i = 0; i < kEach; ++i) {
                // As the engine does: look the center up, make, post.
                LNotificationCenterManager::GetApplicationCenter()->PostNotification(
                    LNotification::Create(NID_FIRMWARE_UPDATE_PROGRESS, TrackedData::Make(t * kEach + i)));
            }
            ++finished;
        });
    }
    const std::thread::id self = std::this_thread::get_id();
    bool boundedDrains = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (finished < kThreads || center->GetQueuedCount() > 0) {
        const int32_t before = center->GetQueuedCount();
        const size_t delivered = client->deliveries.size();
        LNotificationCenterManager::GetInstance()->ProcessNotifications(false);
        // Posts made during the drain may add at most what arrived meanwhile;
        // never more than was queued plus the threads' remaining work.
        if (client->deliveries.size() - delivered > static_cast<size_t>(before) + kThreads * kEach)
            boundedDrains = false;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    }
    for (std::thread& thread : threads)
        thread.join();
    LNotificationCenterManager::GetInstance()->ProcessNotifications(false);

    EXPECT_TRUE(boundedDrains);
    ASSERT_EQ(client->deliveries.size(), static_cast<size_t>(kThreads * kEach));
    std::map<int, int> lastPerThread;
    for (const QLTest::Delivery& delivery : client->deliveries) {
        EXPECT_EQ(delivery.thread, self);
        const int value = delivery.value;
        auto [entry, inserted] = lastPerThread.try_emplace(value / kEach, value);
        if (!inserted) {
            EXPECT_GT(value, entry->second);
            entry->second = value;
        }
    }
    // The coalescing client ends with the very last notification delivered.
    ASSERT_FALSE(latest->deliveries.empty());
    EXPECT_EQ(latest->deliveries.back().notification, client->deliveries.back().notification);
    EXPECT_LE(latest->deliveries.size(), client->deliveries.size());

    client->UnregisterFromAllDistributors();
    latest->UnregisterFromAllDistributors();
    LNotificationCenterManager::ReleaseInstance();
}

// A drain takes exactly what was queued when it started, even while another
// thread keeps posting during it.
TEST(NotificationCenterThreads, DrainStopsAtWhatWasQueuedWhenItStarted)
{
    const RCPtr<LNotificationCenter> center = LNotificationCenter::Create(u"bounded");
    const RCPtr<RecordingClient> client = RecordingClient::Make();
    client->RegisterForNotification(RCPtr<LNotificationDistributor>(center), NID_MOUSE_MOVE);
    for (int i = 0; i < 5; ++i)
        center->PostNotification(LNotification::Create(NID_MOUSE_MOVE));

    std::atomic<bool> open{false};
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread poster([&] {
        while (!stop) {
            if (!open) {
                std::this_thread::yield();
                continue;
            }
            center->PostNotification(LNotification::Create(NID_MOUSE_MOVE));
            ++posted;
        }
    });
    // Every delivery waits until the poster has added to the ring.
    client->hook = [&](const auto&, const auto&) {
        open = true;
        const int seen = posted;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (posted == seen && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    };
    const bool more = center->ProcessNotifications(false);
    stop = true;
    poster.join();
    EXPECT_EQ(client->deliveries.size(), 5u);
    EXPECT_TRUE(more);
    EXPECT_GE(center->GetQueuedCount(), 5);
    client->hook = nullptr;
    client->UnregisterFromAllDistributors();
}

// ---------------------------------------------------------------------------
// Centers and the manager

class CenterManager : public ::testing::Test
{
protected:
    void TearDown() override { LNotificationCenterManager::ReleaseInstance(); }
};

TEST_F(CenterManager, CentersAreFoundByExactName)
{
    const RCPtr<LNotificationCenterManager> manager = LNotificationCenterManager::GetInstance();
    const RCPtr<LNotificationCenter> application = manager->GetNotificationCenter(u"application");
    ASSERT_TRUE(application);
    EXPECT_TRUE(application->GetName() == u"application");
    EXPECT_EQ(manager->GetNotificationCenter(u"application").Get(), application.Get());
    EXPECT_EQ(LNotificationCenterManager::GetApplicationCenter().Get(), application.Get());
    const RCPtr<LNotificationCenter> other = manager->GetNotificationCenter(u"Application");
    EXPECT_NE(other.Get(), application.Get());
    EXPECT_EQ(manager->GetCenterCount(), 2);
    EXPECT_FALSE(manager->GetNotificationCenter(u""));
    EXPECT_FALSE(manager->FindNotificationCenter(u"missing"));
    EXPECT_EQ(manager->FindNotificationCenter(u"Application").Get(), other.Get());
    EXPECT_EQ(manager->GetCenterCount(), 2);
    EXPECT_EQ(LNotificationCenterManager::GetInstance().Get(), manager.Get());
}

TEST_F(CenterManager, DrainsTheNewestCenterFirst)
{
    const RCPtr<LNotificationCenterManager> manager = LNotificationCenterManager::GetInstance();
    std::vector<std::string> order;
    std::vector<RCPtr<RecordingClient>> clients;
    for (const char* name : {"first", "second", "third"}) {
        const RCPtr<LNotificationCenter> center = manager->GetNotificationCenter(WString(name));
        const RCPtr<RecordingClient> client = RecordingClient::Make(name);
        client->hook = [&order, raw = client.Get()](const auto&, const auto&) { order.push_back(raw->name); };
        client->RegisterForNotification(RCPtr<LNotificationDistributor>(center), NID_APP_EXIT_REQ);
        center->PostNotification(LNotification::Create(NID_APP_EXIT_REQ));
        clients.push_back(client);
    }
    EXPECT_FALSE(manager->ProcessNotifications(false));
    EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first"}));
    for (const RCPtr<RecordingClient>& client : clients)
        client->UnregisterFromAllDistributors();
}

// Releasing the manager takes its centers with it: their registrations are
// dropped, their queues flushed and closed, their cycles broken.
TEST_F(CenterManager, ReleasingTheManagerBreaksTheCentersCycles)
{
    const int liveAtStart = TrackedData::live;
    bool clientGone = false;
    RCPtr<RecordingClient> client = RecordingClient::Make("listener", &clientGone);
    RCPtr<LNotificationReceiver> posting;
    {
        const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
        client->RegisterForNotification(RCPtr<LNotificationDistributor>(center), NID_APP_EXIT_REQ);
        center->PostNotification(LNotification::Create(NID_APP_EXIT_REQ, TrackedData::Make()));
        posting = center->GetPostingReceiver();
    }
    EXPECT_EQ(TrackedData::live, liveAtStart + 1);
    LNotificationCenterManager::ReleaseInstance();
    EXPECT_EQ(TrackedData::live, liveAtStart);
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    // The posting receiver outlives its center and posts nothing now.
    posting->Receive(RCPtr<LNotificationDistributor>(), LNotification::Create(NID_APP_EXIT_REQ));
    client = nullptr;
    EXPECT_TRUE(clientGone);
}

TEST_F(CenterManager, NewCenterDeliversToItself)
{
    const RCPtr<LNotificationCenter> center = LNotificationCenter::Create(u"private");
    EXPECT_EQ(center->SetDistributor(RCPtr<LNotificationDistributor>(center)), E_FAIL);
    const RCPtr<RecordingClient> client = RecordingClient::Make();
    client->RegisterForNotification(RCPtr<LNotificationDistributor>(center), NID_IDLE);
    center->ProcessNotifications(true);
    ASSERT_EQ(client->deliveries.size(), 1u);
    EXPECT_EQ(client->deliveries[0].sender, static_cast<LNotificationDistributor*>(center.Get()));
    client->UnregisterFromAllDistributors();
}

} // namespace
