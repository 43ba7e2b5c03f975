/*
 * Checks how the two smart pointers count, convert and copy the objects they hold. An ordinary
 * object is shared, and each holder adds one to its count. An object marked unshareable accepts a
 * single holder, and a further one receives the result of CreateCopy instead. The small classes
 * below differ in how they answer CreateCopy, which gives the good copy, the missing copy and the
 * copy of the wrong class. All of them count themselves in Base::alive, which the fixture uses to
 * find leaks after each test.
 */
#include <ql/RCPtr.h>

#include <gtest/gtest.h>

namespace {

struct Base : public virtual QL::LRefCountedObject {
    static inline int alive = 0;
    Base() { ++alive; }
    ~Base() override { --alive; }
};
struct Label : Base {};
struct Button : Base {};

// Stands in for a byte buffer: the one kind of object that can copy itself.
struct Copyable : Base {
    int value = 0;
    explicit Copyable(int v) : value(v) {}
    // Only the value goes into the copy, so it starts out shareable even when the original is not.
    QL::ConstRCPtr<QL::LRefCountedObject> CreateCopy() const override { return new Copyable(value); }
};

// Copies itself into an object of another class, so the copy cannot be cast back.
struct WrongCopy : Base {
    QL::ConstRCPtr<QL::LRefCountedObject> CreateCopy() const override { return new Label; }
};

// A parent that alone keeps its child alive.
struct Parent : Base {
    QL::ConstRCPtr<Base> child;
};

class RCPtrTest : public ::testing::Test {
protected:
    void SetUp() override { Base::alive = 0; }
    // The pointers local to a test body are gone by now, so a nonzero count means a reference was
    // left over.
    void TearDown() override { EXPECT_EQ(Base::alive, 0); }
};

TEST_F(RCPtrTest, NullIsValidEverywhere)
{
    QL::ConstRCPtr<Base> a;
    QL::ConstRCPtr<Base> b(a);
    QL::RCPtr<Base> c(nullptr);
    a = b;
    a = nullptr;
    // Unsharing a null pointer does nothing, so callers need not test for null first.
    a.Unshare();
    EXPECT_FALSE(QL::DynamicCast<Label>(a));
    EXPECT_TRUE(a.IsNull());
    EXPECT_TRUE(a == nullptr);
}

TEST_F(RCPtrTest, CopiesAndAssignmentsKeepExactCounts)
{
    QL::RCPtr<Base> a(new Base);
    EXPECT_EQ(a->GetRefCount(), 1);
    {
        QL::ConstRCPtr<Base> b(a);
        EXPECT_EQ(a->GetRefCount(), 2);
        b = a;  // same object: no change
        EXPECT_EQ(a->GetRefCount(), 2);
        // Self-assignment must not let go of the object before taking it again, or a sole holder
        // would destroy it.
        b = b;
        EXPECT_EQ(a->GetRefCount(), 2);
    }
    EXPECT_EQ(a->GetRefCount(), 1);
    a = nullptr;
    EXPECT_EQ(Base::alive, 0);
}

TEST_F(RCPtrTest, AssigningAnObjectKeptAliveOnlyByTheOldOne)
{
    QL::ConstRCPtr<Base> holder;
    {
        auto* parent = new Parent;
        parent->child = new Base;
        holder = parent;
    }
    // The child is acquired before the parent goes.
    holder = QL::DynamicCast<Parent>(holder)->child;
    ASSERT_TRUE(holder);
    // The parent's own reference went with the parent, which leaves holder as the only one.
    EXPECT_EQ(holder->GetRefCount(), 1);
    EXPECT_EQ(Base::alive, 1);
}

TEST_F(RCPtrTest, RunTimeConversionsGiveNullOnMismatch)
{
    QL::ConstRCPtr<Base> label(new Label);
    QL::ConstRCPtr<Base> button(new Button);

    QL::ConstRCPtr<Button> none = QL::DynamicCast<Button>(label);
    EXPECT_FALSE(none);
    // A failed cast leaves no reference behind on the source object.
    EXPECT_EQ(label->GetRefCount(), 1);

    QL::ConstRCPtr<Button> same = QL::DynamicCast<Button>(button);
    ASSERT_TRUE(same);
    EXPECT_EQ(button->GetRefCount(), 2);
    EXPECT_TRUE(same == button);

    // Converting assignment behaves as the cast does.
    QL::ConstRCPtr<Label> target(new Label);
    // The mismatch does not leave the old value in place: target lets go of its Label and becomes
    // null.
    target = button;
    EXPECT_FALSE(target);

    // Upward conversions always succeed; generic parameters unwrap.
    QL::ConstRCPtr<QL::LRefCountedObject> generic = same;
    QL::RCPtr<Button> writable(generic);
    EXPECT_TRUE(writable);
    // The four holders are button, same, generic and writable; the failed assignment to target
    // added none.
    EXPECT_EQ(button->GetRefCount(), 4);
}

TEST_F(RCPtrTest, SecondHolderOfUnshareableObjectTakesACopy)
{
    QL::ConstRCPtr<Copyable> first(new Copyable(7));
    first->SetUnshareable(true);
    // The object already has a holder, so this constructor takes a copy instead of raising the
    // count to 2.
    QL::ConstRCPtr<Copyable> second(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(second->value, 7);
    EXPECT_TRUE(second->IsShareable());

    // Assignment copies as well and leaves the source on the original.
    QL::ConstRCPtr<Copyable> third;
    third = first;
    EXPECT_NE(third.Get(), first.Get());
    EXPECT_EQ(first->GetRefCount(), 1);
}

TEST_F(RCPtrTest, FirstHolderOfUnshareableObjectMakesNoCopy)
{
    auto* raw = new Copyable(1);
    // Set while the count is still 0, so the pointer below is the first holder and may take the
    // original.
    raw->SetUnshareable(true);
    QL::ConstRCPtr<Copyable> only(raw);
    EXPECT_EQ(only.Get(), raw);
    EXPECT_EQ(raw->GetRefCount(), 1);
    // A sole holder has nothing to separate from, so the object stays the same.
    only.Unshare();
    EXPECT_EQ(only.Get(), raw);
}

TEST_F(RCPtrTest, UnshareableWithoutCopyThrowsAndLeaksNothing)
{
    QL::ConstRCPtr<Base> first(new Base);
    first->SetUnshareable(true);
    try {
        // Base does not override CreateCopy, so the default throws. The constructor never
        // finishes, and first must still have a count of 1.
        QL::ConstRCPtr<Base> second(first);
        FAIL() << "expected a logic error";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Logic Error : CreateCopy() not implemented for RefCountedObject", 0), 0u);
    }
    EXPECT_EQ(first->GetRefCount(), 1);
    first->SetUnshareable(false);
}

TEST_F(RCPtrTest, CopyOfAnotherClassThrowsAndNullsThePointer)
{
    QL::ConstRCPtr<WrongCopy> first(new WrongCopy);
    // The object is shareable, so both pointers hold the same one and the copy is made only by
    // Unshare.
    QL::ConstRCPtr<WrongCopy> second(first);
    EXPECT_EQ(first->GetRefCount(), 2);
    try {
        // With two holders a copy is needed, but CreateCopy returns a Label, which cannot be cast
        // to WrongCopy.
        second.Unshare();
        FAIL() << "expected a logic error";
    } catch (const std::logic_error& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("Logic Error : class "), std::string::npos) << text;
        EXPECT_NE(text.find("WrongCopy : QL::ConstRCPtr<class "), std::string::npos) << text;
        EXPECT_NE(text.find(">::Unshare : "), std::string::npos) << text;
    }
    // The failed call has already given up the shared object: second is null and the count falls
    // from 2 to 1. The stray Label must be destroyed too, or the fixture's final count would not
    // be zero.
    EXPECT_FALSE(second);
    EXPECT_EQ(first->GetRefCount(), 1);
}

} // namespace
