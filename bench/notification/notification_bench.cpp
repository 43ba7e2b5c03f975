// Posting and draining notifications, against a plain mutex-guarded deque of
// the same notifications as the baseline.
#include <ql/Notification.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationClient.h>
#include <ql/NotificationIds.h>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace QL;

namespace {

class Counter : public LNotificationClient
{
public:
    // Counts only notifications that carry data. Every benchmark that waits on the count must
    // therefore post with data: RunContended would spin forever on notifications whose GetData()
    // is null.
    void Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override
    {
        received += notification->GetData() ? 1 : 0;
    }
    // A plain integer, not an atomic one, so Receive has to run on the thread that reads the
    // count.
    int64_t received = 0;
};

class Payload : public virtual LRefCountedObject
{
};

// The baseline: a deque under a standard mutex, drained into one receiver.
class DequeQueue
{
public:
    void Post(const RCPtr<LNotification>& notification)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(notification);
    }

    // Delivers what was queued when the call began: with 64 items waiting it makes 64 deliveries,
    // and anything posted meanwhile stays for the next call. An empty queue returns at once. Only
    // one thread may drain at a time, because the count taken here promises that many items to
    // pop.
    void Drain(LNotificationReceiver& receiver, const RCPtr<LNotificationDistributor>& sender)
    {
        size_t n;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            n = m_items.size();
        }
        for (; n > 0; --n) {
            RCPtr<LNotification> notification;
            {
                // The lock covers just the pop and is released before Receive runs, so producers
                // can post during a delivery and a receiver that posts to this queue does not
                // deadlock on the non-recursive mutex.
                std::lock_guard<std::mutex> lock(m_mutex);
                notification = std::move(m_items.front());
                m_items.pop_front();
            }
            receiver.Receive(sender, notification);
        }
    }

private:
    std::mutex m_mutex;
    std::deque<RCPtr<LNotification>> m_items;
};

// One center with one registered client, recycling on: the system's setting.
struct CenterSetup {
    CenterSetup()
    {
        // The recycling switch is static, not tied to this object, so the destructor turns it off
        // again for the benchmarks that follow.
        LNotification::SetRecycling(true);
        client->RegisterForNotification(RCPtr<LNotificationDistributor>(center), NID_FIRMWARE_UPDATE_PROGRESS);
    }
    ~CenterSetup()
    {
        client->UnregisterFromAllDistributors();
        LNotification::SetRecycling(false);
    }
    RCPtr<LNotificationCenter> center = LNotificationCenter::Create(u"bench");
    RCPtr<Counter> client{new Counter};
    RCPtr<LRefCountedObject> data{new Payload};
};

void BM_CreateRelease(benchmark::State& state)
{
    // Argument 0 measures creation and release without recycling, 1 with it. The payload is made
    // once outside the loop, so its allocation is not timed.
    LNotification::SetRecycling(state.range(0) != 0);
    const RCPtr<LRefCountedObject> data(new Payload);
    for (auto _ : state) {
        RCPtr<LNotification> notification = LNotification::Create(NID_MOUSE_MOVE, data);
        benchmark::DoNotOptimize(notification.Get());
    }
    LNotification::SetRecycling(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateRelease)->ArgName("recycling")->Arg(0)->Arg(1);

// One thread posts a batch, then drains it.
void BM_PostDrain_NotificationQueue(benchmark::State& state)
{
    CenterSetup setup;
    const int64_t batch = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i)
            setup.center->PostNotification(LNotification::Create(NID_FIRMWARE_UPDATE_PROGRESS, setup.data));
        setup.center->ProcessNotifications(false);
    }
    // Counting notifications, not batches, keeps the rates comparable between batch sizes: 10
    // iterations of 64 count as 640 items.
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostDrain_NotificationQueue)->Arg(1)->Arg(64)->Arg(1024);

void BM_PostDrain_DequeBaseline(benchmark::State& state)
{
    // The baseline needs the setup too: it turns recycling on, so creating a notification costs
    // the same on both sides. The center serves here only as the sender handed to Receive.
    CenterSetup setup;
    DequeQueue queue;
    const RCPtr<LNotificationDistributor> sender(setup.center);
    const int64_t batch = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i)
            queue.Post(LNotification::Create(NID_FIRMWARE_UPDATE_PROGRESS, setup.data));
        queue.Drain(*setup.client, sender);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostDrain_DequeBaseline)->Arg(1)->Arg(64)->Arg(1024);

