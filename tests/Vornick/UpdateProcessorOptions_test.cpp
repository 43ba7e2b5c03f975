// The program's command line end to end: the update processor with the MIDI
// engine against a simulated mixer, one case per option and combination.
#include "FolderSource.h"
#include "VornickTestSupport.h"

#include "Engine/ProgramFolder.h"
#include "Engine/UpdateProcessor.h"
#include "UI/CommandLine.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace vornick_test {
namespace {

using qltest::FolderSource;

enum class Sent { Nothing, DefaultFile, OtherFile };

struct OptionCase {
    const char* name;
    std::optional<SimMixerConfig> mixer;
    std::string commandLine;  // "{folder}" stands for the test's folder
    QLRESULT result;
    Sent sent;
    Engine::DeviceState deviceState;
    friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
};

const QLRESULT kQuit = QL::QLRESULT_QUIT_QUIETLY;
const SimMixerConfig kOlder = NormalMixer({1, 1, 0, 7});
const SimMixerConfig kUpToDate = NormalMixer({1, 1, 5, 4});
const SimMixerConfig kSwitched = UpdateModeMixer();

const OptionCase kOptionCases[] = {
    {"NoOptions", kOlder, "", S_OK, Sent::Nothing, Engine::NotInUpdateMode},
    // In normal mode the user has to switch the mixer first.
    {"SilentInNormalMode", kOlder, "-SILENT", kQuit, Sent::Nothing, Engine::TransitioningToUpdateMode},
    {"SilentUpToDate", kUpToDate, "-SILENT", kQuit, Sent::Nothing, Engine::NotInUpdateMode},
    {"SilentAlwaysUpdateUpToDate", kUpToDate, "-SILENT -ALWAYS_UPDATE", kQuit, Sent::Nothing,
     Engine::TransitioningToUpdateMode},
    {"SilentIfNotNeededUpToDate", kUpToDate, "-SILENT_IF_UPDATE_NOT_NEEDED", kQuit, Sent::Nothing,
     Engine::NotInUpdateMode},
    {"SilentIfNotNeededOlder", kOlder, "-SILENT_IF_UPDATE_NOT_NEEDED", S_OK, Sent::Nothing, Engine::NotInUpdateMode},
    {"SilentIfNotNeededAlwaysUpdate", kUpToDate, "-SILENT_IF_UPDATE_NOT_NEEDED -ALWAYS_UPDATE", S_OK, Sent::Nothing,
     Engine::NotInUpdateMode},
    {"Silent", kSwitched, "-SILENT", kQuit, Sent::DefaultFile, Engine::Updating},
    {"SilentInLowerCase", kSwitched, "-silent", kQuit, Sent::DefaultFile, Engine::Updating},
    {"SilentlyIsAnotherWord", kSwitched, "-SILENTLY", S_OK, Sent::Nothing, Engine::InUpdateMode},
    {"StartAutomatically", kSwitched, "-START_UPDATE_AUTOMATICALLY", S_OK, Sent::DefaultFile, Engine::Updating},
    // Only the first occurrence of "-SILENT" counts, and inside the longer
    // option it is no switch.
    {"SilentAfterSilentIfNotNeeded", kSwitched, "-SILENT_IF_UPDATE_NOT_NEEDED -SILENT", S_OK, Sent::Nothing,
     Engine::InUpdateMode},
    {"SilentBeforeSilentIfNotNeeded", kSwitched, "-SILENT -SILENT_IF_UPDATE_NOT_NEEDED", kQuit, Sent::DefaultFile,
     Engine::Updating},
    {"ImageName", kSwitched, "-SILENT -FIRMWARE_IMAGE_NAME=other.syx", kQuit, Sent::OtherFile, Engine::Updating},
    {"ImageNameWithoutValue", kSwitched, "-FIRMWARE_IMAGE_NAME= -SILENT", kQuit, Sent::DefaultFile, Engine::Updating},
    {"AbsolutePath", kSwitched, "-ABSOLUTE_FIRMWARE_FILE_PATH={folder}/elsewhere/other.syx -SILENT", kQuit,
     Sent::OtherFile, Engine::Updating},
    // Without a valid file the switches do nothing: the window would say why.
    {"MissingFile", kSwitched, "-SILENT -FIRMWARE_IMAGE_NAME=missing.syx", S_OK, Sent::Nothing, Engine::InUpdateMode},
    {"NoDevice", std::nullopt, "-SILENT", S_OK, Sent::Nothing, Engine::NoDeviceFound},
};

class Options : public MidiUpdaterTest, public ::testing::WithParamInterface<OptionCase>
{
protected:
    void SetUp() override
    {
        MidiUpdaterTest::SetUp();
        SetProgramFolderSource(&m_source);
        defaultFile = SysExStream(1000, 11);
        otherFile = SysExStream(555, 22);
        folder.Write("KQ27DSP_FULL.syx", defaultFile);
        folder.Write("other.syx", otherFile);
        std::filesystem::create_directory(folder / "elsewhere");
        folder.Write("elsewhere/other.syx", otherFile);
    }
    void TearDown() override
    {
        if (processor && processor->GetEngine()) {
            EXPECT_EQ(S_OK, processor->GetEngine()->WaitForUpdate(kWaitMs));
        }
        processor = nullptr;
        SetProgramFolderSource(nullptr);
        MidiUpdaterTest::TearDown();
    }

