#include "SkinTestSupport.h"

#include "FifoGuard.h"

#include <gtest/gtest.h>

#include <expat.h>

#include <functional>

using namespace QL;
using namespace skin_test;
using qltest::U8;
using qltest::W;

namespace {

// One skin "Main" with a panel "outer" holding "inner", whose attributes are
// the case's.
std::string NestedControl(const std::string& innerAttributes)
{
    return SkinDocument(R"(<Application Name="App"><Skins><Skin Name="Main">
  <SubControl Class="Framework.Panel" Name="outer">
    <Skin Name="outerSkin"/>
    <SubControl Class="Framework.Label" Name="inner" )" +
                        innerAttributes + R"(/>
  </SubControl>
</Skin></Skins></Application>)");
}

struct LayoutCase
{
    const char* attributes;
    std::function<void(const LLayoutDescriptor&)> check;
};

TEST(SkinReader, LayoutAttributesFollowTheirValueKinds)
{
    const LayoutCase cases[] = {
        {R"(ClipToParent="True")", [](auto& l) { EXPECT_TRUE(l.ClipToParent); }},
        {R"(ClipToParent="true")", [](auto& l) { EXPECT_FALSE(l.ClipToParent); }},
        {R"(LayoutOrder="0x1A")", [](auto& l) { EXPECT_EQ(l.LayoutOrder, 26); }},
        {R"(LayoutOrder="0x12345")", [](auto& l) { EXPECT_EQ(l.LayoutOrder, 0x1234); }},
        {R"(LayoutOrder="0x")", [](auto& l) { EXPECT_EQ(l.LayoutOrder, 0); }},
        {R"(LayoutOrder="0xfZ")", [](auto& l) { EXPECT_EQ(l.LayoutOrder, 15); }},
        {R"(LayoutOrder="-12abc")", [](auto& l) { EXPECT_EQ(l.LayoutOrder, -12); }},
        {R"(Z_Order="0x10")", [](auto& l) { EXPECT_EQ(l.ZOrder, 0); }},
        {R"(Z_Order=" 17")", [](auto& l) { EXPECT_EQ(l.ZOrder, 17); }},
        {R"(TabStop="4" IsVisible="False")",
         [](auto& l) {
             EXPECT_EQ(l.TabStop, 4);
             EXPECT_FALSE(l.IsVisible);
         }},
        {R"(XPositionAbs="12.7" YPositionAbs="-3")",
         [](auto& l) {
             EXPECT_EQ(l.XPosition.PositionAbs, 12.0);
             EXPECT_EQ(l.YPosition.PositionAbs, -3.0);
         }},
        {R"(XPositionRel="0.05" YPlacementAnchor="1e-1x")",
         [](auto& l) {
             EXPECT_FLOAT_EQ(l.XPosition.PositionRel, 0.05f);
             EXPECT_FLOAT_EQ(l.YPosition.PlacementAnchor, 0.1f);
         }},
        {R"(XIsDocked="True" YIsDocked="TRUE")",
         [](auto& l) {
             EXPECT_TRUE(l.XPosition.IsDocked);
             EXPECT_FALSE(l.YPosition.IsDocked);
         }},
        {R"(XPositionToControl="Screen" YPositionToControl="Active Window")",
         [](auto& l) {
             EXPECT_EQ(l.XPosition.PositionToControl, RefParent);
             EXPECT_EQ(l.YPosition.PositionToControl, RefClient);
         }},
        {R"(XPositionToControl="Self")",
         [](auto& l) {
             EXPECT_EQ(l.XPosition.PositionToControl, RefPositionNamed);
             EXPECT_EQ(U8(l.XPosition.PositionControlName), "Self");
         }},
        {R"(XSizeToControl="buttonOk" YSizeToControl="Parent")",
         [](auto& l) {
             EXPECT_EQ(l.XSize.SizeToControl, RefSizeNamed);
             EXPECT_EQ(U8(l.XSize.SizeControlName), "buttonOk");
             EXPECT_EQ(l.YSize.SizeToControl, RefParent);
         }},
        {R"(XSizeToControl="Client" YSizeToControl="Self" XSizeAbs="20.9" YSizeRel="0.5")",
         [](auto& l) {
             EXPECT_EQ(l.XSize.SizeToControl, RefClient);
             EXPECT_EQ(l.YSize.SizeToControl, RefSelf);
             EXPECT_EQ(l.XSize.SizeAbs, 20.0);
             EXPECT_EQ(l.YSize.SizeAbs, 40.0);
             EXPECT_FLOAT_EQ(l.YSize.SizeRel, 0.5f);
         }},
        {R"(XMinSizeToControl="Self" XMinSizeAbs="5" YMaxSizeToControl="Children" YMaxSizeRel="0.25")",
         [](auto& l) {
             EXPECT_FALSE(l.XMinSize.Bound);
             EXPECT_EQ(l.XMinSize.Abs, 5.0);
             EXPECT_TRUE(l.YMaxSize.Bound);
             EXPECT_EQ(U8(l.YMaxSize.ControlName), "Children");
             EXPECT_FLOAT_EQ(l.YMaxSize.Rel, 0.25f);
             EXPECT_FALSE(l.YMinSize.Bound);
             EXPECT_FALSE(l.XMaxSize.Bound);
         }},
        {R"(TextOverflowXType="Wrap" TextOverflowYType="Wrap")",
         [](auto& l) {
             EXPECT_EQ(l.TextOverflowXType, OverflowWrap);
             EXPECT_EQ(l.TextOverflowYType, OverflowClip);
         }},
        {R"(TextOverflowXType="Expand" TextOverflowYType="Expand" TextDecoration="Underline")",
         [](auto& l) {
             EXPECT_EQ(l.TextOverflowXType, OverflowExpand);
             EXPECT_EQ(l.TextOverflowYType, OverflowExpand);
             EXPECT_EQ(U8(l.TextDecoration), "Underline");
         }},
        {R"(TextOverflowXType="clip" XSizeAbs="x")",
         [](auto& l) {
             EXPECT_EQ(l.TextOverflowXType, OverflowClip);
             EXPECT_EQ(l.XSize.SizeAbs, 0.0);
         }},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        LoadedFactory factory;
        ASSERT_EQ(factory.LoadSkin(NestedControl(c.attributes)), S_OK) << U8(factory->GetParseErrorText());
        const auto inner = LoadedFactory::Child(factory.TopLevel("outer"), "inner");
        ASSERT_TRUE(inner && inner->Layout);
        c.check(*inner->Layout);
    }
}

