#include <ql/Holder.h>
#include <ql/WrapperStringable.h>

#include <gtest/gtest.h>

namespace ContainersTest {
enum ThreadWorkerTask { Idle = 0, PerformUpdate = 1 };
}

namespace {

using ContainersTest::ThreadWorkerTask;

TEST(Holder, DefaultValueIsZero)
{
    EXPECT_EQ(QL::LHolder<int>::Create()->GetValue(), 0);
    EXPECT_FALSE(QL::LHolder<bool>::Create()->GetValue());
    EXPECT_EQ(QL::LHolder<ThreadWorkerTask>::Create(ContainersTest::PerformUpdate)->GetValue(),
              ContainersTest::PerformUpdate);
}

TEST(Holder, AllPointersShareOneBox)
{
    const QL::ConstRCPtr<QL::LHolder<int>> a = QL::LHolder<int>::Create();
    const QL::ConstRCPtr<QL::LHolder<int>> b = a;
    a->SetValue(42);
    EXPECT_EQ(b->GetValue(), 42);
    b->GetValue() = 7;  // a read-only pointer still writes the shared box
    EXPECT_EQ(a->GetValue(), 7);
    EXPECT_EQ(a->GetRefCount(), 2);
}

TEST(Holder, CastsBackFromAGenericParameter)
{
    const auto task = QL::LHolder<ThreadWorkerTask>::Create(ContainersTest::PerformUpdate);
    const QL::ConstRCPtr<QL::LRefCountedObject> parameter = task;
    const auto back = QL::DynamicCast<QL::LHolder<ThreadWorkerTask>>(parameter);
    EXPECT_EQ(back.Get(), task.Get());
    EXPECT_EQ(back->GetValue(), ContainersTest::PerformUpdate);
    EXPECT_FALSE(QL::DynamicCast<QL::LHolder<int>>(parameter));
}

TEST(Holder, TextIsTheClassName)
{
    EXPECT_EQ(QL::LHolder<int>::Create()->ToString(), QL::WString("class QL::LHolder<int>"));
}

TEST(StringWrapper, TextIsTheWrappedString)
{
    const QL::WString text(u"Framework.Button");
    const QL::ConstRCPtr<QL::LTaggableObject> item = QL::LStringWrapper::Create(text);
    EXPECT_EQ(item->ToString(), text);

    // The wrapper is a string too, reached back by a checked cast.
    const auto wrapper = QL::DynamicCast<QL::LStringWrapper>(item);
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(static_cast<const QL::WString&>(*wrapper), text);
    EXPECT_EQ(wrapper->GetLength(), text.GetLength());
    EXPECT_FALSE(item->GetTag());
}

TEST(StringWrapper, ReleasesItsBufferAndTagWithTheLastPointer)
{
    const QL::WString text(u"status");
    const QL::LIBuffer* buffer = text.GetCharacterBuffer().Get();
    const int32_t before = buffer->GetRefCount();
    const QL::ConstRCPtr<QL::LRefCountedObject> tag = QL::LHolder<int>::Create(3);
    {
        QL::ConstRCPtr<QL::LStringWrapper> wrapper = QL::LStringWrapper::Create(text);
        EXPECT_EQ(wrapper->GetCharacterBuffer().Get(), buffer);  // the copy shares the characters
        EXPECT_EQ(buffer->GetRefCount(), before + 1);
        QL::RCPtr<QL::LStringWrapper>(wrapper)->SetTag(tag);
        EXPECT_EQ(tag->GetRefCount(), 2);
    }
    EXPECT_EQ(buffer->GetRefCount(), before);
    EXPECT_EQ(tag->GetRefCount(), 1);
    EXPECT_EQ(text, QL::WString(u"status"));
}

} // namespace