    std::string Expand(std::string text) const
    {
        const std::string marker = "{folder}";
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker))
            text.replace(at, marker.size(), folder.Path());
        return text;
    }

    std::vector<uint8_t> defaultFile;
    std::vector<uint8_t> otherFile;
    QL::RCPtr<LUpdateProcessor> processor{new LUpdateProcessor()};

private:
    FolderSource m_source{folder.Path()};
};

TEST_P(Options, DoWhatTheCommandLineAsks)
{
    const OptionCase& c = GetParam();
    Install(c.mixer ? std::vector<SimMixerConfig>{*c.mixer} : std::vector<SimMixerConfig>{});

    EXPECT_EQ(c.result, processor->Initialize(W(Expand(c.commandLine))));
    const QL::RCPtr<Engine> engine = processor->GetEngine();
    ASSERT_TRUE(engine);
    // An update started at once and kept in the window: follow it to its end.
    ASSERT_EQ(S_OK, engine->WaitForUpdate(kWaitMs));
    EXPECT_EQ(c.deviceState, engine->GetDeviceState());

    if (!c.mixer)
        return;
    std::vector<uint8_t> expected;
    if (c.mixer->mode == SimMixerMode::kUpdate)
        expected = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};  // the probe's request reached the silent mixer
    if (c.sent != Sent::Nothing) {
        const std::vector<uint8_t>& file = c.sent == Sent::DefaultFile ? defaultFile : otherFile;
        expected.insert(expected.end(), file.begin(), file.end());
        EXPECT_EQ(Engine::Finished, engine->GetUpdateState(false));
    } else {
        EXPECT_EQ(Engine::Idle, engine->GetUpdateState(false));
    }
    EXPECT_TRUE(Mixer().RecordedFirmware() == expected)
        << Mixer().RecordedFirmware().size() << " bytes recorded, " << expected.size() << " expected";
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Options, ::testing::ValuesIn(kOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Options, APathWithBlanksFromTheArgumentsReachesTheEngine)
{
    Install({UpdateModeMixer()});
    std::filesystem::create_directory(folder / "with blank");
    const std::string path = folder.Write("with blank/fw file.syx", otherFile);
    const std::string option = "-ABSOLUTE_FIRMWARE_FILE_PATH=" + path;
    const char* argv[] = {"Vornick", option.c_str(), "-SILENT"};

    EXPECT_EQ(kQuit, processor->Initialize(BuildCommandLine(3, argv)));
    QL::WString used;
    processor->GetEngine()->GetFirmwareFilePath(used);
    EXPECT_EQ(path, U8(used));
    const std::vector<uint8_t> recorded = Mixer().RecordedFirmware();
    EXPECT_TRUE(std::vector<uint8_t>(recorded.begin() + 6, recorded.end()) == otherFile);
}

TEST_F(Options, ReinitializingScansAgainWithANewEngine)
{
    Install({NormalMixer()});
    EXPECT_EQ(S_OK, processor->Initialize(QL::WString()));
    const QL::RCPtr<Engine> first = processor->GetEngine();
    EXPECT_EQ(S_OK, processor->Reinitialize());
    EXPECT_NE(first.Get(), processor->GetEngine().Get());
    EXPECT_EQ(Engine::NotInUpdateMode, processor->GetEngine()->GetDeviceState());
    EXPECT_EQ(2u, Mixer().IdentityRequests());
}

} // namespace
} // namespace vornick_test