TEST(SkinReader, TopLevelControlsIgnoreTabStopAndIsVisible)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(SkinDocument(R"(<Skins><Skin Name="Main">
  <SubControl Class="Framework.Panel" Name="top" TabStop="5" IsVisible="False" Z_Order="2"/>
</Skin></Skins>)")),
              S_OK);
    const auto top = factory.TopLevel("top");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->Layout->TabStop, 0);
    EXPECT_TRUE(top->Layout->IsVisible);
    EXPECT_EQ(top->Layout->ZOrder, 2);
    EXPECT_EQ(U8(top->Parent->Class), "Application");
    EXPECT_EQ(U8(top->Parent->Name), "App");
    EXPECT_FALSE(top->Parent->Layout);
}

std::vector<std::string> ChildNames(const ConstRCPtr<LControlDescriptor>& d)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < d->Children.GetCount(); ++i)
        names.push_back(U8(d->Children[i]->Name));
    return names;
}

TEST(SkinReader, ChildrenAreSortedByLayoutOrderButTopLevelControlsKeepDocumentOrder)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(SkinDocument(R"(<Skins><Skin Name="Main">
  <SubControl Class="P" Name="z" LayoutOrder="9"/>
  <SubControl Class="P" Name="panel" LayoutOrder="1">
    <SubControl Class="L" Name="three" LayoutOrder="3"/>
    <SubControl Class="L" Name="one" LayoutOrder="1"/>
    <SubControl Class="L" Name="two" LayoutOrder="2"/>
  </SubControl>
</Skin></Skins>)")),
              S_OK);
    const auto root = factory->GetCurrentSkinRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"z", "panel"}));
    EXPECT_EQ(ChildNames(factory.TopLevel("panel")), (std::vector<std::string>{"one", "two", "three"}));
}

const char* const kColorizers = R"(<Colorizers>
  <Colorizer Name="argb" ColorType="SolidFill" Color="0x80FF0000"/>
  <Colorizer Name="rgb" ColorType="SolidFill" Color="00FF00"/>
  <Colorizer Name="alpha" ColorType="Other" Color="0xFF"/>
  <Colorizer Name="odd" ColorType="SolidFill" Color="0x12345"/>
  <Colorizer Name="linear" ColorType="LinearGradient" Color="0xFF000000" GradientEndColor="0xFFFFFFFF"
             GradientStartX="0.5" GradientStartY="1" GradientEndX="2" GradientEndY="3"/>
  <Colorizer Name="radial" ColorType="RadialGradient" Color="0xFF000000" GradientEndColor="0x000000FF"
             GradientStartX="0" GradientStartY="0" GradientEndX="1" GradientEndY="1"/>
  <Colorizer Name="halfGradient" ColorType="LinearGradient" Color="0xFF0000FF" GradientEndColor="0xFFFFFFFF"
             GradientStartX="0" GradientStartY="0" GradientEndX="1"/>
  <Colorizer Name="argb" ColorType="SolidFill" Color="0xFFFFFFFF"/>
  <Colorizer Name="noColor" ColorType="SolidFill"/>
</Colorizers>)";

