// The engine interface's firmware file: path, version, file state, the
// version taken from a file name, and whether an update is needed.
#include "EngineTestSupport.h"

#include <ql/NotificationIds.h>

#include <gtest/gtest.h>

using namespace engine_test;
using Pairs = std::vector<std::pair<int, int>>;

namespace {

// Runs a FakeEngine against a small real file in a temporary folder and reads back what the engine
// made of it. The tests set a path, a version or a file state, then check the results, the file
// state and the posted changes, written as pairs of new state and old state. The update tests also
// give the engine devices and scan for them, since the answer depends on both the file and the
// selected device. One recorder serves each engine a test makes, so it has to be drained before
// the step whose posts are compared.
class EngineFirmwareFileTest : public ::testing::Test
{
protected:
    // Neither the content nor the name of this file holds a version, so the numbers expected later
    // cannot have been read from it.
    void SetUp() override { folder.WriteFile("fw.syx", "firmware"); }

    TempFolder folder;
    // Declared before the engine, so it is built first and destroyed last.
    PostedRecorder recorder;
    QL::RCPtr<FakeEngine> engine = FakeEngine::Make();
};

void ExpectVersion(const Engine::FirmwareVersion& v, int32_t a, int32_t b, int32_t c, int32_t d, const char16_t* text)
{
    EXPECT_EQ(v.majorNumber, a);
    EXPECT_EQ(v.minorNumber, b);
    EXPECT_EQ(v.buildNumber, c);
    EXPECT_EQ(v.revisionNumber, d);
    EXPECT_EQ(v.text, text);
}

} // namespace

TEST_F(EngineFirmwareFileTest, AnExistingFileGetsTheProgramsFixedVersion)
{
    EXPECT_EQ(engine->SetFirmwareFilePath(W(folder / "fw.syx")), S_OK);
    EXPECT_EQ(engine->GetFirmwareFileState(), Engine::FileFoundVersionKnown);

    Engine::FirmwareVersion version;
    EXPECT_EQ(engine->GetFirmwareVersion(version), S_OK);
    ExpectVersion(version, 1, 1, 5, 4, u"1.1");
    QL::WString text;
    EXPECT_EQ(engine->GetFirmwareVersionString(text), S_OK);
    EXPECT_EQ(text, u"1.1");
    QL::WString path;
    EXPECT_EQ(engine->GetFirmwareFilePath(path), S_OK);
    EXPECT_EQ(U8(path), folder / "fw.syx");
    // One post, straight from NoFileDefined (0) to FileFoundVersionKnown (3).
    EXPECT_EQ(StateChanges(recorder.Drain(), QL::NID_FIRMWARE_FILE_STATE_CHANGE), (Pairs{{3, 0}}));
}

TEST_F(EngineFirmwareFileTest, AnythingButAnExistingFileIsInvalid)
{
    // An empty path, a folder that does exist, and a name missing from that folder.
    for (const std::string& bad : {std::string(), folder.Path(), folder / "missing.syx"}) {
        SCOPED_TRACE(bad);
        // A new engine is back in state 0. With the old one the second round would go from 1 to 1,
        // a change that is not posted, and the {1, 0} below would fail.
        engine = FakeEngine::Make();
        recorder.Drain();
        EXPECT_EQ(engine->SetFirmwareFilePath(W(bad)), E_FAIL);
        EXPECT_EQ(engine->GetFirmwareFileState(), Engine::FileInvalid);
        QL::WString path = u"stale";
        // An empty path counts as no path, so the getter fails, yet it still clears the "stale"
        // text.
        EXPECT_EQ(engine->GetFirmwareFilePath(path), bad.empty() ? E_FAIL : S_OK);
        EXPECT_EQ(U8(path), bad);  // the path is kept to show
        QL::WString text;
        EXPECT_EQ(engine->GetFirmwareVersionString(text), E_FAIL);
        EXPECT_EQ(text, u"N/A");
        Engine::FirmwareVersion version;
        EXPECT_EQ(engine->GetFirmwareVersion(version), E_FAIL);
        EXPECT_EQ(StateChanges(recorder.Drain(), QL::NID_FIRMWARE_FILE_STATE_CHANGE), (Pairs{{1, 0}}));
    }
}

