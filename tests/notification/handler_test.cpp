// Handler tables and the scope guard that suspends one of their entries.
#include "NotificationTestSupport.h"

#include <ql/AutoNotificationDisabler.h>
#include <ql/Exception.h>
#include <ql/NotificationClient.h>
#include <ql/NotificationHandler.h>
#include <ql/NotificationIds.h>
#include <ql/NotificationQueue.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using namespace QL;
using QLTest::TrackedDistributor;

namespace QLTest {

// A class with a handler table, as the controls have.
class Owner : public LNotificationClient
{
public:
    // Owners live on the heap under a reference count, since the tests hand them to distributors
    // as RCPtr<LNotificationReceiver>.
    static RCPtr<Owner> Make() { return RCPtr<Owner>(new Owner); }

    void Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification) override
    {
        // The callback runs before its result is stored, so an entry in calls comes before the
        // matching one in handled. A delivery that finds no table entry still adds a 0 here, which
        // lets a test tell "arrived but unhandled" from "never arrived".
        handled.push_back(table->HandleNotification(sender, notification));
    }

    int32_t OnFirst(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
    {
        calls.push_back({"first", sender.Get(), notification->GetId()});
        // Callbacks return 1 and 2, never 0, because 0 is what the table gives when it finds no
        // entry.
        return 1;
    }
    int32_t OnSecond(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
    {
        calls.push_back({"second", sender.Get(), notification->GetId()});
        return 2;
    }

    // What one callback saw. The raw pointers keep nothing alive and are there for identity
    // checks; the fixture holds the distributors for the length of a test.
    struct Call {
        std::string handler;
        const LNotificationDistributor* sender;
        const char16_t* id;
    };
    std::vector<Call> calls;
    std::vector<int32_t> handled;
    // Runs as the last member initializer, after calls and handled exist, and passes the table an
    // owner whose construction is still under way.
    RCPtr<LNotificationHandler<Owner>> table = LNotificationHandler<Owner>::Create(this);
};

} // namespace QLTest

namespace {

using QLTest::Owner;

// GoogleTest builds a new fixture for each test, so every test starts with an empty table and its
// own two distributors.
class HandlerTable : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Done here while the owner and both distributors are still alive. The members are
        // destroyed afterwards in reverse order, b and a before the owner.
        owner->UnregisterFromAllDistributors();
    }

    // Delivers at once through the distributor to Owner::Receive, and from there to the table. A
    // coalescing registration is passed over on this path.
    void Send(const RCPtr<LNotificationDistributor>& from, const char16_t* id)
    {
        from->DistributeNotification(LNotification::Create(id));
    }

    const RCPtr<Owner> owner = Owner::Make();
    // An alias of the owner's own pointer, so it has to be declared after owner, which must exist
    // before the reference is bound.
    const RCPtr<LNotificationHandler<Owner>>& table = owner->table;
    const RCPtr<LNotificationDistributor> a = TrackedDistributor::Make()->AsDistributor();
    const RCPtr<LNotificationDistributor> b = TrackedDistributor::Make()->AsDistributor();
};

TEST_F(HandlerTable, RoutesBySenderAndId)
{
    // AddHandler also registers the owner with the distributor; nothing else in this test does,
    // yet both sends arrive.
    ASSERT_EQ(table->AddHandler(&Owner::OnFirst, a, NID_VALUE_CHANGE), S_OK);
    ASSERT_EQ(table->AddHandler(&Owner::OnSecond, b, NID_MOUSE_UP), S_OK);
    Send(a, NID_VALUE_CHANGE);
    Send(b, NID_MOUSE_UP);
    // Stops the test if a call is missing, as the lines below index into the vector.
    ASSERT_EQ(owner->calls.size(), 2u);
    EXPECT_EQ(owner->calls[0].handler, "first");
    EXPECT_EQ(owner->calls[0].sender, a.Get());
    EXPECT_EQ(owner->calls[1].handler, "second");
    EXPECT_EQ(owner->handled, (std::vector<int32_t>{1, 2}));
}

TEST_F(HandlerTable, FirstCallbackForAKeyStays)
{
    EXPECT_EQ(table->AddHandler(&Owner::OnFirst, a, NID_VALUE_CHANGE), S_OK);
    // Adding a key (sender and id) a second time succeeds, although the callback passed here is
    // dropped and the count stays at 1.
    EXPECT_EQ(table->AddHandler(&Owner::OnSecond, a, NID_VALUE_CHANGE, LNotificationDistributor::kCoalescing), S_OK);
    EXPECT_EQ(table->GetEntryCount(), 1);
    // The second call still replaced the registration's flags.
    uint32_t flags = 0;
    EXPECT_EQ(a->GetRegistrationFlags(RCPtr<LNotificationReceiver>(owner), NID_VALUE_CHANGE, flags), S_OK);
    EXPECT_EQ(flags, LNotificationDistributor::kCoalescing);
    // Asks the table directly, because the registration is coalescing by now and a plain send
    // would not reach the owner.
    EXPECT_EQ(table->HandleNotification(a, LNotification::Create(NID_VALUE_CHANGE)), 1);
    EXPECT_EQ(owner->calls.at(0).handler, "first");
}