TEST(SkinReader, ColorizersReadTheirColoursTypesAndGradients)
{
    struct Case
    {
        const char* name;
        int32_t type;
        uint32_t color;
        uint32_t endColor;
        float endX;
    };
    const Case cases[] = {
        {"argb", LColorizer::SolidFill, 0x80FF0000, 0, 0},  // the first definition wins
        {"rgb", LColorizer::SolidFill, 0x0000FF00, 0, 0},   // six digits leave alpha at 0
        {"alpha", LColorizer::SolidFill, 0xFF000000, 0, 0},
        {"odd", LColorizer::SolidFill, 0, 0, 0},
        {"linear", LColorizer::LinearGradient, 0xFF000000, 0xFFFFFFFF, 2},
        {"radial", LColorizer::RadialGradient, 0xFF000000, 0x000000FF, 1},
        {"halfGradient", LColorizer::SolidFill, 0xFF0000FF, 0, 1},
    };
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(SkinDocument(kColorizers)), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto colorizer = factory->FindColorizer(W(c.name));
        ASSERT_TRUE(colorizer);
        EXPECT_EQ(colorizer->ColorType, c.type);
        EXPECT_EQ(colorizer->Color.ToARGB(), c.color);
        EXPECT_EQ(colorizer->GradientEndColor.ToARGB(), c.endColor);
        EXPECT_EQ(colorizer->GradientEndX, c.endX);
    }
    EXPECT_FALSE(factory->FindColorizer(W("noColor")));
    const auto linear = factory->FindColorizer(W("linear"));
    EXPECT_EQ(linear->GradientStartX, 0.5f);
    EXPECT_EQ(linear->GradientEndY, 3.0f);
}

TEST(SkinReader, PartsAreImagePiecesOrColorizerFills)
{
    const std::string skin = SkinDocument(std::string(kColorizers) + R"(<Parts>
  <Part Name="image" ImageFile="Skin/KV.PNG" ImageLocX="4" ImageLocY="0x10" Width="20" Height="30" ResizeType="Tile"
        ColorizerMaskFile="Masks/Round.png" MaskLocX="1" MaskLocY="2"/>
  <Part Name="fill" ColorizerName="rgb" ColorizerAlphaMod="0.5" Width="7" Height="8" ResizeType="Center"/>
  <Part Name="tinted" ImageFile="a.png" ImageLocX="0" ImageLocY="0" Width="1" Height="1" ResizeType="Stretch"
        ColorizerName="argb"/>
  <Part Name="noLocation" ImageFile="a.png" ImageLocX="0" Width="5" Height="5" ResizeType="Tile"/>
  <Part Name="unknownColorizer" ColorizerName="missing" Width="5" Height="5" ResizeType="Tile"/>
  <Part Name="emptyImage" ImageFile="" ImageLocX="0" ImageLocY="0" Width="5" Height="5" ResizeType="Tile"/>
  <Part Name="noResize" ColorizerName="rgb" Width="5" Height="5"/>
  <Part Name="otherResize" ColorizerName="rgb" Width="5" Height="5" ResizeType="tile"/>
  <Part Name="fill" ColorizerName="argb" Width="99" Height="99" ResizeType="Tile"/>
</Parts>)");
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadFolder(skin), S_OK) << U8(factory->GetParseErrorText());
    const std::string base = factory.folder.Path() + "/";

    const auto image = factory->FindPart(W("image"));
    ASSERT_TRUE(image);
    EXPECT_EQ(U8(image->ImageFile), base + "skin/kv.png");
    EXPECT_EQ(image->ImageRect.x, 4);
    EXPECT_EQ(image->ImageRect.y, 16);
    EXPECT_EQ(image->ImageRect.width, 20);
    EXPECT_EQ(image->ImageRect.height, 30);
    EXPECT_EQ(image->Width, 20);
    EXPECT_EQ(image->Height, 30);
    EXPECT_EQ(image->ResizeType, LVisualPartDescriptor::ResizeTile);
    EXPECT_FALSE(image->Colorizer);
    EXPECT_EQ(image->ColorizerAlphaMod, 1.0f);
    EXPECT_EQ(U8(image->MaskFile), base + "Masks/Round.png");
    EXPECT_EQ(image->MaskRect.x, 1);
    EXPECT_EQ(image->MaskRect.y, 2);
    EXPECT_EQ(image->MaskRect.width, 20);

    const auto fill = factory->FindPart(W("fill"));
    ASSERT_TRUE(fill);
    EXPECT_TRUE(fill->ImageFile.IsEmpty());
    EXPECT_EQ(fill->Width, 7);  // the first definition wins
    EXPECT_EQ(fill->Height, 8);
    EXPECT_EQ(fill->ResizeType, LVisualPartDescriptor::ResizeCenter);
    EXPECT_EQ(fill->Colorizer.Get(), factory->FindColorizer(W("rgb")).Get());
    EXPECT_EQ(fill->ColorizerAlphaMod, 0.5f);
    EXPECT_TRUE(fill->MaskFile.IsEmpty());

    const auto tinted = factory->FindPart(W("tinted"));
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->Colorizer.Get(), factory->FindColorizer(W("argb")).Get());
    EXPECT_EQ(factory->FindPart(W("otherResize"))->ResizeType, LVisualPartDescriptor::ResizeStretch);

    for (const char* missing : {"noLocation", "unknownColorizer", "emptyImage", "noResize"})
        EXPECT_FALSE(factory->FindPart(W(missing))) << missing;
}

const char* const kLooks = R"(<Colorizers><Colorizer Name="c" ColorType="SolidFill" Color="0xFF000000"/></Colorizers>
<Parts>
  <Part Name="body" ColorizerName="c" Width="1" Height="1" ResizeType="Stretch"/>
  <Part Name="text" ColorizerName="c" Width="1" Height="1" ResizeType="Stretch"/>
