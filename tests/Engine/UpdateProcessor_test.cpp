// The update processor: the command-line options, the firmware file and
// device it gives the engine, and the silent and automatic runs.
#include "FolderSource.h"
#include "EngineTestSupport.h"

#include "Engine/ProgramFolder.h"
#include "Engine/UpdateProcessor.h"

#include <ql/Exception.h>
#include <ql/FrameworkApp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace engine_test;

namespace {

TEST(CommandLineOption, Table)
{
    struct Case {
        const char16_t* commandLine;
        const char16_t* option;
        bool found;
        const char16_t* value;
    };
    const Case cases[] = {
        {u"Vornick -SILENT", u"-SILENT", true, u""},
        {u"Vornick -silent", u"-SILENT", true, u""},                 // any case
        {u"Vornick -SILENT -ALWAYS_UPDATE", u"-SILENT", true, u""},  // followed by a blank
        {u"Vornick -SILENTLY", u"-SILENT", false, u""},              // only the start of a word
        {u"Vornick", u"-SILENT", false, u""},
        {u"", u"-SILENT", false, u""},
        // Only the first occurrence counts, even inside a longer option.
        {u"Vornick -SILENT_IF_UPDATE_NOT_NEEDED -SILENT", u"-SILENT", false, u""},
        {u"Vornick -SILENT -SILENT_IF_UPDATE_NOT_NEEDED", u"-SILENT", true, u""},
        {u"Vornick -SILENT -SILENT_IF_UPDATE_NOT_NEEDED", u"-SILENT_IF_UPDATE_NOT_NEEDED", true, u""},
        // Values run to the next blank and keep their case.
        {u"Vornick -FIRMWARE_IMAGE_NAME=fw.syx -SILENT", u"-FIRMWARE_IMAGE_NAME=", true, u"fw.syx"},
        {u"Vornick -firmware_image_name=My.Syx", u"-FIRMWARE_IMAGE_NAME=", true, u"My.Syx"},
        {u"Vornick -FIRMWARE_IMAGE_NAME= fw.syx", u"-FIRMWARE_IMAGE_NAME=", false, u""},  // no value
        {u"Vornick -FIRMWARE_IMAGE_NAME=", u"-FIRMWARE_IMAGE_NAME=", true, u""},
        {u"Vornick -FIRMWARE_IMAGE_NAME", u"-FIRMWARE_IMAGE_NAME=", false, u""},
        // A quoted value (a path with blanks) comes without its quotes.
        {u"Vornick -ABSOLUTE_FIRMWARE_FILE_PATH=\"/opt/my files/fw.syx\" -SILENT", u"-ABSOLUTE_FIRMWARE_FILE_PATH=",
         true, u"/opt/my files/fw.syx"},
        {u"Vornick -ABSOLUTE_FIRMWARE_FILE_PATH=\"/opt/my files/fw.syx", u"-ABSOLUTE_FIRMWARE_FILE_PATH=", true,
         u"/opt/my files/fw.syx"},  // no closing quote: the rest of the line
        {u"Vornick -ABSOLUTE_FIRMWARE_FILE_PATH=\"\" -SILENT", u"-ABSOLUTE_FIRMWARE_FILE_PATH=", true, u""},
        {u"Vornick -ABSOLUTE_FIRMWARE_FILE_PATH=/opt/fw.syx", u"-ABSOLUTE_FIRMWARE_FILE_PATH=", true,
         u"/opt/fw.syx"},
        // Options are a dash and a name.
        {u"Vornick SILENT", u"SILENT", false, u""},
        {u"Vornick -", u"-", false, u""},
        {u"Vornick -SILENT", u"", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.commandLine) + " / " + U8(c.option));
        QL::WString value = u"stale";
        EXPECT_EQ(LUpdateProcessor::ParseCommandLineOption(c.commandLine, c.option, value), c.found);
        EXPECT_EQ(U8(value), U8(c.value));
    }
}

using qltest::FolderSource;

class UpdateProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.WriteFile("KQ27DSP_FULL.syx", "firmware");
        SetProgramFolderSource(&source);
        EngineFactory::Reset();
        // By default: one device, older than the file, in update mode.
        UseDevice(MakeDevice(1, 1, 0, 7, true));
    }

    void TearDown() override
    {
        for (const QL::RCPtr<FakeEngine>& engine : EngineFactory::made)
            engine->WaitForUpdate(10000);
        EngineFactory::Reset();
        SetProgramFolderSource(nullptr);
    }

    // Every engine made from now on finds this device; entering update mode
    // leads to `afterEnter` (the MIDI engine waits for the user: state 6).
    void UseDevice(const FakeDevice& device, Engine::DeviceState afterEnter = Engine::TransitioningToUpdateMode)
    {
        EngineFactory::configure = [device, afterEnter](FakeEngine& engine) {
            engine.devices = {device};
            engine.stateAfterEnterUpdateMode = afterEnter;
        };
    }

    QL::RCPtr<LUpdateProcessor> MakeProcessor() { return QL::RCPtr<LUpdateProcessor>(new LUpdateProcessor()); }
    FakeEngine& LastEngine() { return *EngineFactory::made.back(); }

    TempFolder folder;
    FolderSource source{folder.Path()};
    PostedRecorder recorder;
};

} // namespace

TEST_F(UpdateProcessorTest, PlainStartNamesTheProductAndTheDefaultFile)
{
    QL::RCPtr<LUpdateProcessor> processor = MakeProcessor();
    EXPECT_FALSE(processor->GetEngine());
    EXPECT_EQ(processor->Initialize(u"Vornick"), S_OK);

    ASSERT_EQ(EngineFactory::made.size(), 1u);
    FakeEngine& engine = LastEngine();
    EXPECT_EQ(processor->GetEngine().Get(), &engine);
    EXPECT_EQ(engine.initializeCommandLine, u"Vornick");
    EXPECT_EQ(engine.GetDeviceState(), Engine::InUpdateMode);
    EXPECT_EQ(engine.performCalls, 0);

    ASSERT_EQ(engine.GetDeviceDefinitions().GetCount(), 1u);
    const Engine::DeviceDefinition& definition = engine.GetDeviceDefinitions().GetAt(0);
    EXPECT_EQ(definition.normalModeVendorId, 0);
    EXPECT_EQ(definition.normalModeProductId, 0);
    EXPECT_EQ(definition.updateModeVendorId, 0);
    EXPECT_EQ(definition.updateModeProductId, 0);
    for (const QL::WString* name : {&definition.normalModeCapturePortName, &definition.updateModeCapturePortName,
                                    &definition.normalModeRenderPortName, &definition.updateModeRenderPortName})
        EXPECT_EQ(*name, u"Valtro DJ T4500 Crest");
    EXPECT_EQ(definition.extraName, u"");

    QL::WString path;
    EXPECT_EQ(engine.GetFirmwareFilePath(path), S_OK);
    EXPECT_EQ(U8(path), folder / "KQ27DSP_FULL.syx");
    EXPECT_EQ(engine.GetFirmwareFileState(), Engine::FileFoundVersionKnown);
}

