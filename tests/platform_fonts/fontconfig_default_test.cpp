// The fontconfig backend against a configuration of the test's own: its font
// folders, and a default font that the font-file scan can read. fontconfig
// loads the configuration once per process, so every test here shares the
// one the environment writes before the first test runs.
#include <ql/Font.h>
#include <ql/FontFileInfo.h>

#include "TempFolder.h"

#include <platform/fonts/FontsApi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// fonts/ holds DejaVu Serif under an ".otf" name, which the scan does not
// read, and DejaVu Sans Mono as ".ttf"; sans-serif prefers the serif family.
class FontconfigEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        folder = std::make_unique<qltest::TempFolder>();
        fonts = *folder / "fonts";
        std::filesystem::create_directory(fonts);
        std::filesystem::copy_file(kDejaVu + "DejaVuSerif.ttf", fonts + "/Preferred.otf");
        std::filesystem::copy_file(kDejaVu + "DejaVuSansMono.ttf", fonts + "/Second.ttf");
        folder->WriteFile("fonts.conf", "<?xml version=\"1.0\"?>\n"
                                        "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                        "<fontconfig>\n"
                                        "  <dir>" + fonts + "</dir>\n"
                                        "  <cachedir>" + (*folder / "cache") + "</cachedir>\n"
                                        "  <alias><family>sans-serif</family>\n"
                                        "    <prefer><family>DejaVu Serif</family><family>DejaVu Sans Mono</family></prefer>\n"
                                        "  </alias>\n"
                                        "</fontconfig>\n");
        ::setenv("FONTCONFIG_FILE", (*folder / "fonts.conf").c_str(), 1);
    }
    void TearDown() override
    {
        QL::LFontFileInfo::Clear();
        folder.reset();
    }

    std::unique_ptr<qltest::TempFolder> folder;
    std::string fonts;
};

FontconfigEnvironment* g_environment =
    static_cast<FontconfigEnvironment*>(::testing::AddGlobalTestEnvironment(new FontconfigEnvironment));

TEST(FontconfigFonts, FoldersAreTheConfigurationsOwn)
{
    EXPECT_EQ(platform::fonts::SystemFontsApi().FontFolders(), std::vector<std::string>{g_environment->fonts});
}

TEST(FontconfigFonts, DefaultIsTheFirstSansSerifFamilyTheScanReads)
{
    platform::fonts::DefaultFontInfo info;
    ASSERT_TRUE(platform::fonts::SystemFontsApi().DefaultFont(info));
    EXPECT_EQ(info.family, "DejaVu Sans Mono") << "the preferred family is only in an \".otf\" file";
    EXPECT_EQ(info.size, 9.0f);
    EXPECT_EQ(info.style, 0);

    // A family that is not installed is drawn in the default one, whose file
    // the scan has registered.
    ASSERT_EQ(QL::LFontFileInfo::ScanFontFolder(), S_OK);
    int32_t faceId = -1;
    EXPECT_NO_THROW(faceId = QL::LFontFileInfo::GetFileID(QL::LFont::Create(QL::WString(u"Not Installed"), 12.0f, 0)));
    EXPECT_EQ(QL::ToUTF8String(QL::LFontFileInfo::GetFilePath(faceId)), g_environment->fonts + "/Second.ttf");
    QL::LFontFileInfo::Clear();
}

} // namespace
