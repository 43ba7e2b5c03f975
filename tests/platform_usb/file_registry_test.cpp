// The registry as files: values survive a new backend object, names cannot
// leave their hive, and a write that fails loses nothing.
#include <platform/registry/linux/FileRegistry.h>

#include "FifoGuard.h"
#include "TempFolder.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A value file larger than any value (a sparse file of gigabytes, say) is
// refused by its size, not read into memory; a value the registry writes
// can always be read back.
TEST(FileRegistry, AValueLargerThanTheLimitIsRefusedOnWritingAndReading)
{
    qltest::TempFolder root;
    FileRegistry registry(FileRegistry::OptionsBelow(root.Path()));
    ASSERT_EQ(registry.CreateKey(kKey), Status::Ok);
    const std::vector<uint8_t> largest(kMaxValueBytes, 5);
    ASSERT_EQ(registry.SetValue(kKey, "Largest", kTypeBinary, largest), Status::Ok);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(registry.QueryValue(kKey, "Largest", type, data), Status::Ok);
    EXPECT_EQ(data, largest);
    EXPECT_EQ(registry.SetValue(kKey, "Largest", kTypeBinary, std::vector<uint8_t>(kMaxValueBytes + 1, 6)),
              Status::Failed);
    ASSERT_EQ(registry.QueryValue(kKey, "Largest", type, data), Status::Ok);
    EXPECT_EQ(data, largest) << "the refused write left the value that was there";

    const std::string huge = registry.KeyFolder(kKey) + "/" + FileRegistry::ValueFileName("Huge");
    std::ofstream(huge) << "\x03";
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(4 + kMaxValueBytes + 1)), 0);
    data = Bytes({9});
    EXPECT_EQ(registry.QueryValue(kKey, "Huge", type, data), Status::Failed);
    EXPECT_EQ(data, Bytes({9}));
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

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Sets the process's umask for a scope.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_saved(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

// What an administrator writes into the machine's hive every user reads (the
// driver's facts, the automatic-update switch); the user's own hive stays
// private. The modes do not depend on the umask.
TEST(FileRegistry, MachineValuesAreReadableByAllAndTheUsersStayPrivate)
{
    struct Case
    {
        Hive hive;
        mode_t folderMode;
        mode_t fileMode;
    };
    const ScopedUmask umask(077);
    for (const Case& c : {Case{Hive::LocalMachine, 0755, 0644}, Case{Hive::CurrentUser, 0700, 0600}}) {
        SCOPED_TRACE(static_cast<int>(c.hive));
        qltest::TempFolder root;
        root.OpenToEveryone();
        const FileRegistry::Options options = FileRegistry::OptionsBelow(root.Path());
        FileRegistry registry(options);
        const KeyName key{c.hive, "Software\\Corvane\\Audio", false};
        ASSERT_EQ(registry.CreateKey(key), Status::Ok);
        ASSERT_EQ(registry.SetValue(key, "ProductCode", kTypeBinary, Bytes({1, 2})), Status::Ok);
        // Written again: the new file gets the mode too.
        ASSERT_EQ(registry.SetValue(key, "ProductCode", kTypeBinary, Bytes({3})), Status::Ok);
        EXPECT_EQ(ModeOf(registry.KeyFolder(key) + "/" + FileRegistry::ValueFileName("ProductCode")), c.fileMode);
        const fs::path hive = options.hiveFolders[static_cast<size_t>(c.hive)];
        for (fs::path folder = registry.KeyFolder(key); folder != hive.parent_path(); folder = folder.parent_path())
            EXPECT_EQ(ModeOf(folder), c.folderMode) << folder;

        const int read = qltest::RunUnprivileged([&] {
            uint32_t type = 0;
            std::vector<uint8_t> data;
            return FileRegistry(options).QueryValue(key, "ProductCode", type, data) == Status::Ok && data == Bytes({3})
                       ? 0
                       : 1;
        });
        if (read != qltest::kCannotDropRights) {
            EXPECT_EQ(read, c.hive == Hive::CurrentUser ? 1 : 0) << "another user's read";
        }
    }
}

// A writer killed in the middle of its write leaves its temporary file; the
// next write of that value removes it, but never the file of a writer still
// at work (it holds its lock), nor another value's.
TEST(FileRegistry, TheNextWriteRemovesWhatAKilledWriterLeft)
{
    qltest::TempFolder root;
    FileRegistry registry(FileRegistry::OptionsBelow(root.Path()));
    ASSERT_EQ(registry.CreateKey(kKey), Status::Ok);
    const std::string folder = registry.KeyFolder(kKey);
    const std::string prefix = folder + "/" + FileRegistry::TemporaryPrefix("SuppressAutoUpdates");
    const std::string killed[] = {prefix + "aB3dE9", prefix + "zzzzzz"};
    const std::string live = prefix + "L1v3w5";
    const std::string otherValue = folder + "/" + FileRegistry::TemporaryPrefix("ProductCode") + "q1w2e3";
    for (const std::string& path : {killed[0], killed[1], live, otherValue})
        std::ofstream(path) << "part of a value";
    const int liveWriter = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveWriter, 0);
    ASSERT_EQ(::flock(liveWriter, LOCK_EX), 0);

    ASSERT_EQ(registry.SetValue(kKey, "SuppressAutoUpdates", kTypeBinary, Bytes({1})), Status::Ok);
    for (const std::string& path : killed)
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(otherValue));
    // Its writer gone, the next write removes that one too.
    ::close(liveWriter);
    ASSERT_EQ(registry.SetValue(kKey, "SuppressAutoUpdates", kTypeBinary, Bytes({0})), Status::Ok);
    EXPECT_FALSE(fs::exists(live));
    EXPECT_EQ(CountFiles(folder), 2u);  // the value and the other value's leftover
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(registry.QueryValue(kKey, "SuppressAutoUpdates", type, data), Status::Ok);
    EXPECT_EQ(data, Bytes({0}));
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
