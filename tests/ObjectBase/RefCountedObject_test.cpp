#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Counts live instances so that tests see destruction.
struct Tracked : public virtual QL::LRefCountedObject {
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() override { --alive; }
};

// An object that keeps `cycle` references to itself as internal references,
// as a client registered with distributors does, and drops them on request.
struct Cyclic : public Tracked {
    std::vector<QL::ConstRCPtr<Cyclic>> selfLinks;
    int releaseCalls = 0;

    void Link(int n)
    {
        for (int i = 0; i < n; ++i) {
            selfLinks.emplace_back(this);
            AddInternalReferences(1);
        }
    }
    QLRESULT ReleaseInternalReferences() override
    {
        ++releaseCalls;
        const auto links = static_cast<int32_t>(selfLinks.size());
        AddInternalReferences(-links);
        // Moving the links out first keeps the vector valid while they release.
        auto dropped = std::move(selfLinks);
        selfLinks.clear();
        dropped.clear();
        return LRefCountedObject::ReleaseInternalReferences();
    }
};

class RefCountedObjectTest : public ::testing::Test {
protected:
    void SetUp() override { Tracked::alive = 0; }
    void TearDown() override { EXPECT_EQ(Tracked::alive, 0); }
};

TEST_F(RefCountedObjectTest, NewObjectIsUnownedAndLastReleaseDestroys)
{
    auto* object = new Tracked;
    EXPECT_EQ(object->GetRefCount(), 0);
    EXPECT_EQ(object->AddRef(), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(RefCountedObjectTest, OuterReleaseBreaksCycleOnce)
{
    auto* object = new Cyclic;
    object->AddRef();     // the outside reference
    object->Link(2);      // count 3, internal 2
    ASSERT_EQ(object->GetRefCount(), 3);
    ASSERT_EQ(object->GetInternalRefCount(), 2);
    // Only the final decrement remains after the links drop: the object dies.
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(RefCountedObjectTest, ReleaseWithOtherOutsideHoldersDoesNotBreakCycle)
{
    auto* object = new Cyclic;
    object->AddRef();
    object->AddRef();
    object->Link(1);  // count 3, internal 1: two outside holders
    EXPECT_EQ(object->Release(), 2);
    EXPECT_EQ(object->releaseCalls, 0);
    EXPECT_EQ(object->Release(), 0);  // now the last outside reference
}

TEST_F(RefCountedObjectTest, DefaultReleaseInternalReferencesAnswersFromCounts)
{
    QL::ConstRCPtr<Tracked> held(new Tracked);
    auto* object = held.GetRaw();
    EXPECT_EQ(object->ReleaseInternalReferences(), S_OK);
    object->AddInternalReferences(1);
    EXPECT_EQ(object->ReleaseInternalReferences(), E_FAIL);
    object->AddInternalReferences(-1);
}

TEST_F(RefCountedObjectTest, NestedReleaseDuringBreakOnlyDecrements)
{
    // A cycle member whose override releases another reference to the object
    // while the guard is raised must not re-enter the override.
    static int overrideCalls = 0;
    overrideCalls = 0;
    struct Reentrant : Cyclic {
        QL::ConstRCPtr<Reentrant> extra;
        QLRESULT ReleaseInternalReferences() override
        {
            ++overrideCalls;
            extra = nullptr;  // nested Release: guard raised, count drops only
            AddInternalReferences(-1);
            return Cyclic::ReleaseInternalReferences();
        }
    };
    auto* object = new Reentrant;
    object->AddRef();
    object->extra = QL::ConstRCPtr<Reentrant>(object);
    object->AddInternalReferences(1);
    object->Link(1);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(overrideCalls, 1);
}

TEST_F(RefCountedObjectTest, SetUnshareableAllowedOnlyWithOneHolder)
{
    auto* object = new Tracked;
    EXPECT_NO_THROW(object->SetUnshareable(true));  // count 0
    EXPECT_FALSE(object->IsShareable());
    object->SetUnshareable(false);
    QL::ConstRCPtr<Tracked> a(object);
    EXPECT_NO_THROW(object->SetUnshareable(true));  // count 1
    object->SetUnshareable(false);
    QL::ConstRCPtr<Tracked> b(a);
    try {
        object->SetUnshareable(true);
        FAIL() << "expected a runtime error";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_EQ(text, "Runtime Error : QL::LRefCountedObject::SetUnshareable : ObjectBase\\RefCountedObject : Line 29");
    }
    EXPECT_TRUE(object->IsShareable());
    EXPECT_NO_THROW(object->SetUnshareable(false));
}

TEST_F(RefCountedObjectTest, DefaultsOfUndoAndCreateCopyThrowLogicErrors)
{
    QL::ConstRCPtr<Tracked> held(new Tracked);
    struct Case {
        std::function<void()> call;
        const char* prefix;
    } cases[] = {
        {[&] { held.GetRaw()->Undo(); },
         "Logic Error : Undo() not implemented for RefCountedObject : QL::LRefCountedObject::Undo : ObjectBase\\RefCountedObject : Line "},
        {[&] { (void)held->CreateCopy(); },
         "Logic Error : CreateCopy() not implemented for RefCountedObject : QL::LRefCountedObject::CreateCopy : ObjectBase\\RefCountedObject : Line "},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "expected " << c.prefix;
        } catch (const std::logic_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << e.what();
        }
    }
}

// Two threads drop the last two outside references of an object with a
// cycle at the same moment. Exactly one of them must break the cycle, or the
// object stays alive, held by itself.
TEST_F(RefCountedObjectTest, ConcurrentLastOutsideReleasesBreakTheCycle)
{
    constexpr int kRounds = 4000;
    std::atomic<int> round{0};
    std::atomic<int> finished{0};
    std::atomic<Cyclic*> current{nullptr};
    auto releaser = [&] {
        for (int r = 1; r <= kRounds; ++r) {
            // Sleeps in the kernel rather than spinning: on a loaded machine
            // three spinning threads starve each other for seconds.
            for (int seen = round.load(); seen != r; seen = round.load())
                round.wait(seen);
            current.load()->Release();
            finished.fetch_add(1);
            finished.notify_one();
        }
    };
    std::thread first(releaser);
    std::thread second(releaser);
    int leaked = 0;
    for (int r = 1; r <= kRounds; ++r) {
        auto* object = new Cyclic;
        object->AddRef();
        object->AddRef();
        object->Link(1);  // count 3, internal 1: two outside holders
        current.store(object);
        finished.store(0);
        round.store(r);
        round.notify_all();
        for (int done = finished.load(); done != 2; done = finished.load())
            finished.wait(done);
        if (Tracked::alive != 0) {
            ++leaked;
            object->AddRef();  // an outside reference again, whose release breaks the cycle
            object->Release();
        }
    }
    first.join();
    second.join();
    EXPECT_EQ(leaked, 0);
}

TEST_F(RefCountedObjectTest, CountsStayExactUnderConcurrentHolders)
{
    QL::ConstRCPtr<Tracked> shared(new Tracked);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                QL::ConstRCPtr<Tracked> copy(shared);
                (void)copy;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared->GetRefCount(), 1);
}

} // namespace