TEST_F(UpdateProcessorTest, FirmwareFileFromTheOptions)
{
    folder.WriteFile("fw.syx", "other firmware");
    std::filesystem::create_directory(folder / "my files");
    folder.WriteFile("my files/fw.syx", "firmware in a folder with a blank");
    struct Case {
        std::string commandLine;
        std::string path;
        Engine::FirmwareFileState state;
    };
    const Case cases[] = {
        {"Vornick -FIRMWARE_IMAGE_NAME=fw.syx -SILENT_IF_UPDATE_NOT_NEEDED", folder / "fw.syx",
         Engine::FileFoundVersionKnown},
        {"Vornick -FIRMWARE_IMAGE_NAME= fw.syx", folder / "KQ27DSP_FULL.syx", Engine::FileFoundVersionKnown},
        {"Vornick -FIRMWARE_IMAGE_NAME=missing.syx", folder / "missing.syx", Engine::FileInvalid},
        {"Vornick -FIRMWARE_IMAGE_NAME=", folder.Path() + "/", Engine::FileInvalid},
        {"Vornick -ABSOLUTE_FIRMWARE_FILE_PATH=" + (folder / "fw.syx"), folder / "fw.syx",
         Engine::FileFoundVersionKnown},
        {"Vornick -ABSOLUTE_FIRMWARE_FILE_PATH=\"" + (folder / "my files/fw.syx") + "\" -SILENT_IF_UPDATE_NOT_NEEDED",
         folder / "my files/fw.syx", Engine::FileFoundVersionKnown},
        // The absolute path wins over the name.
        {"Vornick -FIRMWARE_IMAGE_NAME=fw.syx -ABSOLUTE_FIRMWARE_FILE_PATH=/nowhere/fw.syx", "/nowhere/fw.syx",
         Engine::FileInvalid},
        // An empty path names no file at all.
        {"Vornick -ABSOLUTE_FIRMWARE_FILE_PATH=", "", Engine::NoFileDefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        QL::RCPtr<LUpdateProcessor> processor = MakeProcessor();
        processor->Initialize(W(c.commandLine));
        QL::WString path;
        LastEngine().GetFirmwareFilePath(path);
        EXPECT_EQ(U8(path), c.path);
        EXPECT_EQ(LastEngine().GetFirmwareFileState(), c.state);
    }
}

TEST_F(UpdateProcessorTest, SilentIfUpdateNotNeeded)
{
    struct Case {
        const char16_t* commandLine;
        FakeDevice device;
        QLRESULT result;
    };
    const Case cases[] = {
        // Already at the file's version 1.1.5.4: nothing to do, quietly.
        {u"Vornick -SILENT_IF_UPDATE_NOT_NEEDED", MakeDevice(1, 1, 5, 4, true), QL::QLRESULT_QUIT_QUIETLY},
        {u"Vornick -silent_if_update_not_needed", MakeDevice(1, 1, 5, 4, false), QL::QLRESULT_QUIT_QUIETLY},
        {u"Vornick -SILENT_IF_UPDATE_NOT_NEEDED -ALWAYS_UPDATE", MakeDevice(1, 1, 5, 4, true), S_OK},
        {u"Vornick -SILENT_IF_UPDATE_NOT_NEEDED", MakeDevice(1, 1, 0, 7, true), S_OK},
        {u"Vornick", MakeDevice(1, 1, 5, 4, true), S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.commandLine));
        UseDevice(c.device);
        QL::RCPtr<LUpdateProcessor> processor = MakeProcessor();
        EXPECT_EQ(processor->Initialize(c.commandLine), c.result);
        EXPECT_EQ(LastEngine().performCalls, 0);
        EXPECT_EQ(LastEngine().enterUpdateModeCalls, 0);
    }
}

TEST_F(UpdateProcessorTest, SilentRunsAWantedUpdateToTheEndAndQuits)
{
    QL::RCPtr<LUpdateProcessor> processor = MakeProcessor();
    EngineFactory::configure = [configure = EngineFactory::configure](FakeEngine& engine) {
        configure(engine);
        engine.perform = [](FakeEngine& e) {
            e.SetUpdateState(Engine::InProgress);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the wait must cover the transfer
            e.SetUpdateState(Engine::Finished);
            return S_OK;
        };
    };
    EXPECT_EQ(processor->Initialize(u"Vornick -SILENT"), QL::QLRESULT_QUIT_QUIETLY);
    EXPECT_EQ(LastEngine().performsFinished, 1);
    EXPECT_EQ(LastEngine().GetUpdateState(false), Engine::Finished);
}

