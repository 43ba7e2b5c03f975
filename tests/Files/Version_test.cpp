#include "FilesTestSupport.h"

#include <ql/Version.h>

#include <platform/version/VersionInfo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>

using QL::Version;
using namespace files_test;
namespace pv = platform::version;

namespace {

void ReadsTheRecordBuiltIntoTheProgramMarker() {}

// The record cmake/QlVersionRecord.cmake generated for this test program.
TEST(ProgramVersion, ReadsTheRecordBuiltIntoTheProgram)
{
    pv::InjectModule(nullptr);
    Version version;
    EXPECT_EQ("Quellen \"Labs\" \\ GmbH", U8(version.GetCompanyName()));
    EXPECT_EQ("Files Tést", U8(version.GetProductName()));
    EXPECT_EQ("1.2.3", U8(version.GetProductVersion()));
    EXPECT_TRUE(version.GetValue("FileDescription").IsEmpty());
}

// A module is named by an address inside it: the program's own (or none)
// reads the program's record; a shared library has none.
TEST(ProgramVersion, AModuleIsTheFileHoldingTheAddress)
{
    pv::InjectModule(nullptr);
    static const int insideTheProgram = 0;
    for (const Version::ModuleHandle module :
         {Version::ModuleHandle{nullptr}, Version::ModuleHandle{&insideTheProgram},
          reinterpret_cast<Version::ModuleHandle>(&ReadsTheRecordBuiltIntoTheProgramMarker)}) {
        const Version version(module);
        EXPECT_EQ("Files Tést", U8(version.GetProductName()));
    }
    // A function of the C++ run-time library, a shared library of its own.
    const auto* library = reinterpret_cast<Version::ModuleHandle>(&std::set_terminate);
    std::string libraryPath;
    ASSERT_TRUE(pv::GetModuleFileName(library, libraryPath));
    EXPECT_NE(std::string::npos, libraryPath.find("libstdc++")) << libraryPath;
    EXPECT_EQ('/', libraryPath.front());
    const std::string error = RuntimeErrorText([&] { Version{library}; });
    EXPECT_NE(std::string::npos, error.find("(Error code = 902)")) << error;
}

constexpr pv::Translation kGerman{0x0407, 1252};
constexpr pv::Translation kEnglish{0x0409, 1200};
constexpr pv::Translation kJapanese{0x0411, 932};

const pv::StringValue kGermanValues[] = {{u"ProductName", u"Aktualisierer"}, {u"CompanyName", u"Firma"}};
const pv::StringValue kEnglishValues[] = {{u"ProductName", u"Updater"}, {u"ProductVersion", u"2.0"}};
const pv::StringValue kJapaneseValues[] = {{u"ProductName", u"アップデーター"}};

const pv::Translation kGermanEnglish[] = {kGerman, kEnglish};
const pv::StringTable kGermanEnglishTables[] = {{kGerman, kGermanValues, 2}, {kEnglish, kEnglishValues, 2}};
const pv::VersionRecord kGermanEnglishRecord{true, kGermanEnglish, 2, kGermanEnglishTables, 2};

const pv::StringTable kJapaneseTables[] = {{kJapanese, kJapaneseValues, 1}};
const pv::VersionRecord kJapaneseRecord{true, &kJapanese, 1, kJapaneseTables, 1};

const pv::VersionRecord kNoTranslationTable{false, nullptr, 0, kGermanEnglishTables, 2};
const pv::VersionRecord kEmptyTranslationTable{true, kGermanEnglish, 0, kGermanEnglishTables, 2};

// Injects a module for the life of a test.
class InjectedVersionTest : public ::testing::Test
{
protected:
    void SetUp() override { pv::InjectModule(&module); }
    void TearDown() override
    {
        pv::InjectModule(nullptr);
        Version::SetErrorTemplateProvider(nullptr);
    }

