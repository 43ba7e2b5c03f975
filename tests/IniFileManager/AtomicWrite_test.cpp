#include "AtomicFile.h"
#include "IniFileManagerApi.h"
#include "IniStore.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

namespace {

using inifile::StepFault;
using inifile::WriteStep;

struct Injection {
    WriteStep step;
    StepFault fault;
};

StepFault Inject(WriteStep step, void* context)
{
    const auto* injection = static_cast<const Injection*>(context);
    return step == injection->step ? injection->fault : StepFault::None;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// The settings as a fresh process reads them back.
std::string ValueOnDisk(const std::string& path, int32_t* openResult)
{
    inifile::IniStore store;
    uint32_t handle = 0;
    *openResult = store.OpenIniFile(path.c_str(), "1", "T", &handle);
    std::vector<char> buffer(8192);
    int32_t needed = 0;
    store.GetIniValueStr(handle, "Paths/Firmware", "<none>", buffer.data(), 8192, &needed);
    return buffer.data();
}

TEST(AtomicWrite, AnInterruptedWriteLeavesTheOldSettingsOrTheNew)
{
    const WriteStep steps[] = {WriteStep::CreateTemp, WriteStep::WriteData, WriteStep::SyncData,
                               WriteStep::CloseTemp,  WriteStep::Rename,    WriteStep::SyncFolder};
    for (const WriteStep step : steps) {
        for (const StepFault fault : {StepFault::Fail, StepFault::Crash}) {
            SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(step) << " fault "
                                              << static_cast<int>(fault));
            qltest::TempFolder folder;
            const std::string path = folder / "UserSettings.ini";
            inifile::IniStore store;
            uint32_t handle = 0;
            ASSERT_EQ(store.OpenIniFile(path.c_str(), "1", "T", &handle), 0);
            ASSERT_EQ(store.SetIniValueStr(handle, "Paths/Firmware", std::string(3000, 'o').c_str()), 0);
            const std::string before = folder.ReadFile("UserSettings.ini");

            Injection injection{step, fault};
            inifile::SetWriteStepHook(&Inject, &injection);
            const int32_t result = store.SetIniValueStr(handle, "Paths/Firmware", std::string(3000, 'n').c_str());
            inifile::SetWriteStepHook(nullptr, nullptr);

            // Once the new name is in place the write has happened.
            const bool replaced = step == WriteStep::SyncFolder;
            int32_t openResult = -1;
            const std::string onDisk = ValueOnDisk(path, &openResult);
            EXPECT_EQ(openResult, 0);
            EXPECT_EQ(onDisk, std::string(3000, replaced ? 'n' : 'o'));
            if (!replaced) {
                EXPECT_EQ(folder.ReadFile("UserSettings.ini"), before);
            }
            // After a crash only the disk counts; a failure is reported, and
            // the store's memory agrees with the disk.
            if (fault == StepFault::Fail) {
                EXPECT_EQ(result, replaced ? 0 : INIFILE_E_FAIL);
                char buffer[4096] = {};
                int32_t needed = 0;
                store.GetIniValueStr(handle, "Paths/Firmware", "", buffer, sizeof buffer, &needed);
                EXPECT_EQ(buffer[0], replaced ? 'n' : 'o');
            }

            // A failed step cleans up; a crash may leave a temporary file,
            // which no reader takes for the settings.
            const size_t files = FilesIn(folder.Path()).size();
            if (fault == StepFault::Fail) {
                EXPECT_EQ(files, 1u);
            } else {
                EXPECT_LE(files, 2u);
            }

            // The next write goes through whatever was left.
            ASSERT_EQ(store.SetIniValueStr(handle, "Paths/Firmware", "next"), 0);
            EXPECT_EQ(ValueOnDisk(path, &openResult), "next");
        }
    }
}

} // namespace
