// A control tree painted into the recording renderer: looks blended by
// weight, opacity, the child runs and their clips, the pass of unclipped
// controls, invalid regions, look drawing regions, overlays and faults that
// must stay inside the paint.
#include "ControlTestFixture.h"
#include "PaintingSupport.h"

#include <ql/AutoClip.h>
#include <ql/Bitmap.h>
#include <ql/Exception.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace painting_test {
namespace {

using control_test::Place;
using qlharness::DrawOp;
using qlharness::ProbeControl;
using qlharness::RecordingRenderer;
using QL::PointD;
using QL::RectD;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;

// Records the effective clip of each DrawContent call; may throw instead.
class ContentProbe : public ProbeControl
{
public:
    ContentProbe(const RCPtr<QL::LControl>& parent, const QL::WString& name) : ProbeControl(parent, name) {}
    static RCPtr<ContentProbe> Make(const RCPtr<QL::LControl>& parent, const char16_t* name)
    {
        RCPtr<ContentProbe> c(new ContentProbe(parent, QL::WString(name)));
        c->Initialize();
        c->SetSkinned(true);
        return c;
    }
    QLRESULT DrawContent(const RCPtr<QL::LRenderer>& renderer) override
    {
        if (throwInContent)
            QL::ThrowException(QL::ExceptionKind::Runtime, "broken", "ContentProbe::DrawContent", "test", 1);
        const QL::RenderState& s = renderer->GetCurrentContext()->state;
        contentClips.push_back(RectD{s.clip.x + s.origin.x, s.clip.y + s.origin.y, s.clip.width, s.clip.height});
        return S_OK;
    }
    QLRESULT DrawOverlay(const RCPtr<QL::LRenderer>&) override
    {
        ++overlays;
        return S_OK;
    }

    bool throwInContent = false;
    std::vector<RectD> contentClips;
    int overlays = 0;
};

class PaintingTest : public control_test::ControlTest
{
protected:
    PaintingTest() { renderer->BeginFrame(400, 400); }
    ~PaintingTest() override { renderer->EndFrame(); }

    RCPtr<ProbeControl> Top(double w, double h, uint32_t argb)
    {
        RCPtr<ProbeControl> top = Make(nullptr, u"top");
        Place(top, 0, 0, w, h);
        top->AddLook(SolidLook(argb));
        top->SelectLook(0);
        return top;
    }
    RCPtr<ProbeControl> Child(const RCPtr<QL::LControl>& parent, const char16_t* name, RectD r, uint32_t argb)
    {
        RCPtr<ProbeControl> c = Make(parent, name);
        Place(c, r.x, r.y, r.width, r.height);
        c->AddLook(SolidLook(argb));
        c->SelectLook(0);
        return c;
    }
    void Paint(const RCPtr<QL::LControl>& top, const QL::RectRegion& invalid = RegionOf({{0, 0, 400, 400}}))
    {
        PaintTree(renderer, top, invalid);
        EXPECT_TRUE(renderer->GetContext()->savedStates.empty()) << "every push has its pop";
    }
    std::vector<DrawOp> Fills(uint32_t rgb) const { return OpsOf(renderer->GetOps(), DrawOp::FillRect, rgb); }