TEST_F(HandlerTable, NoEntryForTheSenderGivesZero)
{
    table->AddHandler(&Owner::OnFirst, a, NID_VALUE_CHANGE);
    // Registers without going through the table, so b's notification reaches Receive but matches
    // no entry.
    owner->RegisterForNotification(b, NID_VALUE_CHANGE);
    Send(b, NID_VALUE_CHANGE);
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_EQ(owner->handled, (std::vector<int32_t>{0}));
    // A known sender with another id, then a known sender with no notification at all: both give
    // 0.
    EXPECT_EQ(table->HandleNotification(a, LNotification::Create(NID_MOUSE_UP)), 0);
    EXPECT_EQ(table->HandleNotification(a, RCPtr<LNotification>()), 0);
}

TEST_F(HandlerTable, DirectEntryServesOnlyANullSender)
{
    EXPECT_EQ(table->RegisterDirectHandler(&Owner::OnSecond, NID_SIMULATE_CLICK), S_OK);
    // A direct entry is stored under the null sender and involves no distributor, so the owner has
    // no registration.
    EXPECT_EQ(owner->GetRegistrationCount(), 0);
    EXPECT_EQ(table->HandleNotification(RCPtr<LNotificationDistributor>(), LNotification::Create(NID_SIMULATE_CLICK)), 2);
    // The null sender is a key like any other, not a wildcard: a real sender does not fall back to
    // the direct entry.
    EXPECT_EQ(table->HandleNotification(a, LNotification::Create(NID_SIMULATE_CLICK)), 0);
    EXPECT_TRUE(table->IsRegistered(RCPtr<LNotificationDistributor>(), NID_SIMULATE_CLICK));
    EXPECT_FALSE(table->IsRegistered(a, NID_SIMULATE_CLICK));
    EXPECT_EQ(table->RegisterDirectHandler(&Owner::OnSecond, u""), E_FAIL);
}

TEST_F(HandlerTable, ArgumentChecks)
{
    // A null sender or callback is E_INVALIDARG, while an empty or null id is E_FAIL. Direct
    // entries have RegisterDirectHandler instead of a null sender here.
    EXPECT_EQ(table->AddHandler(&Owner::OnFirst, RCPtr<LNotificationDistributor>(), NID_VALUE_CHANGE), E_INVALIDARG);
    EXPECT_EQ(table->AddHandler(nullptr, a, NID_VALUE_CHANGE), E_INVALIDARG);
    EXPECT_EQ(table->AddHandler(&Owner::OnFirst, a, u""), E_FAIL);
    EXPECT_EQ(table->AddHandler(&Owner::OnFirst, a, nullptr), E_FAIL);
    // A refused call must leave neither a table entry nor a registration behind.
    EXPECT_EQ(table->GetEntryCount(), 0);
    EXPECT_EQ(owner->GetRegistrationCount(), 0);
}

TEST_F(HandlerTable, RemoveHandlerLeavesTheRegistration)
{
    table->AddHandler(&Owner::OnFirst, a, NID_VALUE_CHANGE);
    EXPECT_TRUE(table->RemoveHandler(a, NID_VALUE_CHANGE));
    // The second removal finds nothing and reports false.
    EXPECT_FALSE(table->RemoveHandler(a, NID_VALUE_CHANGE));
    EXPECT_FALSE(table->IsRegistered(a, NID_VALUE_CHANGE));
    // The distributor still knows the owner, so later notifications would arrive and be answered
    // with 0 until the owner unregisters.
    EXPECT_TRUE(a->HasClient(RCPtr<LNotificationReceiver>(owner)));
}

TEST_F(HandlerTable, GetRegistrationReportsCallbackAndFlags)
{
    table->AddHandler(&Owner::OnSecond, a, NID_VALUE_CHANGE, 1);
    LNotificationHandler<Owner>::Callback callback = nullptr;
    uint32_t flags = 0;
    // Success needs both halves: the table entry and the registration with the distributor. The
    // next checks take away one at a time.
    EXPECT_EQ(table->GetRegistration(a, NID_VALUE_CHANGE, callback, flags), S_OK);
    EXPECT_EQ(callback, &Owner::OnSecond);
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(table->GetRegistration(b, NID_VALUE_CHANGE, callback, flags), E_FAIL);
    // The entry without the registration behind it.
    owner->RemoveNotificationRegistration(a, NID_VALUE_CHANGE);
    EXPECT_EQ(table->GetRegistration(a, NID_VALUE_CHANGE, callback, flags), E_FAIL);
}

// ---------------------------------------------------------------------------
// Suspending an entry

using Disabler = CAutoNotificationDisabler<Owner>;