TEST_F(UpdateProcessorTest, StartingFromNormalMode)
{
    struct Case {
        const char16_t* commandLine;
        Engine::DeviceState afterEnter;
        QLRESULT result;
        int performed;
    };
    const Case cases[] = {
        // The MIDI engine leaves the device changing mode: nothing starts.
        {u"Vornick -SILENT", Engine::TransitioningToUpdateMode, QL::QLRESULT_QUIT_QUIETLY, 0},
        {u"Vornick -START_UPDATE_AUTOMATICALLY", Engine::TransitioningToUpdateMode, S_OK, 0},
        // An engine that reaches update mode at once starts the update.
        {u"Vornick -SILENT", Engine::InUpdateMode, QL::QLRESULT_QUIT_QUIETLY, 1},
        {u"Vornick -START_UPDATE_AUTOMATICALLY", Engine::InUpdateMode, S_OK, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << U8(c.commandLine) << ", then state " << c.afterEnter);
        UseDevice(MakeDevice(1, 0, 0, 0, false), c.afterEnter);
        QL::RCPtr<LUpdateProcessor> processor = MakeProcessor();
        EXPECT_EQ(processor->Initialize(c.commandLine), c.result);
        FakeEngine& engine = LastEngine();
        EXPECT_EQ(engine.enterUpdateModeCalls, 1);
        engine.WaitForUpdate(10000);
        EXPECT_EQ(engine.performCalls, c.performed);
    }
}

TEST_F(UpdateProcessorTest, AutomaticStartKeepsTheWindow)
{
    QL::RCPtr<LUpdateProcessor> processor = MakeProcessor();
    EXPECT_EQ(processor->Initialize(u"Vornick -START_UPDATE_AUTOMATICALLY"), S_OK);
    FakeEngine& engine = LastEngine();
    EXPECT_EQ(engine.enterUpdateModeCalls, 0);  // already in update mode
    EXPECT_EQ(engine.WaitForUpdate(10000), S_OK);
    EXPECT_EQ(engine.performCalls, 1);
}

