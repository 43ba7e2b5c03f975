// A small skinned tree, read by the real skin reader, painted with the GDI+
// renderer into a headless window: the pixels show blended looks, children
// clipped to the client area, a child docked over the border, a tinted
// sprite-sheet part, transparency of a sprite, a label and
// colorizer parts cut by a piece of a mask picture.
#include "ControlTestFixture.h"
#include "PaintingSupport.h"
#include "PaintingTestResources.h"

#include <HeadlessCanvas.h>

#include <platform/resources/Resources.h>

#include <gtest/gtest.h>

namespace painting_test {
namespace {

using control_test::Place;
using control_test::W;
using QL::RectD;

// References run upwards by name: controls name look lists, those name looks, looks name parts,
// and parts name colorizers. The panel look paints black 10 pixels in from each edge and grey only
// over the top 10 rows, so its other three border strips have no part of their own. The fade list
// holds red at index 0 and blue at index 1, and the expected blend depends on that order.
const char* const kSkin = R"(
<Colorizers>
  <Colorizer Name="black" ColorType="SolidFill" Color="0xFF000000"/>
  <Colorizer Name="grey" ColorType="SolidFill" Color="0xFF808080"/>
  <Colorizer Name="red" ColorType="SolidFill" Color="0xFFFF0000"/>
  <Colorizer Name="blue" ColorType="SolidFill" Color="0xFF0000FF"/>
  <Colorizer Name="white" ColorType="SolidFill" Color="0xFFFFFFFF"/>
</Colorizers>
<Parts>
  <Part Name="black" ColorizerName="black" Width="1" Height="1" ResizeType="Stretch"/>
  <Part Name="grey" ColorizerName="grey" Width="1" Height="1" ResizeType="Stretch"/>
  <Part Name="red" ColorizerName="red" Width="1" Height="1" ResizeType="Stretch"/>
  <Part Name="blue" ColorizerName="blue" Width="1" Height="1" ResizeType="Stretch"/>
  <Part Name="white" ColorizerName="white" Width="2" Height="2" ResizeType="Stretch"/>
  <Part Name="tinted" ImageFile="::Sprites.png" ImageLocX="0" ImageLocY="0" Width="8" Height="8" ResizeType="Tile"
        ColorizerName="red"/>
  <Part Name="sprite" ImageFile="::Sprites.png" ImageLocX="8" ImageLocY="0" Width="8" Height="8" ResizeType="Stretch"/>
  <Part Name="masked" ColorizerName="red" ColorizerMaskFile="::Sprites.png" MaskLocX="8" MaskLocY="0" Width="8"
        Height="8" ResizeType="Stretch"/>
  <Part Name="maskedLow" ColorizerName="blue" ColorizerMaskFile="::Sprites.png" MaskLocX="8" MaskLocY="4" Width="8"
        Height="4" ResizeType="Stretch"/>
</Parts>
<Looks>
  <Look Name="panel">
    <ClientPart Name="black" OffsetLeft="10" OffsetTop="10" OffsetRight="-10" OffsetBottom="-10"/>
    <NonClientParts><NonClientPart Name="grey" OffsetLeft="0" OffsetTop="0" OffsetRight="0" Height="10"/></NonClientParts>
  </Look>
  <Look Name="red"><ClientPart Name="red" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
  <Look Name="blue"><ClientPart Name="blue" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
  <Look Name="tinted"><ClientPart Name="tinted" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
  <Look Name="sprite"><ClientPart Name="sprite" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
  <Look Name="masked"><ClientPart Name="masked" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
  <Look Name="maskedLow"><ClientPart Name="maskedLow" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
  <Look Name="label">
    <ClientPart Name="black" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>
    <TextProperties TextLeftRel="0" TextLeftAbs="2" TextRightRel="1" TextRightAbs="-2" TextHAlign="0"
                    TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="0.5"
                    TextForegroundPart="white"/>
  </Look>
</Looks>
<LookLists>
  <LookList Name="panel" NumLooks="1"><Look Name="panel" Index="0"/></LookList>
  <LookList Name="fade" NumLooks="2"><Look Name="red" Index="0"/><Look Name="blue" Index="1"/></LookList>
  <LookList Name="red" NumLooks="1"><Look Name="red" Index="0"/></LookList>
  <LookList Name="blue" NumLooks="1"><Look Name="blue" Index="0"/></LookList>
  <LookList Name="tinted" NumLooks="1"><Look Name="tinted" Index="0"/></LookList>
  <LookList Name="sprite" NumLooks="1"><Look Name="sprite" Index="0"/></LookList>
  <LookList Name="masked" NumLooks="1"><Look Name="masked" Index="0"/></LookList>
  <LookList Name="maskedLow" NumLooks="1"><Look Name="maskedLow" Index="0"/></LookList>
  <LookList Name="label" NumLooks="1"><Look Name="label" Index="0"/></LookList>
</LookLists>
<Skins><Skin Name="Main">
  <SubControl Class="Test.Probe" Name="top"><Skin Name="panel" LookList="panel"/>
    <SubControl Class="Test.Probe" Name="fade"><Skin Name="fade" LookList="fade"/></SubControl>
    <SubControl Class="Test.Probe" Name="spill"><Skin Name="spill" LookList="red"/></SubControl>
    <SubControl Class="Test.Probe" Name="corner" XIsDocked="True" YIsDocked="True"><Skin Name="corner" LookList="blue"/></SubControl>
    <SubControl Class="Test.Probe" Name="tinted"><Skin Name="tinted" LookList="tinted"/></SubControl>
    <SubControl Class="Test.Probe" Name="faded"><Skin Name="faded" LookList="tinted"/></SubControl>
    <SubControl Class="Test.Probe" Name="sprite"><Skin Name="sprite" LookList="sprite"/></SubControl>
    <SubControl Class="Test.Probe" Name="label"><Skin Name="label" LookList="label"/></SubControl>
    <SubControl Class="Test.Probe" Name="masked"><Skin Name="masked" LookList="masked"/></SubControl>
    <SubControl Class="Test.Probe" Name="maskedLow"><Skin Name="maskedLow" LookList="maskedLow"/></SubControl>
  </SubControl>
</Skin></Skins>)";

// With the panel's 10 pixel inset on each side, the client area is 140 x 80 and spans (10, 10) to
// (150, 90) in canvas pixels.
constexpr int kWidth = 160;
constexpr int kHeight = 100;

// Each test gets a fresh fixture and calls Build, then PaintAll, then reads pixels. The resource
// module stays swapped for the fixture's whole life, because the skin's "::Sprites.png" names are
// meant to come from the test's own resources.
class PixelTest : public control_test::ControlTest
{
protected:
    PixelTest() : m_previous(platform::resources::RegisterProgramModule(&PaintingTestResources)) {}
    ~PixelTest() override
    {
        // The top is still null when Build failed early. The tree is let go while the test's
        // module is registered, and only then does the previous module come back.
        if (top)
            top->Detach();
        top = nullptr;
        platform::resources::RegisterProgramModule(m_previous);
    }