    RCPtr<RecordingRenderer> renderer = RecordingRenderer::Create();
};

TEST_F(PaintingTest, WeightedLooksPaintEachAtItsWeightAndTheChildrenOncePerLook)
{
    const auto top = Top(100, 100, kRed);
    top->AddLook(SolidLook(kBlue));
    ASSERT_EQ(top->SetLookWeight(0, 0.25f, false), S_OK);
    ASSERT_EQ(top->SetLookWeight(1, 0.75f, false), S_OK);
    Child(top, u"child", {10, 10, 20, 20}, kGreen);
    Paint(top);

    const auto red = Fills(0xFF0000), blue = Fills(0x0000FF), green = Fills(0x00FF00);
    ASSERT_EQ(red.size(), 1u);
    ASSERT_EQ(blue.size(), 1u);
    EXPECT_FLOAT_EQ(red[0].opacity, 0.25f);
    EXPECT_EQ(red[0].argb >> 24, 0x40u);
    EXPECT_FLOAT_EQ(blue[0].opacity, 0.75f);
    EXPECT_EQ(blue[0].argb >> 24, 0xBFu);
    ASSERT_EQ(green.size(), 2u);
    EXPECT_FLOAT_EQ(green[0].opacity, 0.25f);
    EXPECT_FLOAT_EQ(green[1].opacity, 0.75f);
    EXPECT_EQ(green[0].rect, (RectD{10, 10, 20, 20}));
}

TEST_F(PaintingTest, OpacityMultipliesDownTheTree)
{
    const auto top = Top(100, 100, kRed);
    top->SetOpacity(0.5f);
    const auto child = Child(top, u"child", {10, 10, 20, 20}, kGreen);
    child->SetOpacity(0.5f);
    Paint(top);
    const auto green = Fills(0x00FF00);
    ASSERT_EQ(green.size(), 1u);
    EXPECT_FLOAT_EQ(green[0].opacity, 0.25f);
    EXPECT_EQ(green[0].argb, 0x4000FF00u);
}

TEST_F(PaintingTest, LookWeightsOutsideTheRangeAndNaNAreNotStored)
{
    struct Case
    {
        const char* what;
        int32_t index;
        float weight;
        bool exclusive;
        QLRESULT result;
        float expected0, expected1;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"in range", 1, 0.5f, false, S_OK, 1.0f, 0.5f},
        {"above one, exclusive still clears the others", 1, 2.0f, true, S_OK, 0.0f, 0.0f},
        {"below zero", 1, -0.1f, false, S_OK, 1.0f, 0.0f},
        {"NaN", 1, nan, false, S_OK, 1.0f, 0.0f},
        {"NaN exclusive", 1, nan, true, S_OK, 0.0f, 0.0f},
        {"index out of range", 2, 0.5f, true, E_INVALIDARG, 1.0f, 0.0f},
        {"negative index", -1, 0.5f, true, E_INVALIDARG, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const auto top = Top(10, 10, kRed);
        top->AddLook(SolidLook(kBlue));
        EXPECT_EQ(top->SetLookWeight(c.index, c.weight, c.exclusive), c.result) << c.what;
        EXPECT_EQ(top->GetLookWeight(0), c.expected0) << c.what;
        EXPECT_EQ(top->GetLookWeight(1), c.expected1) << c.what;
        EXPECT_FALSE(std::isnan(top->GetLookWeight(1))) << c.what;
    }
}

TEST_F(PaintingTest, ChildrenAreClippedToTheClientAreaUnlessDockedOnBothAxes)
{
    // A 100 x 60 control: client area inset by 10, a blue strip over the top
    // 10 pixels.
    const auto top = Make(nullptr, u"top");
    Place(top, 0, 0, 100, 60);
    top->AddLook(QL::LLook::Create(
        LookOf(Client(FillPart(kRed), 10, 10, -10, -10), {Docked(FillPart(kBlue), 1 | 2 | 4, 0, 0, 0, 0, 0, 10)}),
        false));
    top->SelectLook(0);
    const auto corner = Child(top, u"corner", {-10, -10, 20, 20}, 0xFF111111u);
    corner->GetLayout()->XPosition.IsDocked = true;
    corner->GetLayout()->YPosition.IsDocked = true;
    const auto edge = Child(top, u"edge", {-10, 20, 20, 10}, 0xFF222222u);
    edge->GetLayout()->XPosition.IsDocked = true;
    const auto free = Child(top, u"free", {-5, -5, 30, 30}, kGreen);
    top->GetChildren().Changed();
    Paint(top);

    const auto ops = renderer->GetOps();
    const auto at = [&ops](uint32_t rgb) {
        for (size_t i = 0; i < ops.size(); ++i)
            if ((ops[i].argb & 0xFFFFFF) == rgb)
                return i;
        return ops.size();
    };
    const auto freeFill = Fills(0x00FF00), edgeFill = Fills(0x222222), cornerFill = Fills(0x111111);
    ASSERT_EQ(freeFill.size(), 1u);
    ASSERT_EQ(edgeFill.size(), 1u);
    ASSERT_EQ(cornerFill.size(), 1u);
    // Undocked and one-axis children: placed from the client origin, clipped
    // to the client area.
    EXPECT_EQ(freeFill[0].rect, (RectD{5, 5, 30, 30}));
    EXPECT_EQ(freeFill[0].clip, (RectD{10, 10, 25, 25}));
    EXPECT_EQ(edgeFill[0].rect, (RectD{0, 30, 20, 10}));
    EXPECT_EQ(edgeFill[0].clip, (RectD{10, 30, 10, 10}));
    // Docked on both axes: over the strip, painted after it.
    EXPECT_EQ(cornerFill[0].rect, (RectD{0, 0, 20, 20}));
    EXPECT_EQ(cornerFill[0].clip, (RectD{0, 0, 20, 20}));
    EXPECT_GT(at(0x111111), at(0x0000FF));
    // Runs in order: undocked, one axis, both axes.
    EXPECT_LT(at(0x00FF00), at(0x222222));
    EXPECT_LT(at(0x222222), at(0x111111));
}

TEST_F(PaintingTest, UnclippedControlsArePaintedInTheirOwnPassOutsideTheirParent)
{
    const auto top = Top(50, 50, kRed);
    const auto inner = Child(top, u"inner", {0, 0, 20, 20}, kBlue);
    const auto popup = Child(inner, u"popup", {60, 5, 10, 10}, kGreen);
    popup->SetClipToParent(false);

    std::vector<RCPtr<QL::LControl>> list;
    EXPECT_EQ(popup->Draw(renderer, RegionOf({{0, 0, 400, 400}}), list, 0), E_INVALIDARG);
    EXPECT_EQ(top->Draw(renderer, RegionOf({{0, 0, 400, 400}}), list, 1), E_INVALIDARG);
    EXPECT_TRUE(renderer->GetOps().empty());

    EXPECT_EQ(top->Draw(renderer, RegionOf({{0, 0, 400, 400}}), list, 0), S_OK);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Get(), popup.Get());
    EXPECT_TRUE(Fills(0x00FF00).empty()) << "not in pass 0";

