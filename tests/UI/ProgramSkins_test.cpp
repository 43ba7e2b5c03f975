// Both programs' skins as the real reader reads them: the children the main
// control binds, with their classes; every look list complete; every image
// piece inside the sprite sheet; buttons that take the focus.
#include "TextHelpers.h"
#include "UiTestSupport.h"

#include <ql/ControlDescriptor.h>
#include <ql/LayoutDescriptor.h>
#include <ql/LookDescriptor.h>
#include <ql/SkinDescriptor.h>
#include <ql/StringTable.h>
#include <ql/VisualPartDescriptor.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qltest::U8;
using Descriptor = QL::ConstRCPtr<QL::LControlDescriptor>;

// Holds one program's parsed skin for the length of a test. The factory stays a member because a
// failed parse is explained through its GetParseErrorText after construction.
struct LoadedSkin
{
    explicit LoadedSkin(ProgramTexts::Program program)
        : factory(new QL::LControlFactory(QL::WString(u"Torrent")))
    {
        const std::string document = ReadAll(ProgramTexts::SkinPath(program));
        // The result is stored instead of asserted, since a fatal gtest assertion cannot be used
        // in a constructor. A test that needs the parse to have worked checks it before walking
        // the tree.
        result = factory->LoadSkinDocument(document.data(), document.size());
        root = factory->GetCurrentSkinRoot();
    }

    // Every descriptor below the root, by name (names are unique in these skins).
    std::map<std::string, Descriptor> All() const
    {
        std::map<std::string, Descriptor> all;
        // A std::function rather than a plain lambda, because the body calls itself through the
        // captured name.
        std::function<void(const Descriptor&)> walk = [&](const Descriptor& d) {
            for (uint32_t i = 0; i < d->Children.GetCount(); ++i) {
                const Descriptor child = d->Children.GetAt(i);
                // A second descriptor of the same name fails the test, and the map keeps the first
                // one. The walk still goes into the duplicate's children, so one run reports every
                // clash.
                EXPECT_TRUE(all.emplace(U8(child->Name), child).second) << "twice: " << U8(child->Name);
                walk(child);
            }
        };
        // The root itself gets no entry; the map starts with its children.
        walk(root);
        return all;
    }

    QL::RCPtr<QL::LControlFactory> factory;
    QLRESULT result = E_FAIL;
    Descriptor root;
};

// The parameter picks the program, so each test body runs once per skin and must hold for both, or
// branch on GetParam.
class ProgramSkins : public ::testing::TestWithParam<ProgramTexts::Program>
{
};

TEST_P(ProgramSkins, HoldEveryChildTheMainControlBinds)
{
    const LoadedSkin skin(GetParam());
    ASSERT_EQ(skin.result, S_OK) << U8(skin.factory->GetParseErrorText());
    const auto all = skin.All();
    // Child name to control class. These 24 entries are common to both skins.
    std::map<std::string, std::string> expected = {
        {"mainControl", "FirmwareUpdater.MainControl"},
        {"toolTip", "Framework.ToolTip"},
        {"buttonExit", "Framework.Button"},
        {"buttonUpdateFirmware", "Framework.Button"},
        {"buttonReinitialize", "Framework.Button"},
        {"buttonScanForDevice", "Framework.Button"},
        {"labelDeviceInformation", "Framework.Label"},
        {"labelFirmwareFileInformation", "Framework.Label"},
        {"labelUpdateProcessInformation", "Framework.Label"},
        {"labelFileFirmwareVersion", "Framework.Label"},
        {"labelDeviceFirmwareVersion", "Framework.Label"},
        {"labelDeviceCannotUpdateError", "Framework.Label"},
        {"progressBar", "Framework.ProgressBar"},
        {"activeOverlay", "Framework.Label"},
        {"timeRemainingLabel", "Framework.Label"},
        {"percentCompleteLabel", "Framework.Label"},
        {"percentSymbolLabel", "Framework.Label"},
        {"labelTitle", "Framework.Label"},
        // The hidden menu bar, with the pattern of its titles and their menus.
        {"mainMenu", "Framework.MainMenu"},
        {"templateMenu", "Framework.ComboMenu"},
        {"popupMenu", "Framework.PopupMenu"},
        {"templateItem", "Framework.MenuItem"},
        {"checkBox", "Framework.Button"},
        {"hotKeyLabel", "Framework.Label"},
    };
    // Vornick has two more buttons for the steps its user does by hand, which makes 26 entries.
    if (GetParam() == ProgramTexts::Vornick) {
        expected["buttonManualDeviceReadyForUpdateButton"] = "Framework.Button";
        expected["buttonManualDeviceHasUpdatedRescanButton"] = "Framework.Button";
    }
    std::map<std::string, std::string> found;
    for (const auto& [name, d] : all)
        found[name] = U8(d->Class);
    // Whole maps are compared, so a missing child, an extra one or a changed class each fail, and
    // gtest prints both maps. A control added to a skin must therefore be added above too.
    EXPECT_EQ(found, expected);
    // The main control and the tool tip are the skin's two top-level controls.
    ASSERT_EQ(skin.root->Children.GetCount(), 2u);
    // Order counts here: the main control has to be the first child of the root.
    EXPECT_EQ(U8(skin.root->Children.GetAt(0)->Name), "mainControl");
    // The progress bar's parts are its own children.
    EXPECT_EQ(U8(all.at("activeOverlay")->Parent->Name), "progressBar");
    EXPECT_EQ(U8(all.at("templateMenu")->Parent->Name), "mainMenu");
    EXPECT_EQ(U8(all.at("checkBox")->Parent->Name), "templateItem");
}

