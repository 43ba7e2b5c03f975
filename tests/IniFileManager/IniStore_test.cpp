#include "IniFileManagerApi.h"
#include "IniStore.h"

#include "FifoGuard.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <string>
#include <thread>
#include <vector>

namespace {

using inifile::IniStore;

class IniStoreTest : public ::testing::Test
{
protected:
    uint32_t Open(const std::string& name = "settings.ini")
    {
        uint32_t handle = 0;
        EXPECT_EQ(store.OpenIniFile((folder / name).c_str(), "1.0", "Test", &handle), 0);
        EXPECT_NE(handle, 0u);
        return handle;
    }

    std::string GetStr(uint32_t handle, const char* key, int32_t* result = nullptr)
    {
        char buffer[256];
        int32_t needed = 0;
        const int32_t r = store.GetIniValueStr(handle, key, "<default>", buffer, sizeof buffer, &needed);
        if (result)
            *result = r;
        return r >= 0 ? std::string(buffer) : std::string("<failed>");
    }

    std::string Item(uint32_t handle, const char* key, int32_t index)
    {
        char buffer[256];
        int32_t needed = 0;
        return store.GetArrayItemAt(handle, key, index, buffer, sizeof buffer, &needed) == 0 ? buffer : "<none>";
    }

    qltest::TempFolder folder;
    IniStore store;
};

TEST_F(IniStoreTest, EveryChangeIsOnDiskAtOnce)
{
    const uint32_t h = Open();
    ASSERT_EQ(store.SetIniValueInt(h, "CurrentSkinIndex", 2), 0);
    ASSERT_EQ(store.SetIniValueStr(h, "Paths/Firmware", "/opt/fw.syx"), 0);
    // Nobody writes or closes: the file is current anyway.
    EXPECT_EQ(folder.ReadFile("settings.ini"),
              "; Test settings 1.0\nCurrentSkinIndex=2\n\n[Paths]\nFirmware=/opt/fw.syx\n");

    IniStore other;
    uint32_t again = 0;
    ASSERT_EQ(other.OpenIniFile((folder / "settings.ini").c_str(), "1.0", "Test", &again), 0);
    int32_t value = -1;
    EXPECT_EQ(other.GetIniValueInt(again, "CurrentSkinIndex", 0, &value), 0);
    EXPECT_EQ(value, 2);
}

TEST_F(IniStoreTest, ReadsGiveValuesDefaultsAndFailures)
{
    const uint32_t h = Open();
    ASSERT_EQ(store.SetIniValueStr(h, "n", " -42 "), 0);
    ASSERT_EQ(store.SetIniValueStr(h, "word", "seven"), 0);
    ASSERT_EQ(store.SetIniValueStr(h, "big", "2147483648"), 0);
    const struct {
        uint32_t handle;
        const char* key;
        int32_t result;
        int32_t value;
    } cases[] = {
        {h, "n", 0, -42},
        {h, "missing", 1, 99},
        {h, "word", INIFILE_E_MALFORMED, 99},
        {h, "big", INIFILE_E_MALFORMED, 99},
        {h, "", INIFILE_E_INVALIDARG, 99},
        {h, "a=b", INIFILE_E_INVALIDARG, 99},
        {0, "n", INIFILE_E_INVALIDARG, 99},
        {h + 1, "n", INIFILE_E_INVALIDARG, 99},
    };
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(store.GetIniValueInt(c.handle, c.key, 99, &value), c.result) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    int32_t result = 0;
    EXPECT_EQ(GetStr(h, "word", &result), "seven");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetStr(h, "missing", &result), "<default>");
    EXPECT_EQ(result, 1);
}

TEST_F(IniStoreTest, TextCallsReportTheSizeTheyNeed)
{
    const uint32_t h = Open();
    ASSERT_EQ(store.SetIniValueStr(h, "k", "12345"), 0);
    const struct {
        int32_t size;
        int32_t result;
        const char* text;
    } cases[] = {{6, 0, "12345"}, {100, 0, "12345"}, {5, -2, ""}, {1, -2, ""}, {0, -2, nullptr}};
    for (const auto& c : cases) {
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        int32_t needed = 0;
        EXPECT_EQ(store.GetIniValueStr(h, "k", "", c.size ? buffer : nullptr, c.size, &needed), c.result) << c.size;
        EXPECT_EQ(needed, 6);
        if (c.text) {
            EXPECT_STREQ(buffer, c.text);
        }
    }
    int32_t needed = 0;
    char buffer[8];
    EXPECT_EQ(store.GetIniValueStr(h, "k", "", buffer, -1, &needed), INIFILE_E_INVALIDARG);
    EXPECT_EQ(store.GetIniValueStr(h, "k", "", buffer, sizeof buffer, nullptr), INIFILE_E_INVALIDARG);
}