    renderer->ClearOps();
    Paint(top);
    const auto green = Fills(0x00FF00);
    ASSERT_EQ(green.size(), 1u);
    EXPECT_EQ(green[0].rect, (RectD{60, 5, 10, 10}));
    EXPECT_EQ(green[0].clip, (RectD{60, 5, 10, 10}));

    // A subtree skipped because it lies outside the invalid region still
    // hands over its unclipped descendants.
    list.clear();
    renderer->ClearOps();
    EXPECT_EQ(top->Draw(renderer, RegionOf({{30, 30, 5, 5}}), list, 0), S_OK);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Get(), popup.Get());
    EXPECT_TRUE(Fills(0x0000FF).empty());
}

TEST_F(PaintingTest, OnlyTheInvalidRegionIsPaintedAndContentIsDrawnPerRectangle)
{
    const auto top = Top(200, 100, kRed);
    const auto probe = ContentProbe::Make(top, u"probe");
    Place(probe, 10, 10, 50, 50);
    probe->AddLook(SolidLook(kGreen));
    probe->SelectLook(0);
    const auto away = Child(top, u"away", {150, 10, 20, 20}, kBlue);

    Paint(top, RegionOf({{0, 0, 20, 20}, {40, 40, 100, 5}}));
    EXPECT_TRUE(Fills(0x0000FF).empty()) << "outside every invalid rectangle";
    ASSERT_EQ(probe->contentClips.size(), 2u);
    const auto has = [&probe](const RectD& r) {
        return std::find(probe->contentClips.begin(), probe->contentClips.end(), r) != probe->contentClips.end();
    };
    EXPECT_TRUE(has(RectD{10, 10, 10, 10}));
    EXPECT_TRUE(has(RectD{40, 40, 20, 5}));
    EXPECT_EQ(probe->overlays, 2);
    for (const DrawOp& op : Fills(0x00FF00))
        EXPECT_TRUE(op.clip == (RectD{10, 10, 10, 10}) || op.clip == (RectD{40, 40, 20, 5}));
    EXPECT_EQ(Fills(0x00FF00).size(), 2u);
}

TEST_F(PaintingTest, LookDrawingRegionsSplitTheControlBetweenTwoLooks)
{
    const auto top = Top(100, 20, kRed);
    top->AddLook(SolidLook(kBlue));
    top->SetLookWeight(1, 1.0f, false);
    ASSERT_EQ(top->SetLookClipRegion(1, RegionOf({{40, 0, 20, 20}})), S_OK);
    ASSERT_EQ(top->SetLookClipRegionComplement(0, 1), S_OK);
    Paint(top);
    const auto blue = Fills(0x0000FF);
    ASSERT_EQ(blue.size(), 1u);
    EXPECT_EQ(blue[0].clip, (RectD{40, 0, 20, 20}));
    const auto red = Fills(0xFF0000);
    ASSERT_EQ(red.size(), 2u);
    for (const DrawOp& op : red)
        EXPECT_TRUE(op.clip == (RectD{0, 0, 40, 20}) || op.clip == (RectD{60, 0, 40, 20}));

    EXPECT_EQ(top->SetLookClipRegion(2, QL::RectRegion()), E_INVALIDARG);
    EXPECT_EQ(top->SetLookClipRegionComplement(0, 5), E_INVALIDARG);
    EXPECT_EQ(top->ClearLookClipRegion(1), S_OK);
    top->ClearLookClipRegions();
    renderer->ClearOps();
    Paint(top);
    EXPECT_EQ(Fills(0xFF0000).size(), 1u);
    EXPECT_EQ(Fills(0x0000FF).size(), 1u);
}

