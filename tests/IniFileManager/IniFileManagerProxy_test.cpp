#include <ql/IniFileManager.h>
#include <ql/QLFile.h>
#include <ql/RCPtr.h>

#include "qlframework/Application/IniFileManagerProxy.h"
#include "IniFileManager/IniFileManagerApi.h"
#include "TempFolder.h"
#include "TextHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QL::WString;
using qltest::U8;
using qltest::W;

// Where the build puts the test libraries: the real one beside the test, the
// others in folders of their own.
WString TestFolder(const char* sub = nullptr)
{
    WString folder = QL::File::GetProgramFolder();
    if (sub)
        folder += W(std::string("/") + sub);
    return folder;
}

TEST(IniFileManagerProxy, LibraryPathIsAlwaysAbsoluteInTheFolderGiven)
{
    const std::string program = U8(TestFolder());
    const struct {
        const char16_t* folder;
        std::string path;
    } cases[] = {
        {u"", program + "/libIniFileManager.so"},
        {u"/opt/app", "/opt/app/libIniFileManager.so"},
        {u"/opt/app/", "/opt/app/libIniFileManager.so"},
        {u"\\opt\\app\\", "/opt/app/libIniFileManager.so"},
        {u"\\opt\\app", "/opt/app/libIniFileManager.so"},
        {u"/", "/libIniFileManager.so"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(CIniFileManagerProxy::LibraryPathFor(WString(c.folder))), c.path) << U8(WString(c.folder));
}

// Every operation of a manager without (that export of) the library: the
// defaults in the out values and E_FAIL, S_FALSE for Shutdown.
void ExpectSoftFailures(QL::IIniFileManager& manager, bool withoutLibrary)
{
    uint32_t handle = 99;
    EXPECT_EQ(manager.OpenIniFile(u"/tmp/x.ini", u"1", u"P", handle), E_FAIL);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(manager.WriteIniFile(1), E_FAIL);
    EXPECT_FALSE(manager.DoesNodeExist(1, u"k"));
    EXPECT_EQ(manager.CloseIniFile(1, 1), E_FAIL);
    int32_t value = 0;
    EXPECT_EQ(manager.GetIniValueInt(1, u"CurrentSkinIndex", 7, value), E_FAIL);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(manager.SetIniValueInt(1, u"k", 1), E_FAIL);
    WString text(u"old");
    EXPECT_EQ(manager.GetIniValueStr(1, u"k", u"dflt", text), E_FAIL);
    EXPECT_EQ(U8(text), "dflt");
    EXPECT_EQ(manager.SetIniValueStr(1, u"k", u"v"), E_FAIL);
    int32_t count = 5;
    EXPECT_EQ(manager.GetKeyCount(1, u"", count), E_FAIL);
    EXPECT_EQ(count, 0);
    text = u"old";
    EXPECT_EQ(manager.GetKeyNameAt(1, u"", 0, text), E_FAIL);
    EXPECT_TRUE(text.IsEmpty());
    count = 5;
    EXPECT_EQ(manager.GetArrayCount(1, u"a", count), E_FAIL);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(manager.SetArrayCount(1, u"a", 2), E_FAIL);
    text = u"old";
    EXPECT_EQ(manager.GetArrayItemAt(1, u"a", 0, text), E_FAIL);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(manager.SetArrayItemAt(1, u"a", 0, u"v"), E_FAIL);
    EXPECT_EQ(manager.RemoveArrayItemAt(1, u"a", 0), E_FAIL);
    if (withoutLibrary) {
        EXPECT_EQ(manager.Shutdown(), S_FALSE);
    }
}

TEST(IniFileManagerProxy, WithoutTheLibraryEverythingFailsSoftly)
{
    qltest::TempFolder empty;
    const WString folders[] = {W(empty.Path()), WString(u"without_remove"), WString(u"relative/folder")};
    for (const WString& folder : folders) {
        // A relative folder is refused even where it exists below the
        // current folder (the tests run in their build folder).
        const QL::RCPtr<QL::LIniFileManager> manager(new QL::LIniFileManager());
        EXPECT_EQ(manager->Initialize(folder), E_FAIL) << U8(folder);
        ExpectSoftFailures(*manager, true);
    }
}

class IniFileManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(manager->Initialize(u""), S_OK); }
    void TearDown() override { EXPECT_EQ(manager->Shutdown(), S_OK); }

    uint32_t Open(const char* name = "UserSettings.ini")
    {
        uint32_t handle = 0;
        EXPECT_EQ(manager->OpenIniFile(W(folder / name), u"1.0", u"Vornick", handle), S_OK);
        return handle;
    }

    qltest::TempFolder folder;
    QL::RCPtr<QL::LIniFileManager> manager{new QL::LIniFileManager()};
};

