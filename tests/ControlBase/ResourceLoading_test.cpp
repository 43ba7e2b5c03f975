#include "SkinTestSupport.h"
#include "SkinTestResources.h"

#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

using namespace QL;
using namespace skin_test;
using qltest::U8;
using qltest::W;

namespace {

// Runs each test as a program whose module holds the test's documents.
class ResourceLoading : public ::testing::Test
{
protected:
    void SetUp() override { m_previous = platform::resources::RegisterProgramModule(&SkinTestResources); }
    void TearDown() override { platform::resources::RegisterProgramModule(m_previous); }

    RCPtr<LControlFactory> factory{new LControlFactory(W("Updater"))};

private:
    const platform::resources::Module* m_previous = nullptr;
};

TEST_F(ResourceLoading, TheProgramsOwnDocumentsLoadFromTheResourceForm)
{
    ASSERT_EQ(factory->LoadSkinsAndStringTables(W("::"), 0x0407), S_OK) << U8(factory->GetParseErrorText());
    EXPECT_EQ(U8(factory->GetSkinBasePath()), "::");
    EXPECT_EQ(U8(factory->GetApplicationName()), "Torrent");
    // UTF-16 with a byte-order mark; German (Germany) asked, German found,
    // and the framework's table read with the locale that matched.
    EXPECT_EQ(Text(factory->GetApplicationStringTable(), "LABEL_SCANNING_FOR_DEVICE"), "Suche nach Gerät...");
    EXPECT_EQ(Text(factory->GetFrameworkStringTable(), "EDIT_PASTE"), "Einfügen");
    ASSERT_TRUE(factory->FindControlDescriptor(W("mainControl")));
    EXPECT_EQ(factory->FindControlDescriptor(W("mainControl"))->Layout->XSize.SizeAbs, 640.0);
    // Image names become resource paths, found later by the same rule.
    const auto background = factory->FindPart(W("background"));
    ASSERT_TRUE(background);
    EXPECT_EQ(U8(background->ImageFile), "::images/kv.png");
}

TEST_F(ResourceLoading, ALanguageNeitherTableHasGivesEnglishThroughout)
{
    ASSERT_EQ(factory->LoadSkinsAndStringTables(W("::"), 0x0416), S_OK);
    EXPECT_EQ(Text(factory->GetApplicationStringTable(), "LABEL_SCANNING_FOR_DEVICE"), "Scanning for device...");
    EXPECT_EQ(Text(factory->GetFrameworkStringTable(), "EDIT_PASTE"), "Paste");
    EXPECT_EQ(factory->GetRequestedLocale(), 9);
}

TEST_F(ResourceLoading, TheShippedFrameworkTableHasEveryEnglishText)
{
    const std::pair<const char*, const char*> expected[] = {
        {"UNDO_IN_PROGRESS", "Undo in progress..."},
        {"REDO_IN_PROGRESS", "Redo in progress..."},
        {"EXCEPTION_ID", "The application has encountered Error ID %d.  Please contact Quillon Technical Support."},
        {"EDIT_CUT", "Cut"},
        {"EDIT_COPY", "Copy"},
        {"EDIT_PASTE", "Paste"},
        {"EDIT_DELETE", "Delete"},
        {"STARTUP_ERROR", "The application encountered problems during startup and will now close."},
        {"STARTUP_ERROR_CAPTION", "Error"},
        {"ERRORPNG_OPEN", "[read_png_file] File %s could not be opened for reading"},
        {"ERRORPNG_NOT_PNG", "[read_png_file] File %s is not recognized as a PNG file"},
        {"ERRORPNG_READ_STRUCT", "[read_png_file] png_create_read_struct failed"},
        {"ERRORPNG_INFO_STRUCT_READ", "[read_png_file] png_create_info_struct failed"},
        {"ERRORPNG_INIT_IO", "[read_png_file] Error during init_io"},
        {"ERRORPNG_READ_IMAGE", "[read_png_file] Error during read_image"},
        {"ERRORPNG_OPEN_FOR_WRITING", "[write_png_file] File %s could not be opened for writing"},
        {"ERRORPNG_WRITE_STRUCT", "[write_png_file] png_create_write_struct failed"},
        {"ERRORPNG_INFO_STRUCT_WRITE", "[write_png_file] png_create_info_struct failed"},
        {"ERRORPNG_WRITE_HEADER", "[write_png_file] Error during writing header"},
        {"ERRORPNG_WRITE_BYTES", "[write_png_file] Error during writing bytes"},
        {"ERRORPNG_END_OF_WRITE", "[write_png_file] Error during end of write"},
        {"GL_ERROR_CAPTION", "OpenGL Error"},
        {"GL_ERROR_MESSAGE_GET_PROC_ADDRESS", "wglGetProcAddress failed to find wglGetExtensionsStringARB with error %d: %s."},
        {"GL_ERROR_MESSAGE_MAKE_CONTEXT_CURRENT", "wglMakeCurrent failed with error %d: %s."},
        {"GL_ERROR_MESSAGE_SET_PIXEL_FORMAT", "SetPixelFormat failed."},
        {"GL_ERROR_MESSAGE_CREATE_CONTEXT", "wglCreateContext failed."},
        {"GL_ERROR_MESSAGE_CHOOSE_PIXEL_FORMAT", "ChoosePixelFormat failed."},
        {"GL_ERROR_UPDATE_DRIVER", "Updating your video card driver, with the latest driver from the manufacturer of your video card, may solve this issue."},
        {"HOURS_SINGULAR", "Hour"},
        {"HOURS_PLURAL", "Hours"},
        {"MINUTES_SINGULAR", "Minute"},
        {"MINUTES_PLURAL", "Minutes"},
        {"SECONDS_SINGULAR", "Second"},
        {"SECONDS_PLURAL", "Seconds"},
        {"REMAINING", "Remaining"},
    };
    ASSERT_EQ(factory->LoadStringTables(W("::NO_APPLICATION_TABLE"), W("::FRAMEWORK_STRINGS"), 0x0409), S_OK);
    const auto table = factory->GetFrameworkStringTable();
    ASSERT_TRUE(table);
    for (const auto& [key, text] : expected)
        EXPECT_EQ(Text(table, key), text) << key;
    EXPECT_EQ(table->GetEntries().size(), std::size(expected));
}

// The "%d" and "%s" of a text, in order.
std::string Placeholders(const std::string& text)
{
    std::string found;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && (text[i + 1] == 'd' || text[i + 1] == 's'))
            found += text.substr(i++, 2);
    return found;
}