</Parts>
<Looks>
  <Look Name="normal">
    <ClientPart Name="body" OffsetLeft="1" OffsetTop="2" OffsetRight="0x3" OffsetBottom="4"/>
    <TextProperties TextLeftRel="0.1" TextLeftAbs="2" TextRightRel="0.9" TextRightAbs="-2" TextHAlign="0.5"
                    TextTopRel="0" TextTopAbs="1" TextBottomRel="1" TextBottomAbs="-1" TextVAlign="0.25"
                    TextForegroundPart="text"/>
    <NonClientParts>
      <NonClientPart Name="body" OffsetLeft="5" OffsetBottom="6" Width="7" Height="0"/>
      <NonClientPart Name="missing" OffsetLeft="5"/>
      <NonClientPart Name="text" OffsetTop="0" OffsetRight="1" Height="3"/>
    </NonClientParts>
  </Look>
  <Look Name="plain">
    <ClientPart Name="missing" OffsetLeft="1" OffsetTop="2" OffsetRight="3" OffsetBottom="4"/>
    <ClientPart Name="body" OffsetLeft="1" OffsetTop="2" OffsetRight="3"/>
    <TextProperties TextLeftRel="0.1" TextLeftAbs="2" TextRightRel="0.9" TextRightAbs="-2" TextHAlign="0.5"
                    TextTopRel="0" TextTopAbs="1" TextBottomRel="1" TextBottomAbs="-1" TextVAlign="0.25"
                    TextForegroundPart="missing"/>
  </Look>
  <Look Name="normal"><ClientPart Name="text" OffsetLeft="9" OffsetTop="9" OffsetRight="9" OffsetBottom="9"/></Look>
</Looks>
<LookLists>
  <LookList Name="button" NumLooks="3">
    <Look Name="normal" Index="0"/>
    <Look Name="plain" Index="2"/>
    <Look Name="missing" Index="1"/>
    <Look Name="plain" Index="3"/>
    <Look Name="plain" Index="-1"/>
    <Look Name="plain"/>
  </LookList>
  <LookList Name="button" NumLooks="1"><Look Name="plain" Index="0"/></LookList>
  <LookList Name="negative" NumLooks="-1"><Look Name="plain" Index="0"/></LookList>
  <LookList Name="huge" NumLooks="0xFFFF"><Look Name="plain" Index="0"/></LookList>
  <LookList Name="hex" NumLooks="0x2"/>
</LookLists>)";

TEST(SkinReader, LooksHoldTheirDockedPartsAndTextProperties)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(SkinDocument(kLooks)), S_OK) << U8(factory->GetParseErrorText());
    const auto normal = factory->FindLook(W("normal"));
    ASSERT_TRUE(normal && normal->ClientPart);
    const LDockedPart& client = *normal->ClientPart;
    EXPECT_EQ(client.Part.Get(), factory->FindPart(W("body")).Get());  // the first "normal" is kept
    EXPECT_EQ(client.OffsetMask, 15);
    EXPECT_EQ(client.OffsetLeft, 1);
    EXPECT_EQ(client.OffsetRight, 3);
    EXPECT_EQ(client.OffsetBottom, 4);
    EXPECT_FALSE(client.HasWidth);
    EXPECT_FALSE(client.HasHeight);

    ASSERT_TRUE(normal->HasTextProperties);
    EXPECT_FLOAT_EQ(normal->TextLeftRel, 0.1f);
    EXPECT_EQ(normal->TextRightAbs, -2);
    EXPECT_FLOAT_EQ(normal->TextHAlign, 0.5f);
    EXPECT_EQ(normal->TextTopAbs, 1);
    EXPECT_EQ(normal->TextBottomAbs, -1);
    EXPECT_FLOAT_EQ(normal->TextVAlign, 0.25f);
    EXPECT_EQ(normal->TextForegroundPart.Get(), factory->FindPart(W("text")).Get());

    ASSERT_EQ(normal->NonClientParts.GetCount(), 2u);
    const LDockedPart& first = *normal->NonClientParts[0];
    EXPECT_EQ(first.OffsetMask, LDockedPart::OffsetLeftGiven | LDockedPart::OffsetBottomGiven);
    EXPECT_EQ(first.OffsetLeft, 5);
    EXPECT_EQ(first.OffsetTop, 0);
    EXPECT_EQ(first.OffsetBottom, 6);
    EXPECT_TRUE(first.HasWidth);
    EXPECT_EQ(first.Width, 7);
    EXPECT_FALSE(first.HasHeight);
    const LDockedPart& second = *normal->NonClientParts[1];
    EXPECT_EQ(second.OffsetMask, LDockedPart::OffsetTopGiven | LDockedPart::OffsetRightGiven);
    EXPECT_FALSE(second.HasWidth);
    EXPECT_TRUE(second.HasHeight);
    EXPECT_EQ(second.Height, 3);

    const auto plain = factory->FindLook(W("plain"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->ClientPart);  // unknown part, then a missing offset
    EXPECT_FALSE(plain->HasTextProperties);
}