    // The assertions in here only return from Build, so a caller has to check HasFatalFailure
    // before going on with a tree that may be missing or half placed.
    void Build()
    {
        // A failed load prints the reader's own parse error, which is the quickest way to find a
        // mistake in the skin text above.
        ASSERT_EQ(qlharness::LoadFixture(app, qlharness::SkinDocument(kSkin)), S_OK)
            << qltest::U8(app.Factory()->GetParseErrorText());
        top = app.Factory()->CreateControlByName(W("top"), nullptr);
        ASSERT_TRUE(top);
        Place(top, 0, 0, kWidth, kHeight);
        // Content coordinates start at the client area's corner (10, 10).
        Place(top->FindChild(W("fade")), 0, 0, 20, 20);
        // Lands at (140, 70) and would reach (170, 100), past the client area's right edge at 150
        // and its bottom edge at 90.
        Place(top->FindChild(W("spill")), 130, 60, 30, 30);
        // The negative offset cancels the inset, putting the child at canvas (0, 0). Its 12 pixels
        // cover the corner of the grey strip and reach 2 pixels into the client area.
        Place(top->FindChild(W("corner")), -10, -10, 12, 12);
        // Twice the part's 8 x 8 size each way, so tiling has to repeat the picture to fill it.
        Place(top->FindChild(W("tinted")), 30, 0, 16, 16);
        Place(top->FindChild(W("sprite")), 60, 0, 8, 8);
        Place(top->FindChild(W("faded")), 90, 0, 8, 8);
        top->FindChild(W("faded"))->SetOpacity(0.5f);
        // Covers canvas (10, 50) to (150, 70), the full width of the client area.
        Place(top->FindChild(W("label")), 0, 40, 140, 20);
        // The same size as its part, so stretching changes nothing and each canvas pixel matches
        // one mask pixel. The next control is sized the same way.
        Place(top->FindChild(W("masked")), 30, 22, 8, 8);
        Place(top->FindChild(W("maskedLow")), 60, 22, 8, 4);
        const RCPtr<QL::LControl> fade = top->FindChild(W("fade"));
        // Equal weights do not give equal colours, because the looks are painted one over the
        // other.
        ASSERT_EQ(fade->SetLookWeight(0, 0.5f, false), S_OK);
        ASSERT_EQ(fade->SetLookWeight(1, 0.5f, false), S_OK);
        const RCPtr<QL::LControl> label = top->FindChild(W("label"));
        label->SetFont(QL::LFont::Create(W("DejaVu Sans"), 14.0f, 0));
        label->SetText(W("Hi"));
    }