TEST_F(UpdateProcessorTest, SwitchesNeedADeviceAndAValidFile)
{
    struct Case {
        const char16_t* commandLine;
        std::vector<FakeDevice> devices;
    };
    const Case cases[] = {
        {u"Vornick -SILENT -FIRMWARE_IMAGE_NAME=missing.syx", {MakeDevice(1, 0, 0, 0, true)}},
        {u"Vornick -SILENT_IF_UPDATE_NOT_NEEDED -FIRMWARE_IMAGE_NAME=missing.syx", {MakeDevice(1, 1, 5, 4, true)}},
        {u"Vornick -SILENT", {}},
        {u"Vornick -START_UPDATE_AUTOMATICALLY", {MakeDevice(1, 0, 0, 0, true), MakeDevice(1, 0, 0, 0, true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.commandLine));
        EngineFactory::configure = [devices = c.devices](FakeEngine& engine) { engine.devices = devices; };
        QL::RCPtr<LUpdateProcessor> processor = MakeProcessor();
        EXPECT_EQ(processor->Initialize(c.commandLine), S_OK);
        EXPECT_EQ(LastEngine().performCalls, 0);
    }
}

TEST_F(UpdateProcessorTest, AnEngineThatCannotInitialiseThrows)
{
    EngineFactory::configure = [](FakeEngine& engine) { engine.initializeResult = E_FAIL; };
    QL::RCPtr<LUpdateProcessor> processor = MakeProcessor();
    try {
        processor->Initialize(u"Vornick");
        FAIL() << "no exception";
    } catch (const QL::Exception<QL::FailedResultException>& error) {
        EXPECT_STREQ(error.what(),
                     "Failed Result : QLRESULT = 80004005 : LUpdateProcessor::Initialize : Engine\\UpdateProcessor : "
                     "Line 119");
    }
}

TEST_F(UpdateProcessorTest, ADeviceThatCannotBeUpdatedEndsTheSetUpWithTheEnginesResult)
{
    // The USB engine reports a driver that is too old this way: a success code.
    EngineFactory::configure = [](FakeEngine& engine) {
        engine.initializeResult = 10;
        engine.stateAfterInitialize = Engine::CannotBeUpdated;
    };
    QL::RCPtr<LUpdateProcessor> processor = MakeProcessor();
    EXPECT_EQ(processor->Initialize(u"Vornick -SILENT"), 10);
    EXPECT_EQ(LastEngine().GetFirmwareFileState(), Engine::NoFileDefined);
    EXPECT_EQ(LastEngine().GetDeviceDefinitions().GetCount(), 0u);
    EXPECT_EQ(LastEngine().enumerateCalls, 0);
}

TEST_F(UpdateProcessorTest, ReinitialiseMakesANewEngineAndKeepsTheMenusFlag)
{
    UseDevice(MakeDevice(1, 1, 5, 4, true));  // not older than the file
    QL::RCPtr<LUpdateProcessor> processor = MakeProcessor();
    EXPECT_EQ(processor->Initialize(u""), S_OK);
    EXPECT_FALSE(processor->GetAlwaysUpdate());

    // The first command line that is not empty is the one kept.
    EXPECT_EQ(processor->Initialize(u"Vornick -ALWAYS_UPDATE -SILENT_IF_UPDATE_NOT_NEEDED"), S_OK);
    EXPECT_TRUE(processor->GetAlwaysUpdate());
    EXPECT_EQ(processor->Initialize(u"Vornick -SILENT_IF_UPDATE_NOT_NEEDED"), S_OK);  // still the first line

    EXPECT_EQ(processor->SetAlwaysUpdate(true), S_FALSE);
    EXPECT_EQ(processor->SetAlwaysUpdate(false), S_OK);
    const size_t engines = EngineFactory::made.size();
    EXPECT_EQ(processor->Reinitialize(), QL::QLRESULT_QUIT_QUIETLY);  // the flag stays cleared
    EXPECT_FALSE(processor->GetAlwaysUpdate());
    ASSERT_EQ(EngineFactory::made.size(), engines + 1);
    EXPECT_EQ(processor->GetEngine().Get(), &LastEngine());
    EXPECT_EQ(LastEngine().initializeCommandLine, u"Vornick -ALWAYS_UPDATE -SILENT_IF_UPDATE_NOT_NEEDED");
}

TEST(ProgramFolder, BuiltInSourceGivesTheExecutablesFolder)
{
    SetProgramFolderSource(nullptr);
    std::string exe(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", exe.data(), exe.size());
    ASSERT_GT(length, 0);
    exe.resize(static_cast<size_t>(length));

    QL::WString folder;
    EXPECT_EQ(GetProgramFolder(folder, 0), S_OK);
    EXPECT_EQ(U8(folder), exe.substr(0, exe.rfind('/')));  // no separator at the end

    EXPECT_TRUE(QL::Failed(GetProgramFolder(folder, 2)));
    EXPECT_EQ(U8(folder), "");
}

namespace {

// An application that keeps its program files elsewhere.
class FolderApp final : public QL::LFrameworkApp
{
public:
    FolderApp() : QL::LFrameworkApp(nullptr, nullptr, "") {}
    QL::WString GetMainControlName() const override { return QL::WString(u"main"); }
    uint32_t GetSettingsFile(int32_t) override { return 0; }
    QL::IIniFileManager* GetIniFileManager() override { return nullptr; }
    using QL::LFrameworkApp::GetFolder;
    QL::WString GetFolder(int32_t folderId) const override
    {
        return folderId == 0 ? QL::WString(u"/opt/vornick") : QL::LFrameworkApp::GetFolder(folderId);
    }

private:
    ~FolderApp() override = default;
};

} // namespace

TEST(ProgramFolder, TheRunningApplicationAnswersAndTheBuiltInOneAfterIt)
{
    SetProgramFolderSource(nullptr);
    QL::WString folder;
    ASSERT_EQ(GetProgramFolder(folder, 0), S_OK);
    const std::string executable = U8(folder);
    QL::RCPtr<FolderApp> app(new FolderApp);
    EXPECT_EQ(GetProgramFolder(folder, 0), S_OK);
    EXPECT_EQ(U8(folder), "/opt/vornick");
    EXPECT_EQ(GetProgramFolder(folder, 1), S_OK);
    EXPECT_EQ(U8(folder), "::");
    app->UnregisterFromAllDistributors();
    app = nullptr;
    EXPECT_EQ(GetProgramFolder(folder, 0), S_OK);
    EXPECT_EQ(U8(folder), executable);
    EXPECT_TRUE(QL::Failed(GetProgramFolder(folder, 1)));
}