TEST(SkinReader, LookListsFillOnlyTheirSlotsAndRefuseBadCounts)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(SkinDocument(kLooks)), S_OK) << U8(factory->GetParseErrorText());
    const auto button = factory->FindLookList(W("button"));
    ASSERT_TRUE(button);
    ASSERT_EQ(button->GetCount(), 3u);  // the second "button" reuses the first
    EXPECT_EQ((*button)[0].Get(), factory->FindLook(W("normal")).Get());
    EXPECT_FALSE((*button)[1]);
    EXPECT_EQ((*button)[2].Get(), factory->FindLook(W("plain")).Get());
    EXPECT_FALSE(factory->FindLookList(W("negative")));
    EXPECT_FALSE(factory->FindLookList(W("huge")));
    ASSERT_TRUE(factory->FindLookList(W("hex")));
    EXPECT_EQ(factory->FindLookList(W("hex"))->GetCount(), 2u);
}

TEST(SkinReader, NestedSkinsTakeTheirLookListAndTheControlsFont)
{
    LoadedFactory factory;
    factory->SetRequestedLocale(0x0411);
    ASSERT_EQ(factory.LoadSkin(SkinDocument(std::string(kLooks) + R"(<Skins>
<Skin Name="Main" FontName="Arial" FontSize="8.25" FontStyle="0x1">
  <FontLocale LCID="0x0411"/>
  <FontXLat Name="Arial" XLat="MS UI Gothic"/>
  <FontXLat Name="Tahoma" XLat="Meiryo"/>
  <FontXLat Name="Tahoma" XLat="Ignored"/>
  <FontLocale LCID="0x0407"/>
  <FontXLat Name="Verdana" XLat="German Font"/>
  <SubControl Class="Framework.Button" Name="ok" FontName="Tahoma" FontSize="1.5" FontSizeIsRelative="True"
              FontInheritsFromParent="True" FontStyle="2">
    <Skin Name="okSkin" LookList="button"/>
    <SubControl Class="Framework.Label" Name="caption" FontName="Verdana" FontSizeIsRelative="True">
      <Skin Name="captionSkin" LookList="undefined"/>
    </SubControl>
  </SubControl>
</Skin></Skins>)")),
              S_OK)
        << U8(factory->GetParseErrorText());
    const auto root = factory->GetCurrentSkinRoot();
    ASSERT_TRUE(root && root->Skin);
    EXPECT_EQ(U8(root->Skin->Name), "Main");
    EXPECT_EQ(U8(root->Skin->FontName), "MS UI Gothic");
    EXPECT_FLOAT_EQ(root->Skin->FontSize, 8.25f);
    EXPECT_EQ(root->Skin->FontStyle, 1);

    const auto ok = factory.TopLevel("ok");
    ASSERT_TRUE(ok && ok->Skin);
    EXPECT_EQ(U8(ok->Skin->Name), "okSkin");
    EXPECT_EQ(ok->Skin->LookList.Get(), factory->FindLookList(W("button")).Get());
    EXPECT_EQ(U8(ok->Skin->FontName), "Meiryo");
    EXPECT_FLOAT_EQ(ok->Skin->FontSize, 1.5f);
    EXPECT_TRUE(ok->Skin->FontSizeIsRelative);
    EXPECT_TRUE(ok->Skin->FontInheritsFromParent);
    EXPECT_EQ(ok->Skin->FontStyle, 2);

    const auto caption = LoadedFactory::Child(ok, "caption");
    ASSERT_TRUE(caption && caption->Skin);
    EXPECT_FALSE(caption->Skin->LookList);
    EXPECT_EQ(U8(caption->Skin->FontName), "Verdana");  // its translation is for another locale
    EXPECT_EQ(caption->Skin->FontSize, 0.0f);
    EXPECT_FALSE(caption->Skin->FontSizeIsRelative);  // no size, nothing to be relative
    EXPECT_FALSE(caption->Skin->FontInheritsFromParent);
    EXPECT_EQ(caption->Skin->FontStyle, -1);
}

TEST(SkinReader, SkinFontGivesOnlyWhatTheSkinSays)
{
    struct Case
    {
        const char* skinAttributes;
        QLRESULT result;
        const char* name;
        float size;
        int32_t style;
    };
    const Case cases[] = {
        {R"(FontName="Arial" FontSize="8.25" FontStyle="0")", S_OK, "Arial", 8.25f, 0},
        {"", S_FALSE, "keep", 99.0f, 77},
        {R"(FontSize="0.5")", S_FALSE, "keep", 99.0f, 77},
        {R"(FontSize="1" FontStyle="-1")", S_OK, "keep", 1.0f, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skinAttributes);
        LoadedFactory factory;
        ASSERT_EQ(factory.LoadSkin(SkinDocument(std::string("<Skins><Skin Name=\"s\" ") + c.skinAttributes +
                                                "/></Skins>")),
                  S_OK);
        WString name = W("keep");
        float size = 99.0f;
        int32_t style = 77;
        EXPECT_EQ(factory->GetSkinFont(name, size, style), c.result);
        EXPECT_EQ(U8(name), c.name);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(style, c.style);
    }
}

TEST(SkinReader, SeveralSkinsFirstIsCurrentAndLaterDuplicateNameIsFound)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(SkinDocument(R"(<Application Name="Torrent"><Skins>
<Skin Name="Dark"><SubControl Class="A" Name="main" Z_Order="1"/><SubControl Class="B" Name="main" Z_Order="2"/></Skin>
<Skin Name="Light"><SubControl Class="C" Name="other"/></Skin>
</Skins></Application>)")),
              S_OK);
    EXPECT_EQ(U8(factory->GetApplicationName()), "Torrent");
    ASSERT_EQ(factory->GetSkinList().GetCount(), 2u);
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 0);
    EXPECT_EQ(U8(factory->GetSkinList()[1]->Name), "Torrent");
    const auto main = factory.TopLevel("main");
    ASSERT_TRUE(main);
    EXPECT_EQ(U8(main->Class), "B");
    EXPECT_FALSE(factory->FindControlDescriptor(W("other")));
    factory->SetCurrentSkinIndex(1);
    EXPECT_TRUE(factory->FindControlDescriptor(W("other")));
    factory->SetCurrentSkinIndex(5);
    EXPECT_FALSE(factory->FindControlDescriptor(W("other")));
    EXPECT_FALSE(factory->GetCurrentSkinRoot());
}

