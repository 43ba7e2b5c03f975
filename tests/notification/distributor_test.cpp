// Distributors and clients: registration, direct delivery and the reference
// cycles between them.
#include "NotificationTestSupport.h"

#include <ql/NotificationClient.h>
#include <ql/NotificationDistributor.h>
#include <ql/NotificationIds.h>
#include <ql/NotificationQueue.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace QL;
using QLTest::RecordingClient;
using QLTest::TrackedDistributor;

namespace {

// Checks how a distributor hands notifications to its registered clients, and which references the
// two sides hold on each other. The fixture supplies one distributor and four clients. Tests
// register some of them, distribute, then compare the serving order in the shared log, each
// client's recorded deliveries, and the registration and reference counts. The cycle tests further
// down build their own objects instead, because they drop the last outside pointer in the middle
// of the test and watch a flag set by the destructor. The members are public so that the parameter
// cases' free-standing lambdas can reach them.
class Distribution : public ::testing::Test
{
public:
    // Order in which the clients were served, from a shared log.
    std::vector<std::string> log;
    // Replaces the client's hook with one that appends its name to the log.
    void Log(const RCPtr<RecordingClient>& client)
    {
        // The hook is stored in the client itself, so it captures a raw pointer; a counted one
        // would make the client hold a reference to itself.
        RecordingClient* raw = client.Get();
        client->hook = [this, raw](const auto&, const auto&) { log.push_back(raw->name); };
    }

    const RCPtr<TrackedDistributor> source = TrackedDistributor::Make();
    // A second counted pointer to the same object, so a distributor without registrations has a
    // reference count of 2 here. It is built from source and must stay declared after it.
    const RCPtr<LNotificationDistributor> distributor = source->AsDistributor();
    const RCPtr<RecordingClient> x = RecordingClient::Make("X");
    const RCPtr<RecordingClient> y = RecordingClient::Make("Y");
    const RCPtr<RecordingClient> z = RecordingClient::Make("Z");
    const RCPtr<RecordingClient> w = RecordingClient::Make("W");

protected:
    void TearDown() override
    {
        // Hooks go first: one may capture locals of the test body by reference, and those are gone
        // by the time this runs. Unregistering then takes apart the references that registrations
        // hold between clients and distributor.
        for (const RCPtr<RecordingClient>& client : {x, y, z, w}) {
            client->hook = nullptr;
            client->UnregisterFromAllDistributors();
        }
    }
};

TEST_F(Distribution, LatestRegisteredIsServedFirst)
{
    for (const RCPtr<RecordingClient>& client : {x, y, z}) {
        Log(client);
        ASSERT_NE(client->RegisterForNotification(distributor, NID_VALUE_CHANGE), nullptr);
    }
    const RCPtr<LNotification> notification = LNotification::Create(NID_VALUE_CHANGE);
    EXPECT_EQ(distributor->DistributeNotification(notification), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"Z", "Y", "X"}));
    EXPECT_EQ(x->deliveries.at(0).sender, distributor.Get());
    // Direct delivery passes on the very object that was distributed, not a copy.
    EXPECT_EQ(x->deliveries.at(0).notification, notification.Get());
}

TEST_F(Distribution, NothingRegisteredIsNotAnError)
{
    // S_FALSE means nobody was served, which is distinct from the error for a null notification.
    EXPECT_EQ(distributor->DistributeNotification(LNotification::Create(NID_VALUE_CHANGE)), S_FALSE);
    EXPECT_EQ(distributor->DistributeNotification(RCPtr<LNotification>()), E_INVALIDARG);
    // A pool whose clients all left.
    x->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    x->RemoveNotificationRegistration(distributor, NID_VALUE_CHANGE);
    EXPECT_EQ(distributor->DistributeNotification(LNotification::Create(NID_VALUE_CHANGE)), S_FALSE);
}

// Changes made by a client (Y) during a delivery, and what the delivery does next.
struct DuringDelivery {
    const char* name;
    // A plain function pointer, so a case can only use a lambda without captures; everything it
    // changes is reached through the fixture passed in.
    void (*change)(Distribution& d);
    std::vector<std::string> first;   // served by the delivery that saw the change
    std::vector<std::string> second;  // served by the next delivery
};