    // The whole canvas is passed as invalid, so no part of the tree is skipped as unchanged. Its
    // assertions, too, only return from this method.
    void PaintAll()
    {
        ASSERT_TRUE(canvas.GetRenderer());
        canvas.Paint([this] { PaintTree(canvas.GetRenderer(), top, RegionOf({{0, 0, kWidth, kHeight}})); });
    }

    uint32_t Px(int x, int y) const { return canvas.Pixel(x, y); }
    // The slack absorbs rounding in blends: half of 0xFF may come out as 0x7F or 0x80.
    static bool Near(uint32_t a, uint32_t b, int tolerance = 3) { return qlharness::HeadlessCanvas::Near(a, b, tolerance); }

    // A pixel expected at a place, with what it shows.
    struct Probe
    {
        const char* what;
        int x, y;
        uint32_t expected;
    };
    // Taking the array by reference lets the compiler supply its length. The checks do not stop at
    // the first miss, so one run reports each wrong pixel with its description and actual value.
    template <size_t N>
    void ExpectPixels(const Probe (&probes)[N]) const
    {
        for (const Probe& p : probes)
            EXPECT_TRUE(Near(Px(p.x, p.y), p.expected)) << p.what << ": " << std::hex << Px(p.x, p.y);
    }

    qlharness::HeadlessCanvas canvas{kWidth, kHeight, 0x203040};
    RCPtr<QL::LControl> top;

private:
    // Kept only so that the destructor can restore it.
    const platform::resources::Module* m_previous;
};

TEST_F(PixelTest, ASkinnedTreePaintsItsLooksChildrenPartsAndLabel)
{
    Build();
    ASSERT_FALSE(HasFatalFailure());
    PaintAll();
    ASSERT_FALSE(HasFatalFailure());

    // Positions are canvas pixels, 10 more each way than the content coordinates in Build. For the
    // fade, red at half over black gives 0x80 red; blue at half over that halves the red to 0x40
    // and adds 0x80 blue, hence 0xFF400080. The second tile starts at (48, 18), so (54, 24) can
    // only be red if the picture repeats. The sprite starts at (70, 10): row 11 falls in its green
    // half, row 16 in the clear half that shows the black below.
    const Probe probes[] = {
        {"client area", 100, 30, 0xFF000000u},
        {"border strip", 60, 5, 0xFF808080u},
        {"half red then half blue over black", 20, 20, 0xFF400080u},
        {"child inside the client area", 145, 85, 0xFFFF0000u},
        {"docked on both axes, over the strip", 5, 5, 0xFF0000FFu},
        {"tinted sprite, first tile", 41, 11, 0xFFFF0000u},
        {"tinted sprite, second tile", 54, 24, 0xFFFF0000u},
        {"opaque half of a sprite", 73, 11, 0xFF00FF00u},
        {"transparent half of a sprite", 73, 16, 0xFF000000u},
        {"label box without text", 140, 60, 0xFF000000u},
        {"picture at half opacity over black", 103, 13, 0xFF800000u},
    };
    ExpectPixels(probes);

    // The child spilling past the client area is cut at its edge.
    for (int x = 150; x < kWidth; ++x)
        EXPECT_NE(Px(x, 85), 0xFFFF0000u) << x;
    // Unclipped, the child would cover these rows down to 99, just as it would cover the columns
    // from 150 on in the loop before.
    for (int y = 90; y < kHeight; ++y)
        EXPECT_NE(Px(145, y), 0xFFFF0000u) << y;

    // Some light pixels of the text near the left of the label box, none
    // beyond the two letters.
    int light = 0;
    // White text on black is judged by its green channel alone; above 0x80 counts as light, so
    // faint edge pixels of the letters are left out.
    for (int y = 50; y < 70; ++y)
        for (int x = 10; x < 60; ++x)
            light += ((Px(x, y) >> 8) & 0xFF) > 0x80 ? 1 : 0;
    // A low bar on purpose: it proves that text was drawn without tying the test to exact letter
    // shapes.
    EXPECT_GT(light, 10);
    // Runs to the right edge of the label box. ASSERT stops at the first stray pixel rather than
    // reporting up to 1400 of them.
    for (int y = 50; y < 70; ++y)
        for (int x = 80; x < 150; ++x)
            ASSERT_TRUE(Near(Px(x, y), 0xFF000000u)) << x << "," << y;
}

// The sprite sheet is 16 x 8: its left half opaque white, its right half
// opaque green on top and clear below. A part with a colorizer and a mask
// but no picture shows the colorizer's colour wherever the piece of the
// sheet at MaskLocX, MaskLocY (of the part's size) is opaque.
TEST_F(PixelTest, MaskedPartsShowTheirColourThroughThePieceOfTheMaskTheyName)
{
    Build();
    ASSERT_FALSE(HasFatalFailure());
    PaintAll();
    ASSERT_FALSE(HasFatalFailure());

    // "masked" sits at (40, 32) and cuts at (8, 0); "maskedLow" at (70, 32)
    // cuts the clear 8 x 4 at (8, 4). Black is the client area below.
    const Probe probes[] = {
        {"green of the mask tinted red", 41, 33, 0xFFFF0000u},
        {"last tinted row of the mask", 47, 35, 0xFFFF0000u},
        {"clear half of the mask", 41, 36, 0xFF000000u},
        {"bottom corner of the clear half", 47, 39, 0xFF000000u},
        {"clear piece lower on the sheet, top row", 70, 32, 0xFF000000u},
        {"clear piece lower on the sheet, last row", 77, 35, 0xFF000000u},
    };
    // In "masked", (47, 35) is 7 across and 3 down, which reads the sheet at (15, 3), the last
    // opaque row; one row lower is clear. In "maskedLow", (70, 32) reads (8, 4). If MaskLocY were
    // ignored it would read the opaque (8, 0) and show blue, so the black there proves that the
    // offset is used.
    ExpectPixels(probes);
}

} // namespace
} // namespace painting_test
