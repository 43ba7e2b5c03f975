// Clients that own other clients, as a parent control owns its children:
// when a delivery lets go of an owner, the clients it owned leave the pool
// too, and the delivery still serves every registration at most once.
#include "NotificationTestSupport.h"

#include <ql/NotificationIds.h>
#include <ql/NotificationQueue.h>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace QL;
using QLTest::RecordingClient;
using QLTest::TrackedDistributor;

namespace {

// Holds the clients it owns and lets them go when it is destroyed.
class OwningClient : public RecordingClient
{
public:
    using RecordingClient::RecordingClient;
    static RCPtr<OwningClient> Make(std::string name) { return RCPtr<OwningClient>(new OwningClient(std::move(name))); }

    std::vector<RCPtr<RecordingClient>> owned;
};

// Registrations named by letter, in registration order; the letter after an
// owner's colon is a client it owns. "A" is the client whose first Receive
// runs the change.
struct OwnedCase {
    const char* name;
    std::vector<const char*> registrations;
    void (*change)(std::map<std::string, RCPtr<OwningClient>>& outside);
    std::vector<std::string> served;  // by the delivery that saw the change
    std::vector<std::string> next;    // by the one after it
};

const OwnedCase kCases[] = {
    // A drops the last outside reference of B, which owns C: B is kept until
    // A's Receive returns, and C goes when B does.
    {"ReceiveDropsAnOwner",
     {"C", "X", "A", "B:C", "Z"},
     [](auto& outside) { outside.erase("B"); },
     {"Z", "B", "A", "X"},
     {"Z", "A", "X"}},
    // A owns C and drops its own last outside reference inside its Receive.
    {"OwnerDropsItselfInItsReceive",
     {"C", "X", "A:C", "Z"},
     [](auto& outside) { outside.erase("A"); },
     {"Z", "A", "X"},
     {"Z", "X"}},
};

enum class Path { Distributed, Queued };

void PrintTo(const OwnedCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Path path, std::ostream* os) { *os << (path == Path::Queued ? "queued" : "distributed"); }

class OwnedClients : public ::testing::TestWithParam<std::tuple<OwnedCase, Path>>
{
protected:
    void SetUp() override { ASSERT_EQ(queue->SetDistributor(distributor), S_OK); }
    void TearDown() override
    {
        for (auto& [name, client] : outside) {
            client->hook = nullptr;
            client->owned.clear();
            client->UnregisterFromAllDistributors();
        }
        outside.clear();
        queue->Close();
    }

    // Sends one notification by the path under test.
    void Deliver()
    {
        const RCPtr<LNotification> notification = LNotification::Create(NID_VALUE_CHANGE);
        if (std::get<Path>(GetParam()) == Path::Distributed) {
            distributor->DistributeNotification(notification);
            return;
        }
        ASSERT_EQ(queue->PostNotification(notification), S_OK);
        EXPECT_FALSE(queue->ProcessNotifications(false));
    }

    std::vector<std::string> log;
    std::map<std::string, RCPtr<OwningClient>> outside;
    const RCPtr<LNotificationDistributor> distributor = TrackedDistributor::Make()->AsDistributor();
    const RCPtr<LNotificationQueue> queue{new LNotificationQueue};
};

TEST_P(OwnedClients, EveryRegistrationIsServedAtMostOnce)
{
    const OwnedCase& c = std::get<OwnedCase>(GetParam());
    std::map<std::string, RCPtr<OwningClient>> all;
    for (const std::string entry : c.registrations) {
        const std::string name = entry.substr(0, 1);
        RCPtr<OwningClient> client = OwningClient::Make(name);
        client->hook = [this, name](const auto&, const auto&) { log.push_back(name); };
        ASSERT_NE(client->RegisterForNotification(distributor, NID_VALUE_CHANGE), nullptr);
        all[name] = client;
        outside[name] = client;
    }
    // An owned client is held by its owner alone.
    for (const std::string entry : c.registrations) {
        if (entry.size() < 3)
            continue;
        const std::string owned = entry.substr(2);
        all[entry.substr(0, 1)]->owned.push_back(RCPtr<RecordingClient>(all[owned]));
        outside.erase(owned);
    }
    OwningClient* const a = all["A"].Get();
    all.clear();
    bool changed = false;
    a->hook = [&](const auto&, const auto&) {
        log.push_back("A");
        if (!std::exchange(changed, true))
            c.change(outside);
    };

    Deliver();
    EXPECT_EQ(log, c.served);
    log.clear();
    Deliver();
    EXPECT_EQ(log, c.next);
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnedClients,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Path::Distributed, Path::Queued)),
                         [](const auto& info) {
                             return std::string(std::get<OwnedCase>(info.param).name) +
                                    (std::get<Path>(info.param) == Path::Queued ? "_Queued" : "_Distributed");
                         });

} // namespace
