// Random trees of see-through and opaque controls, some not clipped to their
// parent, changed one step at a time: after each step the window repaints
// only what became dirty, and its canvas must show exactly what a fresh
// window painting the whole tree shows.
//
// The suite runs 40 seeds; QL_PAINT_SEEDS asks for more.
#include "WindowPaintSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace painting_test {
namespace {

using qlharness::ProbeControl;

// Each seed compares the canvas once per step, so the default 40 seeds make 1200 comparisons when
// nothing fails.
constexpr int kSteps = 30;
// At 14 listed controls a draw below 25 no longer adds but falls through to removal, so a full
// tree removes on 35 of 100 draws instead of 10.
constexpr int kMostControls = 14;
// The top byte is alpha: three opaque colours, four partly see-through ones and one fully clear.
// AddControl picks with a literal Random(8), so a colour added here is not drawn until that number
// changes too.
constexpr uint32_t kColours[] = {0xFFC03030u, 0xFF30C030u, 0xFF3030C0u, 0x80FFFFFFu, 0x80FF8000u,
                                 0x4000FFFFu, 0xC0804080u, 0x00000000u};
// Full opacity is listed twice so that half the draws give it. The users index with a literal
// Random(4).
constexpr float kOpacities[] = {1.0f, 1.0f, 0.5f, 0.75f};

// Text that is not a number reads as 0 and, like zero or a negative count, falls back to 40. A
// positive count below 40 is accepted too.
int Seeds()
{
    const char* text = std::getenv("QL_PAINT_SEEDS");
    const int seeds = text ? std::atoi(text) : 0;
    return seeds > 0 ? seeds : 40;
}

// The random draws depend only on the seed and the order of calls, so a failing seed replays the
// same changes. Adding, dropping or reordering a Random call gives every seed a different story.
class RandomScene : public PaintedWindow
{
public:
    explicit RandomScene(uint32_t seed) : m_rng(seed) {}

    // Changes the tree at random and says how.
    std::string Step()
    {
        // Must come first: a removal in the last step leaves the control and its descendants
        // listed, and the placing branch below dereferences the parent, which a detached control
        // lacks.
        Prune();
        const int op = Random(100);
        // An empty list has to add, since picking from it would call Random(0), a division by
        // zero.
        if (controls.empty() || (op < 25 && controls.size() < kMostControls))
            return AddControl();
        const RCPtr<ProbeControl> c = controls[static_cast<size_t>(Random(static_cast<int>(controls.size())))];
        const std::string name = qltest::U8(c->GetName());
        // The control stays listed after Detach; the next step's Prune drops it together with
        // whatever hangs under it.
        if (op < 35) {
            c->Detach();
            return "remove " + name;
        }
        if (op < 60) {
            const QL::RectD r = RandomRect(*c->GetParent());
            control_test::Place(c, r.x, r.y, r.width, r.height);
            return "place " + name + " at " + Describe(r);
        }
        if (op < 68) {
            // Opacity is set by the control's owner, which repaints it.
            const float opacity = kOpacities[Random(4)];
            c->SetOpacity(opacity);
            c->InvalidateWhole();
            c->InvalidateWithUnclippedDescendants();
            return "opacity of " + name + " " + std::to_string(opacity);
        }
        if (op < 78) {
            c->SetClipToParent(!c->GetClipToParent());
            return std::string(c->GetClipToParent() ? "clip " : "unclip ") + name;
        }
        if (op < 86) {
            const bool visible = !c->GetLayout()->IsVisible;
            c->SetVisible(visible);
            return std::string(visible ? "show " : "hide ") + name;
        }
        // A control with a single look has nothing to fade to, so its draw falls through to
        // scrolling.
        if (op < 93 && c->GetLookCount() > 1) {
            // Weights go in quarters from 0 to 1 and the two always add up to 1.
            const float weight = static_cast<float>(Random(5)) / 4.0f;
            c->SetLookWeight(0, weight, false);
            c->SetLookWeight(1, 1.0f - weight, false);
            return "fade " + name + " " + std::to_string(weight);
        }
        const QL::PointD offset{static_cast<double>(Random(13) - 6), static_cast<double>(Random(13) - 6)};
        c->SetScrollOffset(offset);
        return "scroll " + name + " by " + std::to_string(int(offset.x)) + "," + std::to_string(int(offset.y));
    }