TEST_F(ResourceLoading, EveryShippedFrameworkLocaleHasEveryKeyWithTheEnglishPlaceholders)
{
    ASSERT_EQ(factory->LoadStringTables(W("::NO_APPLICATION_TABLE"), W("::FRAMEWORK_STRINGS"), 9), S_OK);
    const auto english = factory->GetFrameworkStringTable();
    ASSERT_TRUE(english);
    const std::pair<int32_t, const char*> locales[] = {{0x000A, "Cortar"}, {0x0007, "Ausschneiden"},
                                                       {0x0011, "切り取り"}, {0x000C, "Couper"},
                                                       {0x0010, "Taglia"}, {0x0012, "잘라내기"},
                                                       {0x7C04, "剪下"},   {0x0004, "剪切"}};
    for (const auto& [lcid, cut] : locales) {
        SCOPED_TRACE(lcid);
        RCPtr<LControlFactory> localized(new LControlFactory(W("Updater")));
        ASSERT_EQ(localized->LoadStringTables(W("::NO_APPLICATION_TABLE"), W("::FRAMEWORK_STRINGS"), lcid), S_OK);
        const auto table = localized->GetFrameworkStringTable();
        ASSERT_TRUE(table);
        EXPECT_EQ(Text(table, "EDIT_CUT"), cut);
        EXPECT_EQ(table->GetEntries().size(), english->GetEntries().size());
        for (const auto& [key, text] : english->GetEntries()) {
            const std::string localizedText = Text(table, U8(key));
            EXPECT_EQ(Placeholders(localizedText), Placeholders(U8(text))) << U8(key) << ": " << localizedText;
        }
    }
}

TEST_F(ResourceLoading, ResourceNamesAreMadeFromTheRestOfThePath)
{
    ASSERT_EQ(factory->LoadSkins(W("::my skins.v2")), S_OK) << U8(factory->GetParseErrorText());
    EXPECT_TRUE(factory->FindControlDescriptor(W("otherControl")));
}

TEST_F(ResourceLoading, MissingOrEmptyResourcesFailSkinsAndAreSkippedForStrings)
{
    for (const char* path : {"::ABSENT", "::EMPTY"}) {
        SCOPED_TRACE(path);
        RCPtr<LControlFactory> fresh(new LControlFactory(W("Updater")));
        EXPECT_EQ(fresh->LoadSkins(W(path)), E_FAIL);
        EXPECT_NE(U8(fresh->GetParseErrorText()).find("QLXML"), std::string::npos);
        EXPECT_EQ(fresh->GetSkinList().GetCount(), 0u);
        EXPECT_EQ(fresh->LoadStringTables(W(path), W(path), 9), S_OK);
        EXPECT_FALSE(fresh->GetFrameworkStringTable());
    }
}

TEST_F(ResourceLoading, WithoutAProgramModuleNothingIsFound)
{
    platform::resources::RegisterProgramModule(nullptr);
    EXPECT_EQ(factory->LoadSkinsAndStringTables(W("::"), 9), E_FAIL);
    EXPECT_FALSE(factory->GetApplicationStringTable());
    EXPECT_EQ(factory->GetSkinList().GetCount(), 0u);
}

} // namespace