TEST_F(PaintingTest, ALookBitmapIsDrawnOverOrInsteadOfTheClientPart)
{
    const auto top = Top(40, 40, kRed);
    const QL::ConstRCPtr<QL::LBitmap> picture =
        QL::LBitmap::CreateFilledBitmap(QL::PointL{8, 8}, QL::Color::FromARGB(kGreen));
    struct Case
    {
        bool replace;
        size_t redFills;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
        ASSERT_EQ(top->SetLookBitmap(picture, QL::ResizeType_Center, 0, c.replace), S_OK);
        renderer->ClearOps();
        Paint(top);
        EXPECT_EQ(Fills(0xFF0000).size(), c.redFills) << c.replace;
        EXPECT_EQ(OpsOf(renderer->GetOps(), DrawOp::DrawBitmap).size(), 1u) << c.replace;
    }
    EXPECT_EQ(top->GetColorAtPoint(QL::PointL{20, 20}, 0), kGreen);
    EXPECT_EQ(top->SetLookBitmap(nullptr, 0, 0, false), S_OK);
    EXPECT_EQ(top->SetLookBitmap(nullptr, 0, 0, false), S_FALSE);
    EXPECT_EQ(top->SetLookBitmap(picture, 0, 3, false), E_FAIL);
    EXPECT_EQ(top->SetLookTextPart(nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(top->SetLookTextPart(QL::GetVisualPart(*FillPart(kBlue)), 4), E_FAIL);
    EXPECT_EQ(top->GetColorAtPoint(QL::PointL{1, 1}, 7), QL::kTransparentWhite);
}

TEST_F(PaintingTest, AFaultWhilePaintingOneControlStaysInsideTheDraw)
{
    const auto top = Top(100, 100, kRed);
    const auto broken = ContentProbe::Make(top, u"broken");
    Place(broken, 0, 0, 30, 30);
    broken->AddLook(SolidLook(kBlue));
    broken->SelectLook(0);
    broken->throwInContent = true;
    Child(top, u"after", {50, 50, 10, 10}, kGreen);

    std::vector<RCPtr<QL::LControl>> list;
    EXPECT_EQ(broken->Draw(renderer, RegionOf({{0, 0, 100, 100}}), list, 0), E_FAIL);
    EXPECT_TRUE(renderer->GetContext()->savedStates.empty());
    renderer->ClearOps();
    EXPECT_EQ(top->Draw(renderer, RegionOf({{0, 0, 100, 100}}), list, 0), S_OK);
    EXPECT_TRUE(renderer->GetContext()->savedStates.empty());
    EXPECT_EQ(Fills(0x00FF00).size(), 1u) << "the sibling after the fault still paints";
    EXPECT_FLOAT_EQ(renderer->GetContext()->state.opacity, 1.0f);
}

TEST_F(PaintingTest, TheLabelFollowsTheScrollOffsetOnlyWhenItScrolls)
{
    RCPtr<QL::LLookDescriptor> d = LookOf(Client(FillPart(kRed)));
    d->SetTextProperties(0, 0, 1, 0, 0, 0, 0, 1, 0, 0, FillPart(kGreen, 1, 1));
    const auto top = Make(nullptr, u"top");
    Place(top, 0, 0, 100, 30);
    top->AddLook(QL::LLook::Create(d, false));
    top->SelectLook(0);
    top->SetFont(QL::LFont::Create(QL::WString(u"Test Sans"), 10.0f, 0));
    top->SetText(QL::WString(u"label"));
    top->SetScrollOffset(PointD{6, 0});
    double x[2] = {};
    for (int scrolls = 0; scrolls < 2; ++scrolls) {
        top->SetLabelScrolls(scrolls == 1);
        renderer->ClearOps();
        Paint(top);
        const auto text = OpsOf(renderer->GetOps(), DrawOp::DrawText);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(text[0].text, "label");
        x[scrolls] = text[0].rect.x;
    }
    EXPECT_EQ(x[1], x[0] - 6);

    // A replaced text part paints the label in its colour.
    ASSERT_EQ(top->SetLookTextPart(QL::GetVisualPart(*FillPart(kBlue, 1, 1)), 0), S_OK);
    renderer->ClearOps();
    Paint(top);
    const auto text = OpsOf(renderer->GetOps(), DrawOp::DrawText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].argb, kBlue);
}

TEST_F(PaintingTest, ClippedLabelsAreFoundFromTheCurrentLooksTextBox)
{
    const auto bare = Make(nullptr, u"bare");
    EXPECT_FALSE(bare->IsLabelTextClipped()) << "no looks";

    const auto plain = Top(100, 20, kRed);
    plain->SetText(QL::WString(u"x"));
    EXPECT_TRUE(plain->IsLabelTextClipped()) << "a label but no text box";

    RCPtr<QL::LLookDescriptor> d = LookOf(Client(FillPart(kRed)));
    d->SetTextProperties(0, 0, 0, 30, 0, 0, 0, 1, 0, 0, FillPart(kGreen, 1, 1));  // 30 pixels wide
    const auto label = Make(nullptr, u"label");
    Place(label, 0, 0, 100, 20);
    label->AddLook(QL::LLook::Create(d, false));
    label->SelectLook(0);
    label->SetFont(QL::LFont::Create(QL::WString(u"Test Sans"), 10.0f, 0));  // 6 pixels a character
    label->SetText(QL::WString(u"abcd"));
    EXPECT_FALSE(label->IsLabelTextClipped());
    label->SetText(QL::WString(u"abcde"));
    EXPECT_FALSE(label->IsLabelTextClipped()) << "exactly the box";
    label->SetText(QL::WString(u"abcdef"));
    EXPECT_TRUE(label->IsLabelTextClipped());
}

TEST_F(PaintingTest, LookChangesRepaintTheControlWhenTheyShow)
{
    const auto top = Top(40, 30, kRed);
    top->AddLook(SolidLook(kBlue));
    window->SetRootControl(top);
    const QL::ConstRCPtr<QL::LBitmap> picture =
        QL::LBitmap::CreateFilledBitmap(QL::PointL{4, 4}, QL::Color::FromARGB(kGreen));
    struct Case
    {
        const char* what;
        std::function<QLRESULT()> change;
        QLRESULT result;
        bool repainted;
    };
    const Case cases[] = {
        {"drawing region", [&] { return top->SetLookClipRegion(1, RegionOf({{0, 0, 5, 5}})); }, S_OK, true},
        {"complement", [&] { return top->SetLookClipRegionComplement(0, 1); }, S_OK, true},
        {"bitmap on the shown look", [&] { return top->SetLookBitmap(picture, 0, 0, false); }, S_OK, true},
        {"bitmap on a hidden look", [&] { return top->SetLookBitmap(picture, 0, 1, false); }, S_OK, false},
        {"removed from a hidden look", [&] { return top->SetLookBitmap(nullptr, 0, 1, false); }, S_OK, false},
        {"nothing left to remove", [&] { return top->SetLookBitmap(nullptr, 0, 1, false); }, S_FALSE, false},
        {"missing look", [&] { return top->SetLookClipRegion(5, QL::RectRegion()); }, E_INVALIDARG, false},
    };
    for (const Case& c : cases) {
        services.ClearInvalidated();
        EXPECT_EQ(c.change(), c.result) << c.what;
        EXPECT_EQ(!services.GetInvalidated().empty(), c.repainted) << c.what;
        if (c.repainted) {
            EXPECT_EQ(services.GetInvalidated().back(), (QL::RectL{0, 0, 40, 30})) << c.what;
        }
    }
}

TEST_F(PaintingTest, HiddenAndEmptyControlsPaintNothing)
{
    struct Case
    {
        const char* what;
        bool visible;
        RectD rect;
    };
    const Case cases[] = {
        {"hidden", false, {0, 0, 20, 20}},
        {"no width", true, {0, 0, 0, 20}},
        {"no height", true, {0, 0, 20, 0}},
        {"outside the parent's clip", true, {300, 300, 20, 20}},
    };
    for (const Case& c : cases) {
        const auto top = Top(100, 100, kRed);
        const auto child = Child(top, u"child", c.rect, kGreen);
        child->GetLayout()->IsVisible = c.visible;
        renderer->ClearOps();
        Paint(top);
        EXPECT_TRUE(Fills(0x00FF00).empty()) << c.what;
        EXPECT_EQ(Fills(0xFF0000).size(), 1u) << c.what;
    }
}

TEST(AutoClip, AnUnknownKindThrowsAndPushesNothing)
{
    qlharness::TestApplication app;
    const auto renderer = RecordingRenderer::Create();
    renderer->BeginFrame(10, 10);
    QL::SClipRequest request;
    request.flavor = 3;
    try {
        QL::CAutoClip clip(renderer, request);
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Unknown PushClip flavor"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(renderer->GetContext()->savedStates.empty());
    renderer->EndFrame();
}

} // namespace
} // namespace painting_test
