// The registry as files: values survive a new backend object, names cannot
// leave their hive, and a write that fails loses nothing.
#include <platform/registry/linux/FileRegistry.h>

#include "FifoGuard.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

using namespace platform::registry;
namespace fs = std::filesystem;

const KeyName kKey{Hive::LocalMachine, "Software\\Corvane\\Audio", false};

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> list)
{
    return std::vector<uint8_t>(list);
}

size_t CountFiles(const std::string& folder)
{
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            ++count;
    }
    return count;
}

TEST(FileRegistry, ValuesPersistAndNamesMatchWithoutCase)
{
    qltest::TempFolder root;
    {
        FileRegistry registry(FileRegistry::OptionsBelow(root.Path()));
        EXPECT_EQ(registry.OpenKey(kKey), Status::NotFound);
        ASSERT_EQ(registry.CreateKey(kKey), Status::Ok);
        ASSERT_EQ(registry.SetValue(kKey, "ProductCode", kTypeBinary, Bytes({1, 2, 3})), Status::Ok);
    }
    FileRegistry registry(FileRegistry::OptionsBelow(root.Path()));
    EXPECT_EQ(registry.OpenKey(KeyName{Hive::LocalMachine, "SOFTWARE\\corvane", false}), Status::Ok);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(registry.QueryValue(KeyName{Hive::LocalMachine, "software\\CORVANE\\audio", false}, "productcode", type,
                                  data),
              Status::Ok);
    EXPECT_EQ(type, kTypeBinary);
    EXPECT_EQ(data, Bytes({1, 2, 3}));
    EXPECT_EQ(registry.QueryValue(kKey, "Missing", type, data), Status::NotFound);
    // Each hive is its own folder.
    EXPECT_EQ(registry.OpenKey(KeyName{Hive::CurrentUser, kKey.path, false}), Status::NotFound);
}

TEST(FileRegistry, OnlyRegularFilesHoldValuesAndAPipeDoesNotWait)
{
    qltest::TempFolder root;
    FileRegistry registry(FileRegistry::OptionsBelow(root.Path()));
    ASSERT_EQ(registry.CreateKey(kKey), Status::Ok);
    const std::string folder = registry.KeyFolder(kKey);
    const std::string pipe = folder + "/" + FileRegistry::ValueFileName("Piped");
    ASSERT_TRUE(qltest::MakeFifo(pipe));
    ASSERT_EQ(::mkdir((folder + "/" + FileRegistry::ValueFileName("Folder")).c_str(), 0700), 0);
    for (const char* name : {"Piped", "Folder"}) {
        const auto result = qltest::ReadUnlessBlocked(pipe, [&] {
            uint32_t type = 77;
            std::vector<uint8_t> data{9};
            const Status status = registry.QueryValue(kKey, name, type, data);
            return std::make_pair(status, data);
        });
        ASSERT_TRUE(result.has_value()) << name << ": the query waited for a writer";
        EXPECT_EQ(result->first, Status::Failed) << name;
        EXPECT_EQ(result->second, Bytes({9})) << name;  // left as it was
    }
}

TEST(FileRegistry, NamesThatLookLikePathsStayInsideTheirKey)
{
    qltest::TempFolder root;
    FileRegistry registry(FileRegistry::OptionsBelow(root.Path()));
    const KeyName sneaky{Hive::CurrentUser, "..\\..\\x/y", false};
    ASSERT_EQ(registry.CreateKey(sneaky), Status::Ok);
    ASSERT_EQ(registry.SetValue(sneaky, "../../escape", kTypeBinary, Bytes({7})), Status::Ok);
    const std::string hive = root / "HKEY_CURRENT_USER";
    EXPECT_EQ(registry.KeyFolder(sneaky).rfind(hive + "/", 0), 0u);
    EXPECT_FALSE(fs::exists(root / "escape"));
    EXPECT_EQ(CountFiles(hive), 1u);
    // Paths with an empty part name no key.
    for (const char* bad : {"\\Software", "Software\\", "Software\\\\Corvane"})
        EXPECT_EQ(registry.CreateKey(KeyName{Hive::LocalMachine, bad, false}), Status::Failed) << bad;
    EXPECT_EQ(registry.CreateKey(KeyName{static_cast<Hive>(4), "Software", false}), Status::Failed);
}

TEST(FileRegistry, AFailedWriteKeepsTheOldValueAndLeavesNoTemporaryFile)
{
    qltest::TempFolder root;
    FileRegistry registry(FileRegistry::OptionsBelow(root.Path()));
    ASSERT_EQ(registry.CreateKey(kKey), Status::Ok);
    ASSERT_EQ(registry.SetValue(kKey, "SuppressAutoUpdates", kTypeBinary, Bytes({0})), Status::Ok);
    const std::string folder = registry.KeyFolder(kKey);

    registry.InjectWriteFailure(Hive::LocalMachine, EACCES);
    EXPECT_EQ(registry.CreateKey(kKey), Status::AccessDenied);
    EXPECT_EQ(registry.SetValue(kKey, "SuppressAutoUpdates", kTypeBinary, Bytes({1})), Status::AccessDenied);
    registry.InjectWriteFailure(Hive::LocalMachine, EIO);
    EXPECT_EQ(registry.SetValue(kKey, "SuppressAutoUpdates", kTypeBinary, Bytes({1})), Status::Failed);

    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(registry.QueryValue(kKey, "SuppressAutoUpdates", type, data), Status::Ok);
    EXPECT_EQ(data, Bytes({0}));
    EXPECT_EQ(CountFiles(folder), 1u);
    // Another hive is unaffected.
    const KeyName user{Hive::CurrentUser, "Software", false};
    EXPECT_EQ(registry.CreateKey(user), Status::Ok);
}

TEST(FileRegistry, TheRootVariableMovesEveryHive)
{
    qltest::TempFolder root;
    const char* previous = std::getenv(kRegistryRootVariable);
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv(kRegistryRootVariable, root.Path().c_str(), 1);
    const FileRegistry::Options options = FileRegistry::DefaultOptions();
    if (previous != nullptr)
        ::setenv(kRegistryRootVariable, saved.c_str(), 1);
    else
        ::unsetenv(kRegistryRootVariable);
    EXPECT_EQ(options.hiveFolders[2], root / "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(options.hiveFolders[1], root / "HKEY_CURRENT_USER");
}

} // namespace