// The end of a suspension may run inside a click handler or while another
// exception unwinds: it never throws (a failed restore is logged).
static_assert(std::is_nothrow_destructible_v<Disabler>);

TEST_F(HandlerTable, DisablerSuspendsAndRestoresEntryAndRegistration)
{
    table->AddHandler(&Owner::OnFirst, a, NID_VALUE_CHANGE, LNotificationDistributor::kCoalescing);
    table->AddHandler(&Owner::OnSecond, a, NID_MOUSE_UP);
    {
        Disabler disabler(table, a, NID_VALUE_CHANGE);
        EXPECT_FALSE(table->IsRegistered(a, NID_VALUE_CHANGE));
        // Two registrations went down to one: the guard withdrew only the one for its own id, and
        // the mouse-up one stays.
        EXPECT_EQ(a->GetRegistrationCount(), 1);
        // A queue posting now: the owner neither hears it nor records it.
        const RCPtr<LNotificationQueue> queue(new LNotificationQueue);
        queue->SetDistributor(a);
        queue->PostNotification(LNotification::Create(NID_VALUE_CHANGE));
        queue->ProcessNotifications(false);
        queue->Close();
        // Another id from the same sender is still delivered during the suspension.
        Send(a, NID_MOUSE_UP);
    }
    EXPECT_EQ(owner->calls.size(), 1u);  // only the other id
    EXPECT_TRUE(table->IsRegistered(a, NID_VALUE_CHANGE));
    uint32_t flags = 0;
    // The guard has to put back the original flags too, not just register again with the defaults.
    EXPECT_EQ(a->GetRegistrationFlags(RCPtr<LNotificationReceiver>(owner), NID_VALUE_CHANGE, flags), S_OK);
    EXPECT_EQ(flags, LNotificationDistributor::kCoalescing);

    // Coalescing again: served through a queue, not directly.
    Send(a, NID_VALUE_CHANGE);
    EXPECT_EQ(owner->calls.size(), 1u);
    const RCPtr<LNotificationQueue> queue(new LNotificationQueue);
    queue->SetDistributor(a);
    queue->PostNotification(LNotification::Create(NID_VALUE_CHANGE));
    queue->ProcessNotifications(false);
    queue->Close();
    // One mouse-up from inside the scope plus this queued value change make two; the assertion
    // protects the index below.
    ASSERT_EQ(owner->calls.size(), 2u);
    EXPECT_EQ(owner->calls[1].handler, "first");
}

TEST_F(HandlerTable, DisablerWithoutAnEntryFailsAndChangesNothing)
{
    // The reverse of a normal AddHandler: a registration exists but the table has no entry for it.
    owner->RegisterForNotification(a, NID_VALUE_CHANGE);
    try {
        Disabler disabler(table, a, NID_VALUE_CHANGE);
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below does not see it.
        FAIL() << "no exception";
    } catch (const FailedResultException& error) {
        // The whole text is compared, including the class name and position, so a change to any
        // part of the message breaks this test. 80004005 is E_FAIL in hexadecimal.
        EXPECT_STREQ(error.what(), "Failed Result : QLRESULT = 80004005 : "
                                   "QL::CAutoNotificationDisabler<class QLTest::Owner>::CAutoNotificationDisabler : "
                                   "notification\\NotificationHandler : Line 247");
    }
    // The constructor gave up before touching the registration.
    EXPECT_TRUE(a->HasClient(RCPtr<LNotificationReceiver>(owner)));
}

TEST_F(HandlerTable, DisablerWithoutARegistrationFails)
{
    table->AddHandler(&Owner::OnFirst, a, NID_VALUE_CHANGE);
    owner->RemoveNotificationRegistration(a, NID_VALUE_CHANGE);
    EXPECT_THROW(Disabler(table, a, NID_VALUE_CHANGE), FailedResultException);
    // A constructor that throws gets no destructor call, so the constructor itself has to leave
    // the entry in place when the registration is missing.
    EXPECT_TRUE(table->IsRegistered(a, NID_VALUE_CHANGE));
}

// An exception leaving the scope runs the guard's destructor during
// unwinding; it restores the entry and never ends the program.
TEST_F(HandlerTable, DisablerRestoresWhileAnExceptionUnwinds)
{
    table->AddHandler(&Owner::OnFirst, a, NID_VALUE_CHANGE);
    // The guard is destroyed before the macro's catch runs, so the checks below already see the
    // restored state.
    EXPECT_THROW(
        {
            Disabler disabler(table, a, NID_VALUE_CHANGE);
            throw std::runtime_error("value change failed");
        },
        std::runtime_error);
    EXPECT_TRUE(table->IsRegistered(a, NID_VALUE_CHANGE));
    // A delivered send shows that the registration came back along with the entry.
    Send(a, NID_VALUE_CHANGE);
    EXPECT_EQ(owner->calls.size(), 1u);
}

} // namespace