TEST_F(EngineFirmwareFileTest, SetFirmwareFileKeepsTheGivenVersionEitherWay)
{
    const Engine::FirmwareVersion given(3, 2, 1, 0, u"3.2.1");
    EXPECT_EQ(engine->SetFirmwareFile(W(folder / "fw.syx"), given), S_OK);
    EXPECT_EQ(engine->GetFirmwareFileState(), Engine::FileFoundVersionKnown);

    // Called on the same engine on purpose: this change starts from state 3, which gives the
    // second pair {1, 3}.
    EXPECT_EQ(engine->SetFirmwareFile(W(folder / "missing.syx"), Engine::FirmwareVersion(4, 0, 0, 0, u"4.0")), E_FAIL);
    EXPECT_EQ(engine->GetFirmwareFileState(), Engine::FileInvalid);
    Engine::FirmwareVersion version;
    EXPECT_EQ(engine->GetFirmwareVersion(version), E_FAIL);
    ExpectVersion(version, 4, 0, 0, 0, u"4.0");  // copied in every case
    EXPECT_EQ(StateChanges(recorder.Drain(), QL::NID_FIRMWARE_FILE_STATE_CHANGE), (Pairs{{3, 0}, {1, 3}}));
}

TEST_F(EngineFirmwareFileTest, SetFirmwareVersionMakesAnUnknownVersionKnown)
{
    // Sets the state directly, without any file, because setting a path leads to state 3 or 1 but
    // not to this one in these tests.
    engine->SetFirmwareFileState(Engine::FileFoundVersionUnknown);
    recorder.Drain();
    engine->SetFirmwareVersion(Engine::FirmwareVersion(2, 0, 0, 0, u"2.0"));
    EXPECT_EQ(engine->GetFirmwareFileState(), Engine::FileFoundVersionKnown);
    EXPECT_EQ(StateChanges(recorder.Drain(), QL::NID_FIRMWARE_FILE_STATE_CHANGE), (Pairs{{3, 2}}));

    // Any other state stays.
    engine->SetFirmwareFileState(Engine::FileInvalid);
    // A version alone does not make an invalid file valid.
    engine->SetFirmwareVersion(Engine::FirmwareVersion(2, 1, 0, 0, u"2.1"));
    EXPECT_EQ(engine->GetFirmwareFileState(), Engine::FileInvalid);
}

// Needs no fixture, as the parser works on the stored path text and the files need not exist.
TEST(EngineFirmwareFileName, VersionFromTheFileName)
{
    struct Case {
        const char16_t* path;
        bool parsed;
        int32_t majorValue = 0, minorValue = 0, build = 0;
        const char16_t* text = u"";
    };
    // The accepted form is "_V", one or two major digits, "_" and at least two more digits. The
    // first of those is the minor number and the second the build, so "_V12_34" gives 12, 3 and 4.
    // The revision stays 0 and is left out of the text.
    const Case cases[] = {
        {u"C:\\firmware\\FW_V12_34.syx", true, 12, 3, 4, u"12.3.4"},
        {u"/opt/firmware/fw_v1_23.syx", true, 1, 2, 3, u"1.2.3"},  // lower case matches too
        {u"FW_V9_87", true, 9, 8, 7, u"9.8.7"},                     // no folder at all
        {u"/x/A_V1_234.syx", true, 1, 2, 3, u"1.2.3"},              // later digits are ignored
        {u"/x/fw_v1_2.syx", false},                                  // one digit after the underscore
        {u"/x/FW_V1_2", false},                                      // ... at the very end
        {u"/x/FW_V123_45.syx", false},                               // three major digits
        {u"/x/FW_VA_12.syx", false},
        {u"/x/FW_V12", false},
        {u"/x/FW_V", false},
        {u"/x/FWV1_23.syx", false},
        {u"/x/FW_V1-23.syx", false},
        {u"/dir_V1_23/plain.syx", false},  // only the name part counts
        {u"C:\\dir_V1_23\\plain.syx", false},
        {u"/x/FW_VX_V1_23.syx", false},  // only the first "_V" is looked at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.path));
        // A new engine for each row, so that a rejected name cannot show the version of the row
        // before.
        QL::RCPtr<FakeEngine> engine = FakeEngine::Make();
        engine->SetFirmwareFilePath(c.path);  // no such file: the path is kept, state 1
        EXPECT_EQ(engine->ParseFirmwareVersionFromFileName(), c.parsed);
        Engine::FirmwareVersion version;
        // The result is not checked: without a file the call fails, but it copies the version out
        // all the same.
        engine->GetFirmwareVersion(version);
        if (c.parsed)
            ExpectVersion(version, c.majorValue, c.minorValue, c.build, 0, c.text);
        else
            ExpectVersion(version, 0, 0, 0, 0, u"");
    }

    QL::RCPtr<FakeEngine> noPath = FakeEngine::Make();
    EXPECT_FALSE(noPath->ParseFirmwareVersionFromFileName());
}