    pv::InjectedModule module;
};

TEST_F(InjectedVersionTest, ChoosesTheTranslationByPrimaryLanguage)
{
    struct Case
    {
        const pv::VersionRecord* record;
        uint16_t user;
        uint16_t system;
        const char* productName;
    };
    const Case cases[] = {
        {&kGermanEnglishRecord, 0x0409, 0x0407, "Updater"},        // English user
        {&kGermanEnglishRecord, 0x0809, 0x0407, "Updater"},        // any English sublanguage
        {&kGermanEnglishRecord, 0x040C, 0x0407, "Aktualisierer"},  // French user, German system
        {&kGermanEnglishRecord, 0x040C, 0x040C, "Updater"},        // nobody's language: English
        {&kGermanEnglishRecord, 0x0C07, 0x0409, "Aktualisierer"},  // Austrian German user
        {&kJapaneseRecord, 0x0409, 0x0407, "アップデーター"},      // the only entry, for everyone
        {&kJapaneseRecord, 0, 0, "アップデーター"},
    };
    for (const Case& c : cases) {
        module.record = c.record;
        module.userLanguage = c.user;
        module.systemLanguage = c.system;
        EXPECT_EQ(c.productName, U8(Version().GetProductName())) << std::hex << c.user << " " << c.system;
    }
}

TEST_F(InjectedVersionTest, AKeyTheChosenTranslationLacksIsEmpty)
{
    module.record = &kGermanEnglishRecord;
    module.userLanguage = 0x0407;
    Version german;
    EXPECT_EQ("Firma", U8(german.GetCompanyName()));
    EXPECT_TRUE(german.GetProductVersion().IsEmpty());  // only the English table has it

    module.userLanguage = 0x0409;
    Version english;
    EXPECT_EQ("2.0", U8(english.GetProductVersion()));
    EXPECT_TRUE(english.GetCompanyName().IsEmpty());
    EXPECT_TRUE(english.GetValue("productname") == english.GetProductName());
}

TEST_F(InjectedVersionTest, TheBlockNamesTablesByLowerCaseHexadecimal)
{
    const std::vector<uint8_t> block = pv::EncodeVersionBlock(kGermanEnglishRecord);
    const auto size = static_cast<uint32_t>(block.size());
    const void* value = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(pv::QueryValue(block.data(), size, u"\\StringFileInfo\\040904b0\\ProductName", value, length));
    EXPECT_EQ(u"Updater", std::u16string(static_cast<const char16_t*>(value)));
    EXPECT_EQ(8u * 2, length);
    EXPECT_TRUE(pv::QueryValue(block.data(), size, u"\\StringFileInfo\\040704e4\\CompanyName", value, length));
    EXPECT_FALSE(pv::QueryValue(block.data(), size, u"\\StringFileInfo\\040704e4\\ProductVersion", value, length));
    EXPECT_FALSE(pv::QueryValue(block.data(), size, u"\\StringFileInfo\\04090000\\ProductName", value, length));
    ASSERT_TRUE(pv::QueryValue(block.data(), size, u"\\VarFileInfo\\Translation", value, length));
    EXPECT_EQ(8u, length);
    // A damaged block answers nothing rather than reading past its end.
    EXPECT_FALSE(pv::QueryValue(block.data(), size / 2, u"\\StringFileInfo\\040904b0\\ProductName", value, length));
}

TEST_F(InjectedVersionTest, FailuresCarryTheirCodesAndLines)
{
    struct Case
    {
        const char* what;
        std::string path;
        const pv::VersionRecord* record;
        bool readable;
        int code;
        int line;
    };
    const Case cases[] = {
        {"no module path", "", &kGermanEnglishRecord, true, 903, 148},
        {"no version record", "/opt/test/program", nullptr, true, 902, 143},
        {"unreadable record", "/opt/test/program", &kGermanEnglishRecord, false, 901, 133},
        {"no translation table", "/opt/test/program", &kNoTranslationTable, true, 900, 128},
        {"empty translation table", "/opt/test/program", &kEmptyTranslationTable, true, 900, 128},
    };
    for (const Case& c : cases) {
        module.path = c.path;
        module.record = c.record;
        module.readable = c.readable;
        EXPECT_EQ("Runtime Error : The application encountered problems during startup and will now close.  "
                  "(Error code = " + std::to_string(c.code) + ") : QL::Version::Version : "
                  "qlframework\\application\\Version : Line " + std::to_string(c.line),
                  RuntimeErrorText([] { Version version; }))
            << c.what;
    }
}

TEST_F(InjectedVersionTest, ErrorsUseTheApplicationsMessageOnceItHasOne)
{
    module.record = nullptr;
    Version::SetErrorTemplateProvider([](QL::WString& text) {
        text = u"Startfehler %d";
        return true;
    });
    EXPECT_EQ("Runtime Error : Startfehler 902 : QL::Version::Version : qlframework\\application\\Version : Line 143",
              RuntimeErrorText([] { Version version; }));
}

TEST_F(InjectedVersionTest, FormatErrorMessageFallsBackAndNeverReadsMissingArguments)
{
    EXPECT_EQ("The application encountered problems during startup and will now close.  (Error code = 901)",
              U8(Version::FormatErrorMessage(901)));

    // No string table yet: the start-up text.
    Version::SetErrorTemplateProvider([](QL::WString&) { return false; });
    EXPECT_EQ("The application encountered problems during startup and will now close.  (Error code = -7)",
              U8(Version::FormatErrorMessage(-7)));

    // A table without "EXCEPTION_ID": the empty text.
    Version::SetErrorTemplateProvider([](QL::WString& text) {
        text = QL::WString();
        return true;
    });
    EXPECT_TRUE(Version::FormatErrorMessage(900).IsEmpty());

    // Table text is data: a conversion that takes no integer, or one too
    // many, is written as text instead of reading what was not passed.
    Version::SetErrorTemplateProvider([](QL::WString& text) {
        text = u"%s %d %s";
        return true;
    });
    const std::string hostile = U8(Version::FormatErrorMessage(900));
    EXPECT_NE(std::string::npos, hostile.find("BADTYPE")) << hostile;
    EXPECT_NE(std::string::npos, hostile.find("MISSING")) << hostile;
}

TEST(VersionLanguages, LocaleNamesGiveWindowsLanguageIds)
{
    const std::pair<const char*, uint16_t> cases[] = {
        {"de_DE.UTF-8", 0x0407}, {"en", 0x0409},     {"en_GB.UTF-8", 0x0409}, {"fr_CA", 0x040C},
        {"ja_JP@x", 0x0411},    {"C", 0},           {"C.UTF-8", 0},          {"POSIX", 0},
        {"", 0},                {"xx_YY", 0},       {"DE", 0x0407},          {"deu", 0},
    };
    for (const auto& [locale, id] : cases)
        EXPECT_EQ(id, pv::LanguageIdFromLocale(locale)) << locale;
}

TEST(VersionLanguages, TheUsersLanguageComesFromTheLocaleVariables)
{
    const char* saved = std::getenv("LC_ALL");
    const std::string savedValue = saved ? saved : "";
    ::setenv("LC_ALL", "de_AT.UTF-8", 1);
    EXPECT_EQ(0x0407, pv::GetUserDefaultLangID());
    ::setenv("LC_ALL", "it_IT", 1);
    EXPECT_EQ(0x0410, pv::GetUserDefaultLangID());
    if (saved)
        ::setenv("LC_ALL", savedValue.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

} // namespace