TEST_F(IniFileManagerTest, InitializeTwiceLoadsNothingMore)
{
    EXPECT_EQ(manager->Initialize(u""), S_FALSE);
    EXPECT_EQ(manager->Initialize(TestFolder("without_remove")), S_FALSE);
    const uint32_t h = Open();
    EXPECT_EQ(manager->SetArrayItemAt(h, u"a", 0, u"x"), S_OK);
    EXPECT_EQ(manager->RemoveArrayItemAt(h, u"a", 0), S_OK);  // still the full library
}

TEST_F(IniFileManagerTest, SettingsRoundTripThroughTheLibrary)
{
    const uint32_t h = Open();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(manager->SetIniValueInt(h, u"CurrentSkinIndex", 3), S_OK);
    EXPECT_EQ(manager->SetIniValueStr(h, u"Device/Name", u"Größe ✓ 𝄞"), S_OK);
    EXPECT_EQ(manager->SetArrayItemAt(h, u"Recent/Files", 0, u"/a"), S_OK);
    EXPECT_EQ(manager->SetArrayItemAt(h, u"Recent/Files", 1, u"/b"), S_OK);

    // On disk without a write or a close.
    EXPECT_NE(folder.ReadFile("UserSettings.ini").find("CurrentSkinIndex=3\n"), std::string::npos);

    int32_t value = 0;
    EXPECT_EQ(manager->GetIniValueInt(h, u"CurrentSkinIndex", 0, value), S_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(manager->GetIniValueInt(h, u"Missing", 11, value), S_FALSE);
    EXPECT_EQ(value, 11);
    WString text;
    EXPECT_EQ(manager->GetIniValueStr(h, u"Device/Name", u"", text), S_OK);
    EXPECT_EQ(U8(text), "Größe ✓ 𝄞");
    EXPECT_EQ(manager->GetIniValueStr(h, u"Device/Other", u"fallback", text), S_FALSE);
    EXPECT_EQ(U8(text), "fallback");
    EXPECT_TRUE(manager->DoesNodeExist(h, u"Device/Name"));
    EXPECT_FALSE(manager->DoesNodeExist(h, u"Device/Nope"));

    int32_t count = 0;
    EXPECT_EQ(manager->GetKeyCount(h, u"Device", count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(manager->GetKeyNameAt(h, u"Device", 0, text), S_OK);
    EXPECT_EQ(U8(text), "Name");
    EXPECT_EQ(manager->GetArrayCount(h, u"Recent/Files", count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(manager->RemoveArrayItemAt(h, u"Recent/Files", 0), S_OK);
    EXPECT_EQ(manager->GetArrayItemAt(h, u"Recent/Files", 0, text), S_OK);
    EXPECT_EQ(U8(text), "/b");
    EXPECT_EQ(manager->SetArrayCount(h, u"Recent/Files", 0), S_OK);
    EXPECT_EQ(manager->GetArrayItemAt(h, u"Recent/Files", 0, text), INIFILE_E_INVALIDARG);
    EXPECT_TRUE(text.IsEmpty());

    EXPECT_EQ(manager->WriteIniFile(h), S_OK);
    EXPECT_EQ(manager->CloseIniFile(h, 1), S_OK);
    EXPECT_EQ(manager->WriteIniFile(h), INIFILE_E_INVALIDARG);
}

TEST_F(IniFileManagerTest, LongTextsArriveWholeThroughTheSecondBuffer)
{
    const uint32_t h = Open();
    for (const size_t length : {1023u, 1024u, 1500u, 100000u}) {
        std::string value;
        for (size_t i = 0; i < length; ++i)
            value += static_cast<char>('a' + i % 26);
        ASSERT_EQ(manager->SetIniValueStr(h, u"Long", W(value)), S_OK);
        ASSERT_EQ(manager->SetArrayItemAt(h, u"List", 0, W(value)), S_OK);
        WString text;
        EXPECT_EQ(manager->GetIniValueStr(h, u"Long", u"", text), S_OK) << length;
        EXPECT_EQ(U8(text), value);
        EXPECT_EQ(manager->GetArrayItemAt(h, u"List", 0, text), S_OK) << length;
        EXPECT_EQ(U8(text), value);
    }
    // A key name longer than the first buffer.
    const std::string longKey(1200, 'k');
    ASSERT_EQ(manager->SetIniValueStr(h, W("S/" + longKey), u"v"), S_OK);
    WString name;
    EXPECT_EQ(manager->GetKeyNameAt(h, u"S", 0, name), S_OK);
    EXPECT_EQ(U8(name), longKey);
}

TEST_F(IniFileManagerTest, TheLargestValueTheLibraryStoresCanBeReadBack)
{
    const uint32_t h = Open();
    // The file is its header line, "Big=", the value and a line feed.
    const size_t header = std::string("; Vornick settings 1.0\n").size();
    const size_t largest = INIFILE_MAX_FILE_BYTES - header - std::string("Big=\n").size();
    for (const size_t length : {size_t(1) << 20, largest}) {
        SCOPED_TRACE(length);
        const std::string value(length, 'v');
        ASSERT_EQ(manager->SetIniValueStr(h, u"Big", W(value)), S_OK);
        WString text;
        EXPECT_EQ(manager->GetIniValueStr(h, u"Big", u"", text), S_OK);
        EXPECT_TRUE(U8(text) == value) << text.GetLength();
    }
    // One byte more and the library refuses to store it.
    EXPECT_EQ(manager->SetIniValueStr(h, u"Big", W(std::string(largest + 1, 'v'))), INIFILE_E_OUTOFMEMORY);
}

TEST_F(IniFileManagerTest, MalformedSettingsFilesAreReportedAndLeftAlone)
{
    const std::string damaged = "; Vornick settings 1.0\nCurrentSkinIndex=2\n[Broken\n";
    folder.WriteFile("UserSettings.ini", damaged);
    uint32_t handle = 5;
    EXPECT_EQ(manager->OpenIniFile(W(folder / "UserSettings.ini"), u"1.0", u"Vornick", handle), INIFILE_E_MALFORMED);
    EXPECT_EQ(handle, 0u);
    int32_t value = -1;
    EXPECT_EQ(manager->GetIniValueInt(handle, u"CurrentSkinIndex", 0, value), INIFILE_E_INVALIDARG);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(manager->SetIniValueInt(handle, u"CurrentSkinIndex", 1), INIFILE_E_INVALIDARG);
    EXPECT_EQ(folder.ReadFile("UserSettings.ini"), damaged);
}

TEST(IniFileManagerProxy, ALibraryMissingAnExportStillServesTheOthers)
{
    const QL::RCPtr<QL::LIniFileManager> manager(new QL::LIniFileManager());
    EXPECT_EQ(manager->Initialize(TestFolder("without_remove")), E_FAIL);
    EXPECT_EQ(manager->Initialize(TestFolder("without_remove")), S_FALSE);  // it stays loaded
    qltest::TempFolder folder;
    uint32_t h = 0;
    ASSERT_EQ(manager->OpenIniFile(W(folder / "s.ini"), u"1", u"P", h), S_OK);
    EXPECT_EQ(manager->SetArrayItemAt(h, u"a", 0, u"x"), S_OK);
    EXPECT_EQ(manager->RemoveArrayItemAt(h, u"a", 0), E_FAIL);
    int32_t count = 0;
    EXPECT_EQ(manager->GetArrayCount(h, u"a", count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(manager->Shutdown(), S_OK);
    ExpectSoftFailures(*manager, true);
}

TEST(IniFileManagerProxy, ShutdownForgetsEveryExport)
{
    const QL::RCPtr<QL::LIniFileManager> manager(new QL::LIniFileManager());
    ASSERT_EQ(manager->Initialize(u""), S_OK);
    EXPECT_EQ(manager->Shutdown(), S_OK);
    // Nothing of the unloaded library is called any more.
    ExpectSoftFailures(*manager, true);
    // And it can be loaded again.
    EXPECT_EQ(manager->Initialize(u""), S_OK);
    qltest::TempFolder folder;
    uint32_t handle = 0;
    EXPECT_EQ(manager->OpenIniFile(W(folder / "s.ini"), u"1", u"P", handle), S_OK);
    EXPECT_EQ(manager->RemoveArrayItemAt(handle, u"a", 0), INIFILE_E_INVALIDARG);
    EXPECT_EQ(manager->Shutdown(), S_OK);
}

TEST(IniFileManagerProxy, MisreportedSizesAndFailedCallsYieldNoText)
{
    const QL::RCPtr<QL::LIniFileManager> manager(new QL::LIniFileManager());
    ASSERT_EQ(manager->Initialize(TestFolder("misreporting")), S_OK);
    const struct {
        const char16_t* key;
        QLRESULT result;
        std::string text;
    } cases[] = {
        {u"plain", S_OK, "ok"},
        {u"claims-huge", E_FAIL, "<preset>"},
        {u"claims-small", E_FAIL, "<preset>"},
        {u"claims-negative", E_FAIL, "<preset>"},
        {u"fails-second", INIFILE_E_FAIL, "<preset>"},
        {u"too-small-again", INIFILE_BUFFER_TOO_SMALL, "<preset>"},
        {u"unterminated", S_OK, std::string(1024, 'u')},
        {u"unterminated-second", S_OK, std::string(3000, 'v')},
        {u"default-kept", S_FALSE, "<preset>"},
        {u"invalid-utf8", E_FAIL, "<preset>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(WString(c.key)));
        WString text;
        EXPECT_EQ(manager->GetIniValueStr(7, c.key, u"<preset>", text), c.result);
        EXPECT_EQ(U8(text), c.text);
        // The other two text calls follow the same rules, from an empty preset.
        const std::string emptyPreset = c.text == "<preset>" ? "" : c.text;
        EXPECT_EQ(manager->GetArrayItemAt(7, c.key, 0, text), c.result);
        EXPECT_EQ(U8(text), emptyPreset);
        EXPECT_EQ(manager->GetKeyNameAt(7, c.key, 0, text), c.result);
        EXPECT_EQ(U8(text), emptyPreset);
    }
    // A failed number read leaves the preset value, whatever the library wrote.
    int32_t value = 0;
    EXPECT_EQ(manager->GetIniValueInt(7, u"k", 42, value), INIFILE_E_FAIL);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(manager->GetKeyCount(7, u"fails", value), INIFILE_E_FAIL);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(manager->GetKeyCount(7, u"ok", value), S_OK);
    EXPECT_EQ(value, 3);
}

TEST(IniFileManagerProxy, TheProxyUnloadsTheLibraryWhenDestroyed)
{
    auto proxy = std::make_unique<CIniFileManagerProxy>();
    ASSERT_EQ(proxy->Initialize(u""), S_OK);
    proxy.reset();  // must not leak the module; LeakSanitizer checks
    CIniFileManagerProxy again;
    EXPECT_EQ(again.Shutdown(), S_FALSE);
}

} // namespace