TEST(SkinReader, CreateParametersGatherAllTheirText)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(SkinDocument(R"(<Skins><Skin Name="s">
<SubControl Class="Framework.ListBox" Name="list">
  <CreateParamList>
    <CreateParam ID="PATH">a&amp;b&lt;c
second line</CreateParam>
    <CreateParam ID="MULTI_SELECT">true</CreateParam>
    <CreateParam>no id</CreateParam>
  </CreateParamList>
  <CreateParam ID="STRAY">x</CreateParam>
</SubControl>
<SubControl Class="Framework.Label" Name="plain"/>
</Skin></Skins>)")),
              S_OK);
    const auto list = factory.TopLevel("list");
    ASSERT_TRUE(list && list->CreateParams);
    EXPECT_EQ(Text(list->CreateParams, "PATH"), "a&b<c\nsecond line");
    EXPECT_EQ(Text(list->CreateParams, "MULTI_SELECT"), "true");
    EXPECT_EQ(Text(list->CreateParams, "STRAY"), "<missing>");
    EXPECT_EQ(list->CreateParams->GetEntries().size(), 2u);
    EXPECT_FALSE(factory.TopLevel("plain")->CreateParams);
}

TEST(SkinReader, ElementsOutOfPlaceAreIgnored)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(SkinDocument(R"(
<ClientPart Name="p" OffsetLeft="1" OffsetTop="1" OffsetRight="1" OffsetBottom="1"/>
<NonClientPart Name="p"/>
<TextProperties TextLeftRel="0" TextLeftAbs="0" TextRightRel="0" TextRightAbs="0" TextHAlign="0" TextTopRel="0"
                TextTopAbs="0" TextBottomRel="0" TextBottomAbs="0" TextVAlign="0" TextForegroundPart="p"/>
<Look Name="x" Index="0"/>
<FontXLat Name="a" XLat="b"/>
<SubControl Class="A" Name="orphan"/>
<Skins><Skin Name="s">
  <FontXLat Name="a" XLat="b"/>
  <SubControl Class="A" Name="noSkinYet">
    <LookList Name="early" NumLooks="2"><Look Name="x" Index="0"/></LookList>
    <FontLocale LCID="9"/>
    <FontXLat Name="a" XLat="b"/>
  </SubControl>
  <Skin/>
</Skin></Skins>)")),
              S_OK)
        << U8(factory->GetParseErrorText());
    EXPECT_FALSE(factory->FindLookList(W("early")));
    EXPECT_FALSE(factory->FindControlDescriptor(W("orphan")));
    const auto control = factory.TopLevel("noSkinYet");
    ASSERT_TRUE(control);
    EXPECT_FALSE(control->Skin);
    EXPECT_EQ(U8(factory->GetCurrentSkinRoot()->Skin->Name), "s");
}

TEST(SkinReader, TheRootElementIsSkippedWhateverItsName)
{
    const struct {
        const char* document;
        const char* applicationName;
    } cases[] = {
        // Read as elements, these would rename the application, or fail the
        // load for a control without class and name.
        {R"(<Application Name="Rooted"><Skins><Skin Name="s"/></Skins></Application>)", "App"},
        {R"(<SubControl><Application Name="Inner"/><Skins><Skin Name="s"/></Skins></SubControl>)", "Inner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        LoadedFactory factory;
        ASSERT_EQ(factory.LoadSkin(c.document), S_OK) << U8(factory->GetParseErrorText());
        EXPECT_EQ(U8(factory->GetApplicationName()), c.applicationName);
        EXPECT_EQ(factory->GetSkinList().GetCount(), 1u);
    }
}

TEST(SkinReader, LookListsReleaseTheControlBeingRead)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(SkinDocument(R"(<Skins><Skin Name="s">
  <SubControl Class="A" Name="c">
    <Skin Name="cSkin"/>
    <LookLists><LookList Name="inside" NumLooks="1"/></LookLists>
  </SubControl>
  <SubControl Class="A" Name="next"/>
</Skin></Skins>)")),
              S_OK)
        << U8(factory->GetParseErrorText());
    EXPECT_TRUE(factory->FindLookList(W("inside")));
    const auto c = factory.TopLevel("c");
    ASSERT_TRUE(c && c->Skin);
    EXPECT_FALSE(c->Skin->LookList);
    // With no control left, what follows has no parent to join.
    EXPECT_FALSE(factory->FindControlDescriptor(W("next")));
}

