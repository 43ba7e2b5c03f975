// One settings file written by several stores or processes at once: each
// write re-reads what the others wrote, so no change is lost.
#include "IniFileManagerApi.h"
#include "IniStore.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

using inifile::IniStore;

uint32_t Open(IniStore& store, const std::string& path)
{
    uint32_t handle = 0;
    EXPECT_EQ(store.OpenIniFile(path.c_str(), "1.0", "Test", &handle), 0);
    return handle;
}

// The value of `key` as a fresh store reads the file, "<none>" when missing.
std::string OnDisk(const std::string& path, const char* key)
{
    IniStore fresh;
    const uint32_t handle = Open(fresh, path);
    char buffer[64];
    int32_t needed = 0;
    return fresh.GetIniValueStr(handle, key, "<none>", buffer, sizeof buffer, &needed) >= 0 ? buffer : "<failed>";
}

TEST(IniSharing, StoresOfOneFileKeepEachOthersChanges)
{
    qltest::TempFolder folder;
    const std::string path = folder / "settings.ini";
    IniStore first, second;
    const uint32_t a = Open(first, path), b = Open(second, path);
    ASSERT_EQ(first.SetIniValueStr(a, "one", "1"), 0);
    ASSERT_EQ(second.SetIniValueStr(b, "S/two", "2"), 0);
    ASSERT_EQ(first.SetIniValueStr(a, "three", "3"), 0);
    EXPECT_EQ(OnDisk(path, "one"), "1");
    EXPECT_EQ(OnDisk(path, "S/two"), "2");
    EXPECT_EQ(OnDisk(path, "three"), "3");

    // A hand edit in place is taken in too, and the writer now knows it.
    folder.WriteFile("settings.ini", "hand=made\n" + folder.ReadFile("settings.ini"));
    ASSERT_EQ(second.SetIniValueStr(b, "four", "4"), 0);
    EXPECT_EQ(OnDisk(path, "hand"), "made");
    EXPECT_EQ(OnDisk(path, "one"), "1");
    char buffer[16];
    int32_t needed = 0;
    EXPECT_EQ(second.GetIniValueStr(b, "three", "", buffer, sizeof buffer, &needed), 0);
    EXPECT_STREQ(buffer, "3");

    // What a file damaged meanwhile holds is not overwritten.
    const std::string damaged = "one=1\nthis line is damage\n";
    folder.WriteFile("settings.ini", damaged);
    EXPECT_EQ(first.SetIniValueStr(a, "five", "5"), INIFILE_E_MALFORMED);
    EXPECT_NE(first.GetLastError().find("line 2"), std::string::npos) << first.GetLastError();
    EXPECT_EQ(folder.ReadFile("settings.ini"), damaged);
}

TEST(IniSharing, TwoProcessesWritingOneFileLoseNothing)
{
    qltest::TempFolder folder;
    const std::string path = folder / "settings.ini";
    constexpr int kWriters = 2, kKeys = 200;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        children[w] = ::fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            ::close(start[1]);
            IniStore store;
            // Lost updates are the question here, not how long a writer may
            // wait: two writers in a tight loop can keep each other waiting
            // past the usual limit on a loaded machine.
            store.SetLockWait(inifile::LockWait{std::chrono::minutes(2), nullptr});
            uint32_t handle = 0;
            if (store.OpenIniFile(path.c_str(), "1.0", "Test", &handle) != 0)
                ::_exit(2);
            // Both begin together, once the parent closes the pipe.
            char byte;
            while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {
            }
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = "W" + std::to_string(w) + "/k" + std::to_string(k);
                if (store.SetIniValueInt(handle, key.c_str(), w * 1000 + k) != 0)
                    ::_exit(3);
            }
            ::_exit(0);
        }
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : children) {
        int status = -1;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    IniStore fresh;
    const uint32_t handle = Open(fresh, path);
    int lost = 0;
    for (int w = 0; w < kWriters; ++w) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "W" + std::to_string(w) + "/k" + std::to_string(k);
            int32_t value = -1;
            if (fresh.GetIniValueInt(handle, key.c_str(), -1, &value) != 0 || value != w * 1000 + k)
                ++lost;
        }
    }
    EXPECT_EQ(lost, 0) << "of " << kWriters * kKeys << " keys";
}

// A settings file that another holder keeps locked.
class IniLockTest : public ::testing::Test
{
protected:
    using Clock = std::chrono::steady_clock;
    // Far longer than any step below may take, even on a loaded machine.
    static constexpr std::chrono::milliseconds kLongWait{60000};

    void SetUp() override
    {
        handle = Open(store, path);
        ASSERT_EQ(store.SetIniValueStr(handle, "kept", "1"), 0);
    }
    void TearDown() override
    {
        if (holder >= 0)
            ::close(holder);
    }
    // Locks the file as another process would (LOCK_SH as `flock -s` does).
    void Hold(int how)
    {
        holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, how), 0);
    }

    qltest::TempFolder folder;
    const std::string path = folder / "settings.ini";
    IniStore store;
    uint32_t handle = 0;
    int holder = -1;
};

// Anyone who may read the file may lock it: a change waits a bounded time,
// then is neither written nor kept, and the program goes on.
TEST_F(IniLockTest, ALockHeldByAnotherIsWaitedForABoundedTime)
{
    Hold(LOCK_SH);
    store.SetLockWait({std::chrono::milliseconds(50), nullptr});
    EXPECT_EQ(store.SetIniValueStr(handle, "lost", "2"), INIFILE_E_BUSY);
    EXPECT_NE(store.GetLastError().find("locked"), std::string::npos) << store.GetLastError();
    EXPECT_EQ(OnDisk(path, "lost"), "<none>");
    EXPECT_EQ(OnDisk(path, "kept"), "1");
    char buffer[16];
    int32_t needed = 0;
    EXPECT_EQ(store.GetIniValueStr(handle, "lost", "none", buffer, sizeof buffer, &needed), 1);

    // Once a wait ran out, later changes do not wait again while the lock
    // stays held elsewhere.
    store.SetLockWait({kLongWait, nullptr});
    const auto before = Clock::now();
    EXPECT_EQ(store.SetIniValueInt(handle, "again", 3), INIFILE_E_BUSY);
    EXPECT_LT(Clock::now() - before, kLongWait / 2);

    // Freed, the lock is taken again at once.
    ::close(holder);
    holder = -1;
    EXPECT_EQ(store.SetIniValueInt(handle, "again", 3), 0);
    EXPECT_EQ(OnDisk(path, "again"), "3");
}

// A request to end the program ends any wait for a lock.
TEST_F(IniLockTest, AWaitForALockEndsWhenTheProgramIsAskedToEnd)
{
    static std::atomic<int32_t> asked{0};
    static std::atomic<int32_t> tries{0};
    asked = 0;
    tries = 0;
    Hold(LOCK_EX);
    store.SetLockWait({kLongWait, [] {
                           ++tries;
                           return asked.load();
                       }});
    const auto before = Clock::now();
    int32_t result = 0;
    std::thread writer([&] { result = store.SetIniValueInt(handle, "lost", 2); });
    // Ask once the writer is waiting.
    while (tries.load() == 0 && Clock::now() - before < kLongWait / 4)
        std::this_thread::yield();
    asked = 1;
    writer.join();
    EXPECT_EQ(result, INIFILE_E_ABORT);
    EXPECT_LT(Clock::now() - before, kLongWait / 2);
    EXPECT_EQ(OnDisk(path, "lost"), "<none>");
}

} // namespace
