// Eight threads, each owning a center and its clients, register, unregister,
// distribute, drain and let clients go (also inside Receive, also clients
// that own other clients), while posting to each other's centers. Every
// client counts what it receives: no notification may reach one client
// twice, and a client that stays registered receives each notification
// distributed to it or drained from its center exactly once.
//
// It runs for two seconds; QL_STRESS_SECONDS asks for a longer run.
#include "NotificationTestSupport.h"

#include <ql/NotificationCenter.h>
#include <ql/NotificationIds.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

using namespace QL;
using QLTest::RecyclingScope;
using QLTest::TrackedData;

namespace {

constexpr int kThreads = 8;
const char16_t* const kIds[] = {NID_VALUE_CHANGE, NID_MOUSE_UP};

double StressSeconds()
{
    const char* text = std::getenv("QL_STRESS_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 2.0;
}

struct World;
using Worlds = std::vector<std::unique_ptr<World>>;

class StressClient : public LNotificationClient
{
public:
    explicit StressClient(World& world) : m_world(world) {}
    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override;

    std::unordered_set<int> seen;  // serials received
    RCPtr<StressClient> owned;     // let go with this client, as a parent lets go of its children

private:
    World& m_world;
};

// One thread's center and clients. Only its thread touches them; other
// threads only post to the center.
struct World {
    explicit World(int index)
        : rng(static_cast<uint32_t>(index) * 7919u + 1u),
          center(LNotificationCenter::Create(WString((u"stress-" + std::u16string(1, static_cast<char16_t>(u'a' + index))).c_str())))
    {
    }

    RCPtr<LNotificationDistributor> Distributor() const { return RCPtr<LNotificationDistributor>(center); }
    int Random(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }

    RCPtr<StressClient> MakeClient()
    {
        RCPtr<StressClient> client(new StressClient(*this));
        const int ids = 1 + Random(3);  // first id, second, or both
        for (int i = 0; i < 2; ++i) {
            if ((ids & (1 << i)) != 0)
                client->RegisterForNotification(Distributor(), kIds[i],
                                                i == 0 && Random(8) == 0 ? LNotificationDistributor::kCoalescing : 0);
        }
        return client;
    }

    // Sometimes an owner with a client of its own registered below it.
    void AddClient()
    {
        if (outside.size() > 40)
            return;
        RCPtr<StressClient> owned = Random(2) == 0 ? MakeClient() : RCPtr<StressClient>();
        RCPtr<StressClient> client = MakeClient();
        client->owned = std::move(owned);
        outside.push_back(std::move(client));
    }

    void DropOutside(size_t index)
    {
        // Out of the list first: letting it go may run code that looks at it.
        RCPtr<StressClient> client = std::move(outside[index]);
        outside[index] = std::move(outside.back());
        outside.pop_back();
        client = nullptr;
    }

    void DropRandom()
    {
        if (!outside.empty())
            DropOutside(static_cast<size_t>(Random(static_cast<int>(outside.size()))));
    }

    void UnregisterRandom()
    {
        if (outside.empty())
            return;
        const RCPtr<StressClient> client = outside[static_cast<size_t>(Random(static_cast<int>(outside.size())))];
        client->RemoveNotificationRegistration(Distributor(), kIds[Random(2)]);
    }

    void Distribute(const char16_t* id)
    {
        ++distributed;
        center->DistributeNotification(LNotification::Create(id, TrackedData::Make(++serial)));
    }

    void Post(Worlds& worlds)
    {
        World& to = *worlds[static_cast<size_t>(Random(kThreads))];
        if (to.center->PostNotification(LNotification::Create(kIds[Random(2)], TrackedData::Make(++serial))) == S_OK)
            ++to.posted;
    }

    void Received(StressClient& client, const RCPtr<LNotification>& notification)
    {
        const auto* data = dynamic_cast<const TrackedData*>(notification->GetData().Get());
        if (data == nullptr)
            return;  // the idle notification
        if (!client.seen.insert(data->value).second)
            ++doubles;
        if (&client == steady.Get())
            ++steadyReceived;
        if (finishing || nested)
            return;
        // What a handler does: let go of clients, itself included, change
        // registrations, deliver another notification, post.
        switch (Random(10)) {
        case 0:
            for (size_t i = 0; i < outside.size(); ++i) {
                if (outside[i].Get() == &client) {
                    DropOutside(i);
                    break;
                }
            }
            break;
        case 1:
        case 2:
            DropRandom();
            break;
        case 3:
            UnregisterRandom();
            break;
        case 4:
            AddClient();
            break;
        case 5:
            // Another id only: a delivery nested in one of the same id takes
            // over the outer delivery's place by design.
            nested = true;
            Distribute(notification->GetId() == LNotification::InternId(kIds[0]) ? kIds[1] : kIds[0]);
            nested = false;
            break;
        case 6:
            Post(*all);
            break;
        default:
            break;
        }
    }

    std::mt19937 rng;
    RCPtr<LNotificationCenter> center;
    Worlds* all = nullptr;
    std::vector<RCPtr<StressClient>> outside;
    RCPtr<StressClient> steady;  // registered for both ids all along
    bool nested = false;
    bool finishing = false;
    int64_t distributed = 0;
    int64_t steadyReceived = 0;
    int64_t doubles = 0;
    std::atomic<int64_t> posted{0};  // accepted by this center, from any thread
    static inline std::atomic<int> serial{0};
};

void StressClient::Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    m_world.Received(*this, notification);
}

void RunWorld(World& world, Worlds& worlds, std::chrono::steady_clock::time_point end,
         std::atomic<int>& running)
{
    world.steady = RCPtr<StressClient>(new StressClient(world));
    for (const char16_t* id : kIds)
        world.steady->RegisterForNotification(world.Distributor(), id);
    while (std::chrono::steady_clock::now() < end) {
        const int op = world.Random(100);
        if (op < 20)
            world.AddClient();
        else if (op < 30)
            world.DropRandom();
        else if (op < 38)
            world.UnregisterRandom();
        else if (op < 60)
            world.Distribute(kIds[world.Random(2)]);
        else if (op < 80)
            world.Post(worlds);
        else
            world.center->ProcessNotifications(false);
    }
    // Once nobody posts any more, what is left is drained without reactions.
    world.finishing = true;
    --running;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (running > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    while (world.center->ProcessNotifications(false)) {
    }
    world.outside.clear();
    world.steady->UnregisterFromAllDistributors();
    world.center->UnregisterAllClients();
}

TEST(NotificationStress, NoClientIsServedTwiceAndSteadyClientsMissNothing)
{
    RecyclingScope recycling(true);
    const int dataAtStart = TrackedData::live;
    Worlds worlds;
    for (int i = 0; i < kThreads; ++i)
        worlds.push_back(std::make_unique<World>(i));
    for (const std::unique_ptr<World>& world : worlds)
        world->all = &worlds;

    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(StressSeconds()));
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (const std::unique_ptr<World>& world : worlds)
        threads.emplace_back([&world = *world, &worlds, end, &running] { RunWorld(world, worlds, end, running); });
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < kThreads; ++i) {
        const World& world = *worlds[static_cast<size_t>(i)];
        SCOPED_TRACE("thread " + std::to_string(i));
        EXPECT_EQ(world.doubles, 0) << "notifications served twice to one client";
        EXPECT_EQ(world.steadyReceived, world.distributed + world.posted.load());
        EXPECT_EQ(world.center->GetQueuedCount(), 0);
        EXPECT_GT(world.distributed, 0);
    }
    worlds.clear();
    EXPECT_EQ(TrackedData::live, dataAtStart);
}

} // namespace