TEST(SkinReader, FontTranslationsHoldOnlyWithinTheirTopLevelSkin)
{
    LoadedFactory factory;
    factory->SetRequestedLocale(9);
    ASSERT_EQ(factory.LoadSkin(SkinDocument(R"(<Skins>
<Skin Name="one">
  <FontLocale LCID="9"/><FontXLat Name="Arial" XLat="Translated"/>
  <SubControl Class="A" Name="a" FontName="Arial"><Skin Name="aSkin"/></SubControl>
</Skin>
<Skin Name="two">
  <SubControl Class="A" Name="b" FontName="Arial"><Skin Name="bSkin"/></SubControl>
</Skin></Skins>)")),
              S_OK)
        << U8(factory->GetParseErrorText());
    const auto a = factory.TopLevel("a");
    ASSERT_TRUE(a && a->Skin);
    EXPECT_EQ(U8(a->Skin->FontName), "Translated");
    factory->SetCurrentSkinIndex(1);
    const auto b = factory.TopLevel("b");
    ASSERT_TRUE(b && b->Skin);
    EXPECT_EQ(U8(b->Skin->FontName), "Arial");
}

TEST(SkinReader, ANamelessSkinIsIgnoredAndSoIsItsEnd)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(SkinDocument(R"(<Skins><Skin Name="s">
  <SubControl Class="A" Name="before"/>
  <Skin/>
  <Skin FontName="Other"></Skin>
  <SubControl Class="A" Name="after">
    <Skin Name="afterSkin"/>
    <Skin/>
    <SubControl Class="A" Name="child"/>
  </SubControl>
</Skin></Skins>)")),
              S_OK)
        << U8(factory->GetParseErrorText());
    ASSERT_EQ(factory->GetSkinList().GetCount(), 1u);
    const auto root = factory->GetCurrentSkinRoot();
    ASSERT_TRUE(root && root->Skin);
    EXPECT_EQ(U8(root->Skin->Name), "s");
    EXPECT_TRUE(factory.TopLevel("before"));
    const auto after = factory.TopLevel("after");
    ASSERT_TRUE(after && after->Skin);
    EXPECT_EQ(U8(after->Skin->Name), "afterSkin");
    EXPECT_TRUE(LoadedFactory::Child(after, "child"));
}

