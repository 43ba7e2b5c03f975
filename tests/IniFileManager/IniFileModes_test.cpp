// Who may read a settings file: a new one is private in the user's own
// folders and readable by all elsewhere (the all-users data folder); a write
// keeps the mode a file has, and a file the user may not write is left alone.
#include "IniFileManagerApi.h"
#include "IniStore.h"

#include "TempFolder.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using inifile::IniStore;

// Sets an environment variable (or removes it) for the guard's life.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Opens the file and writes one value to it; the result of the write.
int32_t WriteOneValue(const std::string& path, const char* value = "v")
{
    IniStore store;
    uint32_t handle = 0;
    if (store.OpenIniFile(path.c_str(), "1", "T", &handle) != 0)
        return INIFILE_E_FAIL;
    return store.SetIniValueStr(handle, "k", value);
}

TEST(IniFileModes, NewFilesArePrivateInTheUsersFoldersAndReadableByAllElsewhere)
{
    qltest::TempFolder home, config, common;
    ASSERT_EQ(::mkdir((home / ".config").c_str(), 0700), 0);
    const ScopedEnvironment homeVariable("HOME", home.Path().c_str());
    {
        const ScopedEnvironment noConfig("XDG_CONFIG_HOME", nullptr);
        ASSERT_EQ(WriteOneValue(home / ".config/UserSettings.ini"), 0);
        EXPECT_EQ(ModeOf(home / ".config/UserSettings.ini"), 0600u);
    }
    {
        // A configuration folder kept outside the home folder is the user's too.
        const ScopedEnvironment configVariable("XDG_CONFIG_HOME", config.Path().c_str());
        ASSERT_EQ(WriteOneValue(config / "UserSettings.ini"), 0);
        EXPECT_EQ(ModeOf(config / "UserSettings.ini"), 0600u);
        ASSERT_EQ(WriteOneValue(common / "AppSettings.ini"), 0);
        EXPECT_EQ(ModeOf(common / "AppSettings.ini"), 0644u);
    }
}

TEST(IniFileModes, AWriteKeepsTheModeTheFileHas)
{
    qltest::TempFolder folder;
    for (const mode_t mode : {0600u, 0640u, 0644u, 0660u, 0604u}) {
        SCOPED_TRACE(mode);
        const std::string path = folder / ("m" + std::to_string(mode) + ".ini");
        folder.WriteFile("m" + std::to_string(mode) + ".ini", "k=old\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(WriteOneValue(path, "first"), 0);
        ASSERT_EQ(WriteOneValue(path, "second"), 0);
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_NE(folder.ReadFile("m" + std::to_string(mode) + ".ini").find("k=second\n"), std::string::npos);
    }
}

TEST(IniFileModes, TheSuperuserWritingAUsersFileLeavesItTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser may give a file away";
    qltest::TempFolder folder;
    const std::string path = folder / "UserSettings.ini";
    folder.WriteFile("UserSettings.ini", "k=old\n");
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(WriteOneValue(path), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(IniFileModes, AFileTheUserMayNotWriteIsLeftAsItIs)
{
    // The folder lets anyone replace its files: only the file's own mode says no.
    qltest::TempFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    const std::string path = folder / "AppSettings.ini";
    constexpr int kRefused = 0, kReplaced = 1, kOtherFailure = 2, kNoFile = 3;
    const int result = qltest::RunUnprivileged([&] {
        const std::string before = "; T settings 1\nk=read-only\n";
        folder.WriteFile("AppSettings.ini", before);
        if (::chmod(path.c_str(), 0444) != 0)
            return kNoFile;
        IniStore store;
        uint32_t handle = 0;
        if (store.OpenIniFile(path.c_str(), "1", "T", &handle) != 0)
            return kOtherFailure;
        const int32_t set = store.SetIniValueStr(handle, "k", "changed");
        const int32_t written = store.WriteIniFile(handle);
        char buffer[32] = {};
        int32_t needed = 0;
        store.GetIniValueStr(handle, "k", "", buffer, sizeof buffer, &needed);
        if (folder.ReadFile("AppSettings.ini") != before || ModeOf(path) != 0444)
            return kReplaced;
        const bool refused = set == INIFILE_E_ACCESSDENIED && written == INIFILE_E_ACCESSDENIED &&
                             std::string(buffer) == "read-only";
        return refused ? kRefused : kOtherFailure;
    });
    if (result == qltest::kCannotDropRights)
        GTEST_SKIP() << "this process cannot run as an unprivileged user";
    EXPECT_EQ(result, kRefused);
}

} // namespace
