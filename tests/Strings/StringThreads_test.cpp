// Copies of one string on several threads: the shared buffer is only read,
// and each thread's changes go to a buffer of its own.
#include <ql/StringT.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(StringThreads, CopiesOnManyThreadsNeverSeeEachOthersChanges)
{
    const QL::WString original(u"shared text");
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&original, &mismatches, t] {
            for (int i = 0; i < 500; ++i) {
                QL::WString copy(original);
                if (copy.GetCharacterBuffer().Get() != original.GetCharacterBuffer().Get())
                    ++mismatches;
                copy.Append(QL::WString::Format(u"-%d-%d", t, i));
                char16_t* p = copy.Lock(0);
                p[0] = u'S';
                copy.Unlock();
                if (copy.Left(11) != u"Shared text" || copy.Find(QL::WString::Format(u"-%d-%d", t, i)) != 11)
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(original, u"shared text");
    EXPECT_EQ(original.GetCharacterBuffer()->GetRefCount(), 1);
}

} // namespace
