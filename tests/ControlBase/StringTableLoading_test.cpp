#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <expat.h>

#include <stdexcept>

using namespace QL;
using namespace skin_test;
using qltest::U8;
using qltest::W;

namespace {

const std::string kMinimalSkin = SkinDocument(R"(<Skins><Skin Name="s"/></Skins>)");

// An application document for "Torrent" with one text per listed locale.
std::string AppStrings(const std::vector<std::pair<const char*, const char*>>& locales)
{
    std::string body = R"(<Application Name="Torrent"><StringTable ID="|Torrent"><String ID="HELLO">)";
    for (const auto& [lcid, text] : locales)
        body += std::string("<Locale LCID=\"") + lcid + "\">" + text + "</Locale>";
    body += "</String></StringTable></Application>";
    return StringDocument(body);
}

std::string FrameworkStrings(const std::vector<std::pair<const char*, const char*>>& locales)
{
    std::string body = R"(<StringTable ID="Framework"><String ID="EDIT_CUT">)";
    for (const auto& [lcid, text] : locales)
        body += std::string("<Locale LCID=\"") + lcid + "\">" + text + "</Locale>";
    body += "</String></StringTable>";
    return StringDocument(body);
}

TEST(StringTableLoading, LocaleFallsBackToThePrimaryLanguageChineseOrEnglish)
{
    struct Case
    {
        int32_t lcid;
        std::vector<std::pair<const char*, const char*>> app;
        std::vector<std::pair<const char*, const char*>> framework;
        const char* appText;
        const char* frameworkText;
    };
    const Case cases[] = {
        // Primary language: 0x0409 finds "0x0009".
        {0x0409, {{"0x0009", "en"}, {"0x0007", "de"}}, {{"9", "Cut"}, {"0x0409", "Cut US"}}, "en", "Cut"},
        // German asked, only English and Chinese there: English for both,
        // although the framework has German.
        {0x0407, {{"0x0009", "en"}, {"0x0004", "zh"}}, {{"9", "Cut"}, {"7", "Ausschneiden"}}, "en", "Cut"},
        // The exact locale wins over every fallback.
        {0x0407, {{"0x0407", "de-DE"}, {"0x0007", "de"}}, {{"0x0407", "Ausschneiden"}, {"9", "Cut"}}, "de-DE",
         "Ausschneiden"},
        // Hong Kong, Macao and Taiwan fall back to traditional Chinese.
        {0x0C04, {{"0x7c04", "zh-Hant"}, {"0x0004", "zh-Hans"}}, {{"0x7C04", "jian"}, {"9", "Cut"}}, "zh-Hant", "jian"},
        {0x1404, {{"31748", "zh-Hant"}}, {{"0x7c04", "jian"}}, "zh-Hant", "jian"},
        {0x0404, {{"9", "en"}}, {{"0x7c04", "jian"}, {"9", "Cut"}}, "en", "Cut"},
        // The framework takes the locale the application ended with.
        {0x0807, {{"0x0007", "de"}}, {{"0x0807", "Swiss"}, {"0x0007", "Ausschneiden"}}, "de", "Ausschneiden"},
        // A key only in other locales is absent.
        {0x0411, {{"0x0007", "de"}}, {{"0x0007", "Ausschneiden"}}, "<missing>", "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcid);
        LoadedFactory factory;
        ASSERT_EQ(factory.LoadFolder(kMinimalSkin, AppStrings(c.app), FrameworkStrings(c.framework), c.lcid), S_OK);
        EXPECT_EQ(Text(factory->GetApplicationStringTable(), "HELLO"), c.appText);
        EXPECT_EQ(Text(factory->GetFrameworkStringTable(), "EDIT_CUT"), c.frameworkText);
    }
}

TEST(StringTableLoading, Utf16WithByteOrderMarkReadsLikeUtf8)
{
    const std::string app = StringDocument(R"(<Application Name="Torrent">
<StringTable ID="|Torrent"><String ID="LABEL"><Locale LCID="0x0009">Grüße € 𝄞 &amp; more</Locale></String></StringTable>
</Application>)");
    for (bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16);
        LoadedFactory factory;
        ASSERT_EQ(factory.LoadFolder(kMinimalSkin, utf16 ? ToUTF16WithBom(app) : app, "", 0x0009), S_OK);
        EXPECT_EQ(Text(factory->GetApplicationStringTable(), "LABEL"), "Grüße € 𝄞 & more");
    }
}

TEST(StringTableLoading, TextsKeepTheirLayoutAndRepeatedKeysConcatenate)
{
    const std::string app = StringDocument(R"(<Application Name="Torrent">
<StringTable ID="|Torrent">
  <String ID="MULTI"><Locale LCID="9">first line
    indented second</Locale></String>
  <String ID="TWICE"><Locale LCID="9">one</Locale></String>
  <String ID="TWICE"><Locale LCID="9">+two</Locale></String>
  <String><Locale LCID="9">+three</Locale></String>
  <String ID="OTHER_ONLY"><Locale LCID="7">nur deutsch</Locale></String>
  <String ID="NO_LCID"><Locale>x</Locale></String>
</StringTable>
<StringTable ID="FirmwareUpdater.MainControl|buttonExit">
  <String ID="LABEL"><Locale LCID="9">EXIT</Locale></String>
</StringTable>
<StringTable ID="|Torrent">
  <String ID="LATER"><Locale LCID="9">added to the first</Locale></String>
</StringTable>
</Application>)");
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadFolder(kMinimalSkin, app, "", 9), S_OK);
    const auto table = factory->GetApplicationStringTable();
    EXPECT_EQ(Text(table, "MULTI"), "first line\n    indented second");
    EXPECT_EQ(Text(table, "TWICE"), "one+two+three");
    EXPECT_EQ(Text(table, "OTHER_ONLY"), "<missing>");
    EXPECT_EQ(Text(table, "NO_LCID"), "<missing>");
    EXPECT_EQ(Text(table, "LATER"), "added to the first");
    EXPECT_EQ(Text(factory->FindStringTable(W("FirmwareUpdater.MainControl|buttonExit")), "LABEL"), "EXIT");
    EXPECT_FALSE(factory->FindStringTable(W("Nobody|nothing")));
}