// Adds the case parameter to the fixture, so each case starts with a fresh distributor and fresh
// clients.
class DistributionChanges : public Distribution, public ::testing::WithParamInterface<DuringDelivery>
{
};

TEST_P(DistributionChanges, RegistrationsChangedByAClient)
{
    // This order puts Y in the middle of the delivery: when its hook makes the change, Z has been
    // served and X is still to come. W is left for a case to register.
    for (const RCPtr<RecordingClient>& client : {x, y, z})
        client->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    // Y is missing here because it gets a hook of its own below, which logs and also makes the
    // change.
    for (const RCPtr<RecordingClient>& client : {x, z, w})
        Log(client);
    // std::exchange returns the old value, so the change is made in the first delivery only; the
    // second one then shows the settled registrations.
    bool changed = false;
    y->hook = [&](const auto&, const auto&) {
        log.push_back("Y");
        if (!std::exchange(changed, true))
            GetParam().change(*this);
    };
    distributor->DistributeNotification(LNotification::Create(NID_VALUE_CHANGE));
    EXPECT_EQ(log, GetParam().first);
    // Without this the second comparison would also see the names from the first delivery.
    log.clear();
    distributor->DistributeNotification(LNotification::Create(NID_VALUE_CHANGE));
    EXPECT_EQ(log, GetParam().second);
}