TEST_F(EngineFirmwareFileTest, UpdateIsNeededWhenTheDeviceIsOlderIgnoringRevision)
{
    // The file's fixed version is 1.1.5.4.
    struct Case {
        int32_t a, b, c, d;
        bool needed;
    };
    const Case cases[] = {
        {1, 1, 0, 7, true},   {1, 1, 5, 4, false}, {1, 1, 5, 3, false},  // revision is not compared
        {1, 0, 9, 9, true},   {0, 9, 9, 9, true},  {1, 1, 6, 0, false}, {2, 0, 0, 0, false},
        {-1, 0, 0, 0, false},  // compared unsigned: the highest major there is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "." << c.b << "." << c.c << "." << c.d);
        engine = FakeEngine::Make();
        engine->SetFirmwareFilePath(W(folder / "fw.syx"));
        // With a single device the scan selects it by itself, so no SelectDevice call is needed.
        engine->devices = {MakeDevice(c.a, c.b, c.c, c.d, false)};
        engine->SetDeviceState(Engine::NoDeviceFound);
        engine->ScanForDevices();
        EXPECT_EQ(engine->IsUpdateNeeded(), c.needed);
    }
}

TEST_F(EngineFirmwareFileTest, UpdateIsNotNeededWithoutAFileOrASelection)
{
    // Both devices used here are at 0.1, older than the file's 1.1, so only the missing piece can
    // make the answer false.
    FakeDevice unreadable = MakeDevice(0, 1, 0, 0, false);
    unreadable.versionQueryFails = true;

    // No valid file.
    engine->devices = {MakeDevice(0, 1, 0, 0, false)};
    engine->SetDeviceState(Engine::NoDeviceFound);
    engine->ScanForDevices();
    EXPECT_FALSE(engine->IsUpdateNeeded());

    // Several devices, none selected.
    engine = FakeEngine::Make();
    engine->SetFirmwareFilePath(W(folder / "fw.syx"));
    // Two devices, because a lone one would be selected by the scan.
    engine->devices = {MakeDevice(0, 1, 0, 0, false), unreadable};
    engine->SetDeviceState(Engine::NoDeviceFound);
    engine->ScanForDevices();
    EXPECT_FALSE(engine->IsUpdateNeeded());

    // Selected, but its version cannot be read.
    ASSERT_EQ(engine->SelectDevice(1), S_OK);
    EXPECT_FALSE(engine->IsUpdateNeeded());

    // The counter-check: same engine, file and scan, but a readable device, and the answer turns
    // to true.
    ASSERT_EQ(engine->SelectDevice(0), S_OK);
    EXPECT_TRUE(engine->IsUpdateNeeded());
}