TEST(StringTableLoading, TablesHandedOutAreCopies)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadFolder(kMinimalSkin, AppStrings({{"9", "hello"}}), "", 9), S_OK);
    const auto first = factory->GetApplicationStringTable();
    ASSERT_TRUE(first);
    RCPtr<LStringTable>(first)->SetString(W("HELLO"), W("changed"));
    EXPECT_EQ(Text(factory->GetApplicationStringTable(), "HELLO"), "hello");
}

TEST(StringTableLoading, ControlTableIdsUseTheParentsClassOrTheApplicationName)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadFolder(kMinimalSkin, AppStrings({{"9", "x"}}), "", 9), S_OK);
    const RCPtr<LControlDescriptor> parent(new LControlDescriptor(W("Framework.ProgressBar"), W("bar"), nullptr));
    EXPECT_EQ(U8(factory->GetControlStringTableId(parent.Get(), W("timeRemainingLabel"))),
              "Framework.ProgressBar|timeRemainingLabel");
    // The name the string document gave replaces the one the factory began with.
    EXPECT_EQ(U8(factory->GetControlStringTableId(nullptr, W("mainControl"))), "Torrent|mainControl");
}

TEST(StringTableLoading, ElementsBeforeAnyTableAreIgnored)
{
    const std::string app = StringDocument(R"(
<String ID="EARLY"><Locale LCID="9">early</Locale></String>
<Locale LCID="9">loose</Locale>
<Application Name="Torrent"><StringTable ID="|Torrent"><String ID="OK"><Locale LCID="9">fine</Locale></String>
</StringTable></Application>)");
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadFolder(kMinimalSkin, app, "", 9), S_OK);
    const auto table = factory->GetApplicationStringTable();
    EXPECT_EQ(Text(table, "OK"), "fine");
    EXPECT_EQ(Text(table, "EARLY"), "<missing>");
    EXPECT_EQ(table->GetEntries().size(), 1u);
}

TEST(StringTableLoading, ABrokenStringDocumentAddsNothingAndKeepsItsError)
{
    const std::string broken = StringDocument(R"(<Application Name="Torrent"><StringTable ID="|Torrent">
<String ID="BEFORE"><Locale LCID="9">before the fault</Locale></String>
<String ID="BAD"><Locale LCID="9">oops</Local></String>
</StringTable></Application>)");
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadFolder(kMinimalSkin, broken, FrameworkStrings({{"9", "Cut"}}), 9), S_OK);
    EXPECT_FALSE(factory->GetApplicationStringTable());
    EXPECT_EQ(Text(factory->GetFrameworkStringTable(), "EDIT_CUT"), "Cut");
    // The framework document parsed cleanly afterwards; the skin too.
    EXPECT_EQ(factory->GetSkinList().GetCount(), 1u);

    LoadedFactory alone;
    alone.folder.WriteFile("bad.xml", broken);
    alone.folder.WriteFile("empty.xml", "");
    EXPECT_EQ(alone->LoadStringTables(W(alone.folder / "bad.xml"), W(alone.folder / "empty.xml"), 9), S_OK);
    EXPECT_EQ(U8(alone->GetParseErrorText()), "mismatched tag");
    EXPECT_EQ(alone->GetParseErrorLine(), 5);
    EXPECT_FALSE(alone->GetApplicationStringTable());
}