// The three cases fix what a running delivery must cope with. A client removed before its turn is
// skipped at once. A client that removes itself does not make the delivery miss the next one, so X
// is still served. A client added meanwhile is left out until the next delivery, where it comes
// first as the latest registered.
INSTANTIATE_TEST_SUITE_P(
    Cases, DistributionChanges,
    ::testing::Values(
        DuringDelivery{"YRemovesX",
                       [](Distribution& d) { d.distributor->UnregisterClient(d.x->AsReceiver(), NID_VALUE_CHANGE); },
                       {"Z", "Y"},
                       {"Z", "Y"}},
        DuringDelivery{"YRemovesItself",
                       [](Distribution& d) { d.y->RemoveNotificationRegistration(d.distributor, NID_VALUE_CHANGE); },
                       {"Z", "Y", "X"},
                       {"Z", "X"}},
        DuringDelivery{"NewClientWaitsForTheNextDelivery",
                       [](Distribution& d) { d.w->RegisterForNotification(d.distributor, NID_VALUE_CHANGE); },
                       {"Z", "Y", "X"},
                       {"W", "Z", "Y", "X"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Distribution, RegisteringAgainReplacesTheFlagsOnly)
{
    const int32_t refsBefore = distributor->GetRefCount();
    EXPECT_NE(x->RegisterForNotification(distributor, NID_VALUE_CHANGE, 0), nullptr);
    const int32_t refsAfterFirst = distributor->GetRefCount();
    // A repeated registration reports S_FALSE, yet it is not a refusal: the flags passed are in
    // force afterwards. The client's own call below still returns a non-null result for the same
    // situation.
    EXPECT_EQ(distributor->RegisterClient(x->AsReceiver(), NID_VALUE_CHANGE, 1), S_FALSE);
    EXPECT_NE(x->RegisterForNotification(distributor, NID_VALUE_CHANGE, 1), nullptr);
    uint32_t flags = 0;
    EXPECT_EQ(distributor->GetRegistrationFlags(x->AsReceiver(), NID_VALUE_CHANGE, flags), S_OK);
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(distributor->GetRegistrationCount(), 1);
    EXPECT_EQ(x->GetRegistrationCount(), 1);
    EXPECT_EQ(refsAfterFirst, refsBefore + 2);  // the registration and the registered-list element
    // Registering again takes no further references, so a single removal is enough to undo it.
    EXPECT_EQ(distributor->GetRefCount(), refsAfterFirst);
    // The pool is looked up with the interned id, not with the constant as it was passed to the
    // registration.
    EXPECT_EQ(distributor->FindClientPool(LNotification::InternId(NID_VALUE_CHANGE))->GetClientCount(), 1);
}

TEST_F(Distribution, ArgumentChecks)
{
    EXPECT_EQ(distributor->RegisterClient(RCPtr<LNotificationReceiver>(), NID_VALUE_CHANGE, 0), E_INVALIDARG);
    // A missing id is treated differently by the two directions: registering quietly gives
    // S_FALSE, while unregistering with an empty id is an argument error.
    EXPECT_EQ(distributor->RegisterClient(x->AsReceiver(), u"", 0), S_FALSE);
    EXPECT_EQ(distributor->RegisterClient(x->AsReceiver(), nullptr, 0), S_FALSE);
    EXPECT_EQ(distributor->UnregisterClient(RCPtr<LNotificationReceiver>(), NID_VALUE_CHANGE), E_INVALIDARG);
    EXPECT_EQ(distributor->UnregisterClient(x->AsReceiver(), u""), E_INVALIDARG);
    EXPECT_EQ(distributor->UnregisterClient(x->AsReceiver(), NID_VALUE_CHANGE), S_FALSE);
    EXPECT_EQ(distributor->UnregisterClientFromAll(RCPtr<LNotificationReceiver>()), E_INVALIDARG);
    // A marker value, to show that a failed lookup leaves the caller's variable untouched.
    uint32_t flags = 99;
    EXPECT_EQ(distributor->GetRegistrationFlags(x->AsReceiver(), NID_VALUE_CHANGE, flags), E_FAIL);
    EXPECT_EQ(distributor->GetRegistrationFlags(x->AsReceiver(), u"", flags), E_FAIL);
    EXPECT_EQ(flags, 99u);
    EXPECT_EQ(x->RegisterForNotification(RCPtr<LNotificationDistributor>(), NID_VALUE_CHANGE), nullptr);
    EXPECT_EQ(x->RegisterForNotification(distributor, u""), nullptr);
    // None of the refused calls above may leave half a registration behind, on the client's side
    // or the distributor's.
    EXPECT_EQ(x->GetRegistrationCount(), 0);
    EXPECT_EQ(distributor->GetRegistrationCount(), 0);
}

TEST_F(Distribution, RemovingAMissingRegistration)
{
    // No registration at all: S_FALSE before any argument is looked at.
    EXPECT_EQ(x->RemoveNotificationRegistration(RCPtr<LNotificationDistributor>(), nullptr), S_FALSE);
    // With one registration present the arguments do get checked, so the same null distributor now
    // gives E_INVALIDARG instead of S_FALSE.
    x->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    EXPECT_EQ(x->RemoveNotificationRegistration(RCPtr<LNotificationDistributor>(), NID_VALUE_CHANGE), E_INVALIDARG);
    EXPECT_EQ(x->RemoveNotificationRegistration(distributor, nullptr), E_INVALIDARG);
    // Valid arguments without a match: the client is registered with this distributor, but for
    // another id.
    EXPECT_EQ(x->RemoveNotificationRegistration(distributor, NID_MOUSE_UP), S_FALSE);
    EXPECT_EQ(x->RemoveNotificationRegistration(distributor, NID_VALUE_CHANGE), S_OK);
    EXPECT_EQ(x->RemoveNotificationRegistration(distributor, NID_VALUE_CHANGE), S_FALSE);
}

TEST_F(Distribution, ListsFollowTheLastRegistration)
{
    x->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    x->RegisterForNotification(distributor, NID_MOUSE_UP);
    y->RegisterForNotification(distributor, NID_MOUSE_UP);
    EXPECT_TRUE(distributor->IsInRegisteredList());
    EXPECT_TRUE(x->IsRegisteredWith(distributor.Get()));
    EXPECT_TRUE(distributor->HasClient(x->AsReceiver()));

    EXPECT_EQ(x->RemoveNotificationRegistration(distributor, NID_VALUE_CHANGE), S_OK);
    // The distributor stays in the client's list as long as one registration with it is left, here
    // the one for NID_MOUSE_UP.
    EXPECT_TRUE(x->IsRegisteredWith(distributor.Get()));
    EXPECT_EQ(x->RemoveNotificationRegistration(distributor, NID_MOUSE_UP), S_OK);
    EXPECT_FALSE(x->IsRegisteredWith(distributor.Get()));
    EXPECT_FALSE(distributor->HasClient(x->AsReceiver()));
    // Y's registration still holds the distributor in the registered list, although X has left
    // entirely.
    EXPECT_TRUE(distributor->IsInRegisteredList());

    EXPECT_EQ(y->UnregisterFromAllDistributors(), 1);
    EXPECT_FALSE(distributor->IsInRegisteredList());
    EXPECT_EQ(distributor->GetRegistrationCount(), 0);
    EXPECT_EQ(distributor->GetRefCount(), 2);  // the fixture's two pointers
    // The internal counts cover the references held by registrations and the registered list, so
    // zero on both sides shows that nothing was left behind.
    EXPECT_EQ(distributor->GetInternalRefCount(), 0);
    EXPECT_EQ(y->GetInternalRefCount(), 0);
}

TEST_F(Distribution, CoalescingRegistrationIgnoresDirectDelivery)
{
    x->RegisterForNotification(distributor, NID_SET_STATUS_TEXT, LNotificationDistributor::kCoalescing);
    y->RegisterForNotification(distributor, NID_SET_STATUS_TEXT);
    // The result is S_OK because Y was served; X's being passed over does not show in it.
    EXPECT_EQ(distributor->DistributeNotification(LNotification::Create(NID_SET_STATUS_TEXT)), S_OK);
    EXPECT_TRUE(x->deliveries.empty());
    EXPECT_EQ(y->deliveries.size(), 1u);
}

TEST_F(Distribution, DeliverToClientServesOneRegistration)
{
    for (const RCPtr<RecordingClient>& client : {x, y, z})
        client->RegisterForNotification(distributor, NID_SIBLING_KEY);
    // Changes the flags of the existing registration, so Z keeps its place at index 2 instead of
    // moving or appearing twice.
    z->RegisterForNotification(distributor, NID_SIBLING_KEY, LNotificationDistributor::kCoalescing);
    const RCPtr<LNotificationDistributor::LNotificationClientPool> pool =
        distributor->FindClientPool(LNotification::InternId(NID_SIBLING_KEY));
    ASSERT_TRUE(pool);
    // Indexes follow the order of registration: X is 0, Y is 1, Z is 2.
    EXPECT_EQ(pool->FindClient(y->AsReceiver()), 1);
    const RCPtr<LNotification> key = LNotification::Create(NID_SIBLING_KEY);
    // The index passed comes back in all four calls of this test, whether or not a client was
    // served, so the result cannot be used to tell if a delivery took place.
    EXPECT_EQ(pool->DeliverToClient(distributor, 1, key), 1);
    EXPECT_EQ(y->deliveries.size(), 1u);
    EXPECT_TRUE(x->deliveries.empty());
    // A coalescing registration skips what no queue recorded for it.
    EXPECT_EQ(pool->DeliverToClient(distributor, 2, key), 2);
    EXPECT_TRUE(z->deliveries.empty());
    // Indexes outside the pool serve nobody.
    EXPECT_EQ(pool->DeliverToClient(distributor, 3, key), 3);
    EXPECT_EQ(pool->DeliverToClient(distributor, -1, key), -1);
}

TEST_F(Distribution, ThrowingClientEndsTheDeliveryAndKeepsCounts)
{
    x->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    y->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    // Y registered last and is served first, so its exception leaves the delivery before X has its
    // turn.
    y->hook = [](const auto&, const auto&) { throw std::runtime_error("handler failed"); };
    // Both counts are taken after registering, so they include the registrations. Equal values
    // after the throw show that references taken for the delivery are given back during unwinding.
    const int32_t distributorRefs = distributor->GetRefCount();
    const int32_t clientRefs = y->GetRefCount();
    EXPECT_THROW(distributor->DistributeNotification(LNotification::Create(NID_VALUE_CHANGE)), std::runtime_error);
    EXPECT_TRUE(x->deliveries.empty());
    EXPECT_EQ(distributor->GetRefCount(), distributorRefs);
    EXPECT_EQ(y->GetRefCount(), clientRefs);
}

TEST_F(Distribution, UnregisterAllClientsLeavesRefusingReceiversRegistered)
{
    const RCPtr<LNotificationQueue> queue(new LNotificationQueue);
    // This receiver stays registered when the distributor asks its clients to leave, unlike X and
    // Y.
    const RCPtr<LNotificationReceiver> posting = queue->GetPostingReceiver();
    x->RegisterForNotification(distributor, NID_VALUE_CHANGE);
    x->RegisterForNotification(distributor, NID_MOUSE_UP);
    EXPECT_EQ(distributor->RegisterClient(posting, NID_VALUE_CHANGE, 0), S_OK);
    y->RegisterForNotification(distributor, NID_MOUSE_UP);

    // S_OK does not mean that the distributor is empty afterwards; one registration remains here.
    EXPECT_EQ(distributor->UnregisterAllClients(), S_OK);
    EXPECT_EQ(x->GetRegistrationCount(), 0);
    EXPECT_EQ(y->GetRegistrationCount(), 0);
    EXPECT_TRUE(distributor->HasClient(posting));
    EXPECT_EQ(distributor->GetRegistrationCount(), 1);

    // Naming the receiver and the id does remove it. This is done before the queue is closed.
    EXPECT_EQ(distributor->UnregisterClient(posting, NID_VALUE_CHANGE), S_OK);
    queue->Close();
}

// ---------------------------------------------------------------------------
// Reference cycles

TEST(NotificationCycles, ClientHeldOnlyByRegistrationsDiesWithItsLastOutsideReference)
{
    bool clientGone = false;
    bool distributorGone = false;
    RCPtr<TrackedDistributor> source = TrackedDistributor::Make(&distributorGone);
    RCPtr<RecordingClient> client = RecordingClient::Make("C", &clientGone);
    client->RegisterForNotification(source->AsDistributor(), NID_VALUE_CHANGE);
    client->RegisterForNotification(source->AsDistributor(), NID_MOUSE_UP);
    EXPECT_EQ(client->GetInternalRefCount(), 2);
    // Two registrations plus one element of the registered list, which the distributor has once
    // however many registrations there are. The client has just the two.
    EXPECT_EQ(source->GetInternalRefCount(), 3);

    // What remains are the two internal references. Losing the last outside one makes the client
    // unregister, which releases those as well and destroys it.
    client = nullptr;
    EXPECT_TRUE(clientGone);
    EXPECT_FALSE(distributorGone);
    EXPECT_EQ(source->GetRegistrationCount(), 0);
    EXPECT_FALSE(source->IsInRegisteredList());
    EXPECT_EQ(source->GetRefCount(), 1);
    source = nullptr;
    EXPECT_TRUE(distributorGone);
}

// A client whose last outside reference goes inside its own Receive (or in a
// Receive nested in it) unregisters there, but lives until the outermost of
// its Receive calls on that pool returns.
TEST(NotificationCycles, AClientDroppedInsideItsOwnReceiveLivesUntilItReturns)
{
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "dropped in a nested delivery" : "dropped in its delivery");
        bool clientGone = false;
        const RCPtr<TrackedDistributor> source = TrackedDistributor::Make();
        const RCPtr<LNotificationDistributor> distributor = source->AsDistributor();
        RCPtr<RecordingClient> client = RecordingClient::Make("C", &clientGone);
        // The hook needs a way to the object after it has cleared the counted pointer.
        RecordingClient* const raw = client.Get();
        const RCPtr<RecordingClient> other = RecordingClient::Make("O");
        client->RegisterForNotification(distributor, NID_VALUE_CHANGE);
        other->RegisterForNotification(distributor, NID_VALUE_CHANGE);
        int calls = 0;
        bool aliveAfterDrop = false;
        // In the nested pass the first call only starts a second delivery, and the second call,
        // inside it, drops the client. The other client registered later and is served first each
        // time, so it has 2 deliveries by then, against 1 in the plain pass.
        raw->hook = [&](const auto&, const auto&) {
            if (++calls == 1 && nested) {
                distributor->DistributeNotification(LNotification::Create(NID_VALUE_CHANGE));
                // Runs after the inner delivery has returned: the client must still be alive,
                // since its outer Receive has not ended. The first operand keeps a failure found
                // in the inner call.
                aliveAfterDrop = aliveAfterDrop && !clientGone && raw->deliveries.size() == 2;
                return;
            }
            client = nullptr;  // its last outside reference: it unregisters
            // The flag is tested first, so the object is read only if its destructor has not run.
            aliveAfterDrop = !clientGone && raw->name == "C";
        };
        distributor->DistributeNotification(LNotification::Create(NID_VALUE_CHANGE));
        EXPECT_TRUE(aliveAfterDrop);
        // The client goes once the outermost delivery is over, not at some later clean-up.
        EXPECT_TRUE(clientGone);
        EXPECT_EQ(other->deliveries.size(), nested ? 2u : 1u) << "the delivery goes on to the others";
        // Later deliveries reach only the client left.
        distributor->DistributeNotification(LNotification::Create(NID_VALUE_CHANGE));
        EXPECT_EQ(other->deliveries.size(), nested ? 3u : 2u);
        other->UnregisterFromAllDistributors();
    }
}

TEST(NotificationCycles, DistributorHeldOnlyByRegistrationsDiesWithItsLastClient)
{
    bool distributorGone = false;
    RCPtr<TrackedDistributor> source = TrackedDistributor::Make(&distributorGone);
    RCPtr<RecordingClient> client = RecordingClient::Make();
    client->RegisterForNotification(source->AsDistributor(), NID_VALUE_CHANGE);
    source = nullptr;
    // The registration and the registered-distributor list keep it.
    EXPECT_FALSE(distributorGone);
    // The client's end removes its registration, and with that the last references to the
    // distributor.
    client = nullptr;
    EXPECT_TRUE(distributorGone);
}

// The distributor's last references go in the middle of its own loop over
// its pools; it must finish the loop before it dies.
TEST(NotificationCycles, DistributorOutlivesItsOwnUnregisterClientFromAll)
{
    bool distributorGone = false;
    RCPtr<TrackedDistributor> source = TrackedDistributor::Make(&distributorGone);
    // A first pool that the client has no registration in.
    RCPtr<RecordingClient> other = RecordingClient::Make();
    // Registering and leaving again keeps the other client from holding the distributor, which
    // must depend on the client below alone.
    other->RegisterForNotification(source->AsDistributor(), NID_MOUSE_DOWN);
    other->UnregisterFromAllDistributors();
    RCPtr<RecordingClient> client = RecordingClient::Make();
    client->RegisterForNotification(source->AsDistributor(), NID_VALUE_CHANGE);
    source = nullptr;

    // The distributor is destroyed during this call, yet the count of 1 still has to come back
    // correctly.
    EXPECT_EQ(client->UnregisterFromAllDistributors(), 1);
    EXPECT_TRUE(distributorGone);
    // Just the local pointer is left; the registration's reference to the client was released too.
    EXPECT_EQ(client->GetRefCount(), 1);
}

// A class that is both a source and a client, as every control is, and
// breaks its own cycles.
class Node : public LNotificationClient, public LNotificationDistributor
{
public:
    explicit Node(bool* destroyed) : m_destroyed(destroyed) {}
    // Cuts both directions. The first call removes those who listen to this node, whose
    // registrations hold it as their distributor; the base call removes the node's own
    // registrations elsewhere. With the base call alone, a node that others listen to would stay
    // alive through their registrations.
    QLRESULT ReleaseInternalReferences() override
    {
        UnregisterAllClients();
        return LNotificationClient::ReleaseInternalReferences();
    }

protected:
    // Writes without a check, so a node must be given a valid flag that outlives it.
    ~Node() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

TEST(NotificationCycles, TwoNodesListeningToEachOtherDie)
{
    bool aGone = false;
    bool bGone = false;
    RCPtr<Node> a(new Node(&aGone));
    RCPtr<Node> b(new Node(&bGone));
    a->RegisterForNotification(RCPtr<LNotificationDistributor>(b), NID_VALUE_CHANGE);
    b->RegisterForNotification(RCPtr<LNotificationDistributor>(a), NID_VALUE_CHANGE);
    // The node also listens to itself, a cycle of one object that has to be broken along with the
    // mutual one.
    a->RegisterForNotification(RCPtr<LNotificationDistributor>(a), NID_CONDITION_CHANGE);
    a = nullptr;
    EXPECT_TRUE(aGone);
    EXPECT_FALSE(bGone);
    // Both bases have a function of this name, so the casts choose the side. Zero on each shows
    // that the end of a removed b's registration with it and its own registration with b.
    EXPECT_EQ(static_cast<LNotificationClient&>(*b).GetRegistrationCount(), 0);
    EXPECT_EQ(static_cast<LNotificationDistributor&>(*b).GetRegistrationCount(), 0);
    b = nullptr;
    EXPECT_TRUE(bGone);
}

} // namespace