TEST_P(ProgramSkins, EveryLookListIsComplete)
{
    const LoadedSkin skin(GetParam());
    for (const auto& [name, d] : skin.All()) {
        // The checks go from the outside in and are fatal, because each later line dereferences
        // what the one before it found.
        ASSERT_TRUE(d->Skin) << name;
        const QL::ConstRCPtr<QL::LLookList>& looks = d->Skin->LookList;
        ASSERT_TRUE(looks) << name;
        ASSERT_GT(looks->GetCount(), 0u) << name;
        for (uint32_t i = 0; i < looks->GetCount(); ++i)
            EXPECT_TRUE(looks->GetAt(i)) << name << " look " << i;
        if (d->Class == u"Framework.Button") {
            // One look for each of a button's fourteen states.
            EXPECT_EQ(looks->GetCount(), 14u) << name;
            // This check comes after the look count on purpose: the check mark has the button
            // class and needs its fourteen looks as well, but it is exempt from the focus rule
            // below.
            if (name == "checkBox")
                continue;  // a menu row's check mark, never focused
            QL::WString focusable;
            ASSERT_TRUE(d->CreateParams) << name;
            // The flag has to be written out in the skin; a button that leaves it out fails here
            // even if a default would let it take the focus.
            EXPECT_TRUE(d->CreateParams->GetString(QL::WString(u"NOT_FOCUSABLE"), focusable)) << name;
            // The name is a negation, so "false" means that the button can be focused.
            EXPECT_EQ(U8(focusable), "false") << name;
        }
    }
}

// The width and height a PNG's header gives.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png)
{
    // Reads four bytes, most significant first. The step through uint8_t matters where char is
    // signed: a byte of 0x80 or more would otherwise be sign-extended and set all the higher bits.
    // For example, the bytes 00 00 02 80 give 2 * 256 + 128 = 640.
    const auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    // The signature's first byte is not a letter, so the readable part starts at index 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The signature takes 8 bytes, and the length and type of the first chunk, IHDR, take 4 each.
    // Its data therefore starts at 16 with the width, followed by the height at 20.
    return {be32(16), be32(20)};
}

TEST_P(ProgramSkins, ImagePiecesLieInsideTheSpriteSheet)
{
    const LoadedSkin skin(GetParam());
    const auto [width, height] = PngSize(ReadAll(std::string(QL_RESOURCES_DIR) + "/shared/UpdaterSkin.png"));
    std::set<std::string> images;
    int pieces = 0;
    for (const auto& [name, d] : skin.All())
        for (uint32_t i = 0; i < d->Skin->LookList->GetCount(); ++i) {
            const QL::ConstRCPtr<QL::LLookDescriptor>& look = d->Skin->LookList->GetAt(i);
            // Gathers the client part and all non-client parts of one look, so that both kinds go
            // through the same checks.
            std::vector<QL::ConstRCPtr<QL::LVisualPartDescriptor>> parts;
            ASSERT_TRUE(look->ClientPart) << name;
            parts.push_back(look->ClientPart->Part);
            for (uint32_t k = 0; k < look->NonClientParts.GetCount(); ++k)
                parts.push_back(look->NonClientParts.GetAt(k)->Part);
            for (const auto& part : parts) {
                ASSERT_TRUE(part) << name;
                // A part that names no image has no piece of the sheet to check.
                if (part->ImageFile.IsEmpty())
                    continue;
                ++pieces;
                images.insert(U8(part->ImageFile));
                const QL::RectL& r = part->ImageRect;
                // The right and bottom edges may equal the sheet's size, as a piece may touch its
                // border. The size is cast to signed so that a negative coordinate is compared as
                // negative and not as a huge unsigned number. An empty rectangle fails too.
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.GetRight() <= int32_t(width) &&
                            r.GetBottom() <= int32_t(height) && !r.IsEmpty())
                    << U8(part->Name);
            }
        }
    // Shows that the loops above really met image parts; with none, the bounds check would pass
    // without testing anything.
    EXPECT_GT(pieces, 0);
    // One sheet, named as the program's "GDIPLUS" resource is.
    EXPECT_EQ(images, std::set<std::string>{"updaterskin.png"});
}

TEST_P(ProgramSkins, TheWindowHasAFixedSize)
{
    const LoadedSkin skin(GetParam());
    // The map is a temporary that ends with this statement; the reference relies on skin still
    // holding the descriptor tree.
    const QL::LLayoutDescriptor& layout = *skin.All().at("mainControl")->Layout;
    // On each axis the start size equals the minimum and the minimum equals the maximum, which
    // leaves no room to resize. All three values have to change together.
    EXPECT_EQ(layout.XSize.SizeAbs, layout.XMinSize.Abs);
    EXPECT_EQ(layout.XMinSize.Abs, layout.XMaxSize.Abs);
    EXPECT_EQ(layout.YSize.SizeAbs, layout.YMinSize.Abs);
    EXPECT_EQ(layout.YMinSize.Abs, layout.YMaxSize.Abs);
    // The progress bar waits hidden until an update runs.
    EXPECT_FALSE(skin.All().at("progressBar")->Layout->IsVisible);
    // So does the menu bar: the window shows no menu.
    EXPECT_FALSE(skin.All().at("mainMenu")->Layout->IsVisible);
}

// Four test bodies times two programs give eight test cases.
INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramSkins, ::testing::Values(ProgramTexts::Vornick, ProgramTexts::Zellary));

} // namespace