TEST_F(IniStoreTest, ArraysGrowShrinkAndCloseUp)
{
    const uint32_t h = Open();
    const char* key = "History/Files";
    ASSERT_EQ(store.SetArrayItemAt(h, key, 0, "a"), 0);
    ASSERT_EQ(store.SetArrayItemAt(h, key, 1, "b"), 0);
    ASSERT_EQ(store.SetArrayItemAt(h, key, 2, "c"), 0);
    EXPECT_EQ(store.SetArrayItemAt(h, key, 4, "gap"), INIFILE_E_INVALIDARG);
    ASSERT_EQ(store.SetArrayItemAt(h, key, 1, "B"), 0);
    int32_t count = 0;
    EXPECT_EQ(store.GetArrayCount(h, key, &count), 0);
    EXPECT_EQ(count, 3);

    ASSERT_EQ(store.RemoveArrayItemAt(h, key, 0), 0);
    EXPECT_EQ(Item(h, key, 0), "B");
    EXPECT_EQ(Item(h, key, 1), "c");
    EXPECT_EQ(Item(h, key, 2), "<none>");
    EXPECT_EQ(store.RemoveArrayItemAt(h, key, 2), INIFILE_E_INVALIDARG);

    ASSERT_EQ(store.SetArrayCount(h, key, 4), 0);
    EXPECT_EQ(Item(h, key, 3), "");
    ASSERT_EQ(store.SetArrayCount(h, key, 1), 0);
    store.GetArrayCount(h, key, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(store.SetArrayCount(h, key, -1), INIFILE_E_INVALIDARG);
    EXPECT_EQ(folder.ReadFile("settings.ini"), "; Test settings 1.0\n\n[History]\nFiles[0]=B\n");

    EXPECT_EQ(store.DoesNodeExist(h, key), 1);
    EXPECT_EQ(store.DoesNodeExist(h, "History"), 1);
    EXPECT_EQ(store.DoesNodeExist(h, "History/Other"), 0);
    EXPECT_EQ(store.DoesNodeExist(h, "Files"), 0);
}

TEST_F(IniStoreTest, KeysOfASectionInFileOrder)
{
    const uint32_t h = Open();
    for (const char* key : {"S/b", "S/a", "S/list", "top"})
        ASSERT_EQ(store.SetIniValueStr(h, key, "x"), 0);
    ASSERT_EQ(store.SetArrayItemAt(h, "S/list", 0, "y"), 0);
    int32_t count = 0;
    EXPECT_EQ(store.GetKeyCount(h, "S", &count), 0);
    EXPECT_EQ(count, 4);
    const char* expected[] = {"b", "a", "list", "list[0]"};
    for (int32_t i = 0; i < 4; ++i) {
        char name[32];
        int32_t needed = 0;
        ASSERT_EQ(store.GetKeyNameAt(h, "S", i, name, sizeof name, &needed), 0);
        EXPECT_STREQ(name, expected[i]);
    }
    char name[32];
    int32_t needed = 0;
    EXPECT_EQ(store.GetKeyNameAt(h, "S", 4, name, sizeof name, &needed), INIFILE_E_INVALIDARG);
    EXPECT_EQ(store.GetKeyCount(h, "", &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(store.GetKeyCount(h, "Nope", &count), 1);
    EXPECT_EQ(count, 0);
}

TEST_F(IniStoreTest, OpensOfOneFileShareItsSettings)
{
    const uint32_t first = Open();
    const uint32_t second = Open("./../" + folder.Path().substr(folder.Path().rfind('/') + 1) + "/settings.ini");
    EXPECT_NE(first, second);
    ASSERT_EQ(store.SetIniValueStr(first, "shared", "yes"), 0);
    EXPECT_EQ(GetStr(second, "shared"), "yes");
    EXPECT_EQ(store.CloseIniFile(first, 0), 0);
    EXPECT_EQ(store.CloseIniFile(first, 0), INIFILE_E_INVALIDARG);
    EXPECT_EQ(GetStr(second, "shared"), "yes");
    EXPECT_EQ(store.SetIniValueStr(first, "shared", "no"), INIFILE_E_INVALIDARG);
}

TEST_F(IniStoreTest, AMalformedFileIsNeitherOpenedNorOverwritten)
{
    const std::string damaged = "; x\nCurrentSkinIndex=1\nthis line is damage\n";
    folder.WriteFile("settings.ini", damaged);
    uint32_t handle = 123;
    EXPECT_EQ(store.OpenIniFile((folder / "settings.ini").c_str(), "1", "T", &handle), INIFILE_E_MALFORMED);
    EXPECT_EQ(handle, 0u);
    EXPECT_NE(store.GetLastError().find("line 3"), std::string::npos) << store.GetLastError();
    EXPECT_EQ(store.SetIniValueInt(handle, "CurrentSkinIndex", 5), INIFILE_E_INVALIDARG);
    EXPECT_EQ(folder.ReadFile("settings.ini"), damaged);
}

TEST_F(IniStoreTest, OnlyARegularFileIsReadAndAPipeDoesNotWait)
{
    ASSERT_TRUE(qltest::MakeFifo(folder / "pipe.ini"));
    ASSERT_EQ(::mkdir((folder / "folder.ini").c_str(), 0700), 0);
    for (const char* name : {"pipe.ini", "folder.ini"}) {
        const std::string path = folder / name;
        const auto result = qltest::ReadUnlessBlocked(folder / "pipe.ini", [&] {
            uint32_t handle = 123;
            const int32_t status = store.OpenIniFile(path.c_str(), "1", "T", &handle);
            return std::make_pair(status, handle);
        });
        ASSERT_TRUE(result.has_value()) << name << ": opening waited for a writer";
        EXPECT_EQ(result->first, INIFILE_E_FAIL) << name;
        EXPECT_EQ(result->second, 0u) << name;
        EXPECT_NE(store.GetLastError().find(path + ": not a regular file"), std::string::npos) << store.GetLastError();
    }
}

TEST_F(IniStoreTest, ASettingsFileReachedThroughALinkIsWrittenWhereTheLinkPoints)
{
    ASSERT_EQ(::mkdir((folder / "real").c_str(), 0700), 0);
    folder.WriteFile("real/settings.ini", "; T settings 1\nCurrentSkinIndex=1\n");
    ASSERT_EQ(::symlink("real/settings.ini", (folder / "settings.ini").c_str()), 0);
    const uint32_t h = Open();
    ASSERT_EQ(store.SetIniValueInt(h, "CurrentSkinIndex", 4), 0);

    struct stat link {};
    ASSERT_EQ(::lstat((folder / "settings.ini").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a file of its own";
    EXPECT_NE(folder.ReadFile("real/settings.ini").find("CurrentSkinIndex=4"), std::string::npos);
    // Opened by its own name, it is the same file.
    const uint32_t direct = Open("real/settings.ini");
    int32_t value = 0;
    EXPECT_EQ(store.GetIniValueInt(direct, "CurrentSkinIndex", 0, &value), 0);
    EXPECT_EQ(value, 4);
}

// A link that leads to another user's file is not followed: the superuser
// writing a user's settings must not write where that user points.
TEST_F(IniStoreTest, ALinkToAnotherUsersFileIsReplacedAndThatFileLeftAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can make a link of another user";
    const std::string theirs = "; T settings 1\nCurrentSkinIndex=1\n";
    folder.WriteFile("root-owned.ini", theirs);
    ASSERT_EQ(::symlink("root-owned.ini", (folder / "settings.ini").c_str()), 0);
    ASSERT_EQ(::lchown((folder / "settings.ini").c_str(), 65534, 65534), 0);
    const uint32_t h = Open();
    ASSERT_EQ(store.SetIniValueInt(h, "CurrentSkinIndex", 4), 0);
    EXPECT_EQ(folder.ReadFile("root-owned.ini"), theirs);
    struct stat info {};
    ASSERT_EQ(::lstat((folder / "settings.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_NE(folder.ReadFile("settings.ini").find("CurrentSkinIndex=4"), std::string::npos);
}

TEST_F(IniStoreTest, AChangeThatCannotBeWrittenIsUndone)
{
    const uint32_t h = Open("missing-folder/settings.ini");
    EXPECT_EQ(store.SetIniValueStr(h, "k", "v"), INIFILE_E_FAIL);
    EXPECT_EQ(GetStr(h, "k"), "<default>");
    EXPECT_EQ(store.WriteIniFile(h), INIFILE_E_FAIL);
    EXPECT_EQ(store.CloseIniFile(h, 1), INIFILE_E_FAIL);
    EXPECT_EQ(store.SetIniValueStr(h, "k", "v"), INIFILE_E_INVALIDARG);  // closed all the same
}

TEST_F(IniStoreTest, ChangesFromSeveralThreadsAllReachTheFile)
{
    const uint32_t h = Open();
    constexpr int kThreads = 4, kEach = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string key = "T" + std::to_string(t) + "/k" + std::to_string(i);
                EXPECT_EQ(store.SetIniValueInt(h, key.c_str(), t * 1000 + i), 0);
                int32_t value = -1;
                EXPECT_EQ(store.GetIniValueInt(h, key.c_str(), -1, &value), 0);
                EXPECT_EQ(value, t * 1000 + i);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    IniStore fresh;
    uint32_t again = 0;
    ASSERT_EQ(fresh.OpenIniFile((folder / "settings.ini").c_str(), "1.0", "Test", &again), 0);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            const std::string key = "T" + std::to_string(t) + "/k" + std::to_string(i);
            int32_t value = -1;
            EXPECT_EQ(fresh.GetIniValueInt(again, key.c_str(), -1, &value), 0) << key;
            EXPECT_EQ(value, t * 1000 + i);
        }
    }
}

} // namespace