TEST(SkinReader, ASubControlWithoutClassOrNameFailsTheLoadAndKeepsWhatWasThere)
{
    const char* cases[] = {R"(<SubControl Name="x"/>)", R"(<SubControl Class="x"/>)"};
    for (const char* bad : cases) {
        SCOPED_TRACE(bad);
        LoadedFactory factory;
        ASSERT_EQ(factory.LoadSkin(SkinDocument(R"(<Application Name="First"><Colorizers>
<Colorizer Name="kept" ColorType="SolidFill" Color="0xFF000000"/></Colorizers>
<Skins><Skin Name="one"><SubControl Class="A" Name="a"/></Skin></Skins></Application>)")),
                  S_OK);
        const std::string document = SkinDocument(std::string(R"(<Application Name="Second"><Colorizers>
<Colorizer Name="added" ColorType="SolidFill" Color="0xFF000000"/></Colorizers>
<Skins><Skin Name="two">
  <SubControl Class="B" Name="b">
    )") + bad + R"(
  </SubControl>
</Skin></Skins></Application>)");
        EXPECT_EQ(factory.LoadSkin(document), E_FAIL);
        EXPECT_EQ(U8(factory->GetParseErrorText()),
                  "Runtime Error : Bad Subcontrol Element : QL::LControlFactory::XMLStartElement : "
                  "ControlBase\\ControlFactory : Line 1089");
        EXPECT_EQ(factory->GetParseErrorLine(), 7);
        // Nothing of the failed document remains.
        EXPECT_EQ(U8(factory->GetApplicationName()), "First");
        EXPECT_EQ(factory->GetSkinList().GetCount(), 1u);
        EXPECT_TRUE(factory->FindColorizer(W("kept")));
        EXPECT_FALSE(factory->FindColorizer(W("added")));
        EXPECT_TRUE(factory->FindControlDescriptor(W("a")));
    }
}

TEST(SkinReader, MalformedAndEmptyDocumentsFailWithTheParsersMessageAndLine)
{
    struct Case
    {
        std::string document;
        const char* message;
        int32_t line;
    };
    const Case cases[] = {
        {"", "no element found", 1},
        {"<root>\n<Skins>\n<Skin Name=\"s\">\n</Skins>\n</root>", "mismatched tag", 4},
        {"<root>\n\n<Skins <\n</root>", "not well-formed (invalid token)", 3},
        {"<root><Skins><Skin Name=\"s\"><SubControl Class=\"A\" Name=\"a\"/></Skin></Skins>", "no element found", 1},
        {std::string("\xFF\xFE<\0r\0", 6), "unclosed token", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        LoadedFactory factory;
        EXPECT_EQ(factory.LoadSkin(c.document), E_FAIL);
        EXPECT_EQ(U8(factory->GetParseErrorText()), c.message);
        EXPECT_EQ(factory->GetParseErrorLine(), c.line);
        EXPECT_EQ(factory->GetSkinList().GetCount(), 0u);
    }
}

TEST(SkinReader, EntitiesThatMultiplyTheDocumentAreRefusedWithTheParsersMessage)
{
    // 4 MiB of ignored text from a few hundred bytes: below the size at which
    // the parser checks on its own, so only an explicit limit refuses it.
    LoadedFactory factory;
    EXPECT_EQ(factory.LoadSkin(EntityBombDocument(R"(<Skins><Skin Name="s">&big;&big;&big;&big;</Skin></Skins>)")),
              E_FAIL);
    EXPECT_EQ(U8(factory->GetParseErrorText()), XML_ErrorString(XML_ERROR_AMPLIFICATION_LIMIT_BREACH));
    EXPECT_EQ(factory->GetSkinList().GetCount(), 0u);

    // A document that uses its entities within reason is read.
    LoadedFactory modest;
    ASSERT_EQ(modest.LoadSkin(EntityBombDocument(R"(<Skins><Skin Name="s">
<SubControl Class="A" Name="c"><CreateParamList><CreateParam ID="P">&e1;</CreateParam></CreateParamList>
</SubControl></Skin></Skins>)")),
              S_OK)
        << U8(modest->GetParseErrorText());
    std::string expected;
    for (int i = 0; i < 16; ++i)
        expected += "0123456789abcdef";
    EXPECT_EQ(Text(modest.TopLevel("c")->CreateParams, "P"), expected);
}

TEST(SkinReader, AMissingSkinFileFailsWithTheFileError)
{
    LoadedFactory factory;
    EXPECT_EQ(factory->LoadSkins(W(factory.folder / "absent.xml")), E_FAIL);
    EXPECT_NE(U8(factory->GetParseErrorText()).find("Runtime Error"), std::string::npos);
}

TEST(SkinReader, ASkinFileThatIsAPipeFailsWithoutWaiting)
{
    LoadedFactory factory;
    const std::string pipe = factory.folder / "Skins.xml";
    ASSERT_TRUE(qltest::MakeFifo(pipe));
    const auto result = qltest::ReadUnlessBlocked(pipe, [&] { return factory->LoadSkins(W(pipe)); });
    ASSERT_TRUE(result.has_value()) << "reading the skin waited for a writer";
    EXPECT_EQ(*result, E_FAIL);
    EXPECT_NE(U8(factory->GetParseErrorText()).find("Runtime Error"), std::string::npos);
}

TEST(SkinReader, AUtf16SkinReadsLikeItsUtf8Form)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(ToUTF16WithBom(SkinDocument(R"(<Skins><Skin Name="s" FontName="Ünïcode">
<SubControl Class="A" Name="knöpf" XSizeAbs="33"/></Skin></Skins>)"))),
              S_OK)
        << U8(factory->GetParseErrorText());
    const auto control = factory.TopLevel("knöpf");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->Layout->XSize.SizeAbs, 33.0);
    EXPECT_EQ(U8(factory->GetCurrentSkinRoot()->Skin->FontName), "Ünïcode");
}

TEST(SkinReader, DescriptorsOutliveTheFactoryOnlyWhileHeld)
{
    ConstRCPtr<LControlDescriptor> held;
    {
        LoadedFactory factory;
        ASSERT_EQ(factory.LoadSkin(SkinDocument(R"(<Skins><Skin Name="s">
<SubControl Class="P" Name="panel"><SubControl Class="L" Name="label"/><SubControl Class="L" Name="other"/></SubControl>
</Skin></Skins>)")),
                  S_OK);
        held = LoadedFactory::Child(factory.TopLevel("panel"), "label");
    }
    ASSERT_TRUE(held);
    // The label keeps its ancestors; the tree's other members are gone.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(U8(held->Parent->Name), "panel");
    EXPECT_EQ(held->Parent->GetRefCount(), 1);
    EXPECT_EQ(held->Parent->Children.GetCount(), 0u);
    EXPECT_EQ(U8(held->Parent->Parent->Class), "Application");
}

TEST(SkinReader, CloneControlDescriptorTakesTheNewNameAndLayout)
{
    LoadedFactory factory;
    ASSERT_EQ(factory.LoadSkin(SkinDocument(R"(<Skins><Skin Name="s">
<SubControl Class="P" Name="template" XSizeAbs="5"><Skin Name="t"/><SubControl Class="L" Name="c"/></SubControl>
</Skin></Skins>)")),
              S_OK);
    const auto source = factory.TopLevel("template");
    RCPtr<LLayoutDescriptor> layout = source->Layout->Clone();
    layout->XSize.SizeAbs = 50;
    const auto clone = factory->CloneControlDescriptor(source, layout, W("copy"));
    ASSERT_TRUE(clone);
    EXPECT_EQ(U8(clone->Name), "copy");
    EXPECT_EQ(clone->Layout->XSize.SizeAbs, 50.0);
    EXPECT_EQ(U8(source->Name), "template");
    EXPECT_EQ(source->Layout->XSize.SizeAbs, 5.0);
    EXPECT_EQ(clone->Skin.Get(), source->Skin.Get());
    EXPECT_EQ(clone->Parent.Get(), source->Parent.Get());
    ASSERT_EQ(clone->Children.GetCount(), 1u);
    EXPECT_EQ(clone->Children[0].Get(), source->Children[0].Get());
}

} // namespace