    std::vector<RCPtr<ProbeControl>> controls;

private:
    // Gives 0 to n - 1; n must be positive. Plain modulo on the engine's output avoids the
    // standard distributions, whose results differ between libraries.
    int Random(int n) { return static_cast<int>(m_rng() % static_cast<uint32_t>(n)); }

    QL::RectD RandomRect(const QL::LControl& parent)
    {
        // A parent thinner than one pixel counts as 1, which still leaves x between -10 and 10.
        const int w = std::max(1, static_cast<int>(parent.GetRect().width));
        const int h = std::max(1, static_cast<int>(parent.GetRect().height));
        // For a parent 100 wide, x runs from -10 to 109 and the width from 4 to 43, so rectangles
        // may hang over an edge or lie wholly outside. The braces guarantee left-to-right
        // evaluation, which keeps the draws in a fixed order.
        return QL::RectD{static_cast<double>(Random(w + 20) - 10), static_cast<double>(Random(h + 20) - 10),
                         static_cast<double>(4 + Random(40)), static_cast<double>(4 + Random(30))};
    }

    static std::string Describe(const QL::RectD& r)
    {
        return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) + "x" +
               std::to_string(int(r.height));
    }

    std::string AddControl()
    {
        RCPtr<QL::LControl> parent = top;
        // Two times in three the parent is a listed control, which grows nested trees; otherwise
        // it is the top.
        if (!controls.empty() && Random(3) != 0)
            parent = controls[static_cast<size_t>(Random(static_cast<int>(controls.size())))];
        // The counter never goes back, so a name in the log means one control even after removals.
        const QL::WString name = qltest::W("c" + std::to_string(++m_made));
        const uint32_t colour = kColours[Random(8)];
        const QL::RectD r = RandomRect(*parent);
        const float opacity = kOpacities[Random(4)];
        const bool clip = Random(3) != 0;
        RCPtr<ProbeControl> c = ProbeControl::Make(parent, name.c_str());
        const int32_t inset = Random(4);
        c->AddLook(SolidLook(colour, inset));
        c->SelectLook(0);
        if (Random(4) == 0) {
            // A second look, half faded in. Same client area: the children
            // are painted once per look, in that look's client area, while
            // invalidation follows the current look only.
            c->AddLook(SolidLook(kColours[Random(8)], inset));
            c->SetLookWeight(0, 0.5f, false);
            c->SetLookWeight(1, 0.5f, false);
        }
        c->SetOpacity(opacity);
        c->SetClipToParent(clip);
        control_test::Place(c, r.x, r.y, r.width, r.height);
        controls.push_back(c);
        return "add " + qltest::U8(c->GetName()) + " to " + qltest::U8(parent->GetName()) + " at " + Describe(r) +
               (clip ? "" : ", unclipped") + ", opacity " + std::to_string(opacity);
    }

    // Controls removed, or under a removed one, are no longer in the tree.
    void Prune()
    {
        // Climbs to the root of each control's tree: a live control ends at top, a removed one at
        // itself or at the removed ancestor.
        std::erase_if(controls, [this](const RCPtr<ProbeControl>& c) {
            const QL::LControl* a = c.Get();
            while (a->GetParent())
                a = a->GetParent().Get();
            return a != top.Get();
        });
    }

    std::mt19937 m_rng;
    int m_made = 0;
};

TEST(PaintingDifferential, PartialFramesOfRandomTreesMatchFreshOnes)
{
    // Declared before the scenes so that it outlives each of them.
    const qlharness::TestApplication app;
    const int seeds = Seeds();
    for (int seed = 1; seed <= seeds; ++seed) {
        RandomScene scene(static_cast<uint32_t>(seed));
        // The first full frame is the base that later partial frames build on; without it the
        // first comparison would not test a partial repaint.
        scene.window->RedrawNow();
        scene.PaintDirty();
        std::vector<std::string> steps;
        for (int i = 0; i < kSteps; ++i) {
            steps.push_back(scene.Step());
            scene.PaintDirty();
            const std::string difference = scene.DifferenceFromFresh();
            if (difference.empty())
                continue;
            std::string log;
            for (const std::string& s : steps)
                log += "\n  " + s;
            // FAIL leaves the test at once, so later seeds do not run. The log lists every step of
            // this seed up to the bad one, since the fault may rest on earlier changes.
            FAIL() << "seed " << seed << ", after step " << i + 1 << ": " << difference << log;
        }
    }
}

} // namespace
} // namespace painting_test