TEST(StringTableLoading, EntitiesThatMultiplyTheDocumentAreRefusedWithTheParsersMessage)
{
    LoadedFactory factory;
    factory.folder.WriteFile("bomb.xml", EntityBombDocument(R"(<StringTable ID="|App">
<String ID="SMALL"><Locale LCID="9">small</Locale></String>
<String ID="BIG"><Locale LCID="9">&big;&big;&big;&big;</Locale></String></StringTable>)"));
    factory.folder.WriteFile("empty.xml", "");
    EXPECT_EQ(factory->LoadStringTables(W(factory.folder / "bomb.xml"), W(factory.folder / "empty.xml"), 9), S_OK);
    EXPECT_EQ(U8(factory->GetParseErrorText()), XML_ErrorString(XML_ERROR_AMPLIFICATION_LIMIT_BREACH));
    EXPECT_FALSE(factory->FindStringTable(W("|App")));
}

TEST(StringTableLoading, TextInManyPiecesIsGatheredWhole)
{
    // Expat hands text over in pieces: at line ends, entities and CDATA.
    std::string lines, expected;
    for (int i = 0; i < 2000; ++i) {
        lines += "line " + std::to_string(i) + " &amp; &#x263A;<![CDATA[<cdata>]]>\n";
        expected += "line " + std::to_string(i) + " & \u263A<cdata>\n";
    }
    const std::string app = StringDocument(R"(<Application Name="Torrent"><StringTable ID="|Torrent">
<String ID="LONG"><Locale LCID="9">)" + lines + R"(</Locale></String>
<String ID="NESTED"><Locale LCID="9">up to <b>the</b> next end</Locale></String>
<String ID="TWICE"><Locale LCID="9">one</Locale><Locale LCID="9">+two</Locale><Locale LCID="7">nein</Locale></String>
</StringTable></Application>)");
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadFolder(kMinimalSkin, app, "", 9), S_OK);
    const auto table = factory->GetApplicationStringTable();
    EXPECT_TRUE(Text(table, "LONG") == expected) << Text(table, "LONG").size();
    EXPECT_EQ(Text(table, "NESTED"), "up to the");
    EXPECT_EQ(Text(table, "TWICE"), "one+two");
}

TEST(StringTableLoading, EmptyStringFilesAreSkippedAndMissingOnesRaiseTheFileError)
{
    LoadedFactory factory;
    EXPECT_EQ(factory.LoadFolder(kMinimalSkin, "", ""), S_OK);
    EXPECT_FALSE(factory->GetApplicationStringTable());
    EXPECT_FALSE(factory->GetFrameworkStringTable());
    EXPECT_EQ(factory->GetSkinList().GetCount(), 1u);

    LoadedFactory missing;
    missing.folder.WriteFile("Skins.xml", kMinimalSkin);
    EXPECT_THROW(missing->LoadSkinsAndStringTables(W(missing.folder.Path()), 9), std::runtime_error);
    EXPECT_EQ(missing->GetSkinList().GetCount(), 0u);
}

TEST(StringTableLoading, FolderFormReadsTheThreeFilesAndKeepsTheFolderAsSkinBase)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadFolder(kMinimalSkin, AppStrings({{"9", "hi"}}), FrameworkStrings({{"9", "Cut"}}), 9), S_OK);
    EXPECT_EQ(U8(factory->GetSkinBasePath()), factory.folder.Path() + "/");
    EXPECT_EQ(Text(factory->GetApplicationStringTable(), "HELLO"), "hi");
    EXPECT_EQ(Text(factory->GetFrameworkStringTable(), "EDIT_CUT"), "Cut");
    EXPECT_EQ(factory->GetSkinList().GetCount(), 1u);

    // A broken skin fails the whole load after the string tables.
    LoadedFactory broken;
    EXPECT_EQ(broken.LoadFolder("<root>", AppStrings({{"9", "hi"}})), E_FAIL);
    EXPECT_EQ(Text(broken->GetApplicationStringTable(), "HELLO"), "hi");
}

TEST(StringTableLoading, ResourceNamesAreUpperCasedWithDotsAndSpacesReplaced)
{
    const std::pair<const char*, const char*> cases[] = {
        {"::APP_SKINS", "APP_SKINS"},
        {"::my skins.v2", "MY_SKINS_V2"},
        {"::Skins.xml", "SKINS_XML"},
        {"::", ""},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_TRUE(LControlFactory::IsResourcePath(W(path)));
        EXPECT_EQ(U8(LControlFactory::ResourceNameFromPath(W(path))), name) << path;
    }
    EXPECT_FALSE(LControlFactory::IsResourcePath(W(":x")));
    EXPECT_FALSE(LControlFactory::IsResourcePath(W("x::")));
}

} // namespace