// Both of the above in turn at batch 64, each side on the thread's CPU clock:
// "vs_deque" is the queue's throughput as a share of the plain deque's.
void BM_PostDrain_VsDeque(benchmark::State& state)
{
    CenterSetup setup;
    DequeQueue queue;
    const RCPtr<LNotificationDistributor> sender(setup.center);
    constexpr int kBatch = 64;
    double queueNs = 0;
    double dequeNs = 0;
    for (auto _ : state) {
        // Both sides run within each iteration, so a change in machine speed during the run
        // affects them alike.
        qlbench::AddTime(queueNs, qlbench::ThreadCpuNs, [&] {
            for (int i = 0; i < kBatch; ++i)
                setup.center->PostNotification(LNotification::Create(NID_FIRMWARE_UPDATE_PROGRESS, setup.data));
            setup.center->ProcessNotifications(false);
        });
        qlbench::AddTime(dequeNs, qlbench::ThreadCpuNs, [&] {
            for (int i = 0; i < kBatch; ++i)
                queue.Post(LNotification::Create(NID_FIRMWARE_UPDATE_PROGRESS, setup.data));
            queue.Drain(*setup.client, sender);
        });
    }
    state.counters["queue_ns_per_item"] = queueNs / (static_cast<double>(state.iterations()) * kBatch);
    state.counters["deque_ns_per_item"] = dequeNs / (static_cast<double>(state.iterations()) * kBatch);
    // Both sides handle equally many items, so the inverse ratio of times is the ratio of
    // throughputs: 50 ns against the queue's 100 ns gives 0.5, and higher is better for the queue.
    state.counters["vs_deque"] = dequeNs / queueNs;
}
BENCHMARK(BM_PostDrain_VsDeque);

// Several threads post while this one drains, until every item is through.
template <class Post, class Drain>
void RunContended(benchmark::State& state, Post post, Drain drain, const int64_t& received)
{
    const int threads = static_cast<int>(state.range(0));
    constexpr int kEach = 5000;
    for (auto _ : state) {
        // The count carries over between iterations, so the target is relative: 4 threads add
        // 20,000 to whatever was received before.
        const int64_t target = received + int64_t{threads} * kEach;
        std::vector<std::thread> producers;
        for (int t = 0; t < threads; ++t)
            producers.emplace_back([&] {
                for (int i = 0; i < kEach; ++i)
                    post();
            });
        // Polls without sleeping, so a drain may find nothing. The count is held by reference; a
        // copy would never reach the target.
        while (received < target)
            drain();
        // Joining is required before the vector goes, since destroying a joinable std::thread
        // terminates the program.
        for (std::thread& producer : producers)
            producer.join();
    }
    state.SetItemsProcessed(state.iterations() * threads * kEach);
}

void BM_Contended_NotificationQueue(benchmark::State& state)
{
    CenterSetup setup;
    RunContended(
        state,
        [&] { setup.center->PostNotification(LNotification::Create(NID_FIRMWARE_UPDATE_PROGRESS, setup.data)); },
        [&] { setup.center->ProcessNotifications(false); }, setup.client->received);
}
// Wall time is used because the main thread's CPU time would leave out the producers' work.
BENCHMARK(BM_Contended_NotificationQueue)->ArgName("threads")->Arg(1)->Arg(4)->UseRealTime();

void BM_Contended_DequeBaseline(benchmark::State& state)
{
    CenterSetup setup;
    DequeQueue queue;
    const RCPtr<LNotificationDistributor> sender(setup.center);
    RunContended(
        state, [&] { queue.Post(LNotification::Create(NID_FIRMWARE_UPDATE_PROGRESS, setup.data)); },
        [&] { queue.Drain(*setup.client, sender); }, setup.client->received);
}
BENCHMARK(BM_Contended_DequeBaseline)->ArgName("threads")->Arg(1)->Arg(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
