#include <ql/ApplicationServices.h>
#include <ql/InputParams.h>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace QL;

TEST(InputParams, CreateFillsTheFieldsInOrder)
{
    const auto button = LMouseButtonParam::Create(MOUSE_BUTTON_RIGHT, PointL{-3, 7}, MOUSEMOD_SHIFT, true,
                                                  MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT, 0);
    EXPECT_EQ(button->X, -3);
    EXPECT_EQ(button->Y, 7);
    EXPECT_EQ(button->Modifiers, 0x08u);
    EXPECT_EQ(button->Index, 0u);
    EXPECT_EQ(button->Button, 4u);
    EXPECT_EQ(button->IsDoubleClick, 1u);
    EXPECT_EQ(button->Buttons, 5u);

    const auto wheel = LMouseWheelParam::Create(PointL{1, 2}, MOUSEMOD_ALT, WHEEL_HORIZONTAL_POSITIVE);
    EXPECT_EQ(wheel->GetPoint(), (PointL{1, 2}));
    EXPECT_EQ(wheel->Modifiers, 0x40u);
    EXPECT_EQ(wheel->Direction, 3u);
    EXPECT_EQ(wheel->Index, 0u);

    const auto point = LPointWithModifiersParam::Create(PointL{5, 6}, MOUSEMOD_CTRL, 2);
    EXPECT_EQ(point->Index, 2u);
    EXPECT_EQ(point->Modifiers, 1u);

    // The window's key parameter: the low byte of the extra word is the was-down flag.
    const KeyCode key(0x41, true, 0x001E0001, KEYSTATE_CTRL | KEYSTATE_LCTRL);
    const auto keyParam = LKeyParam::CreateFromWindow(key);
    EXPECT_EQ(keyParam->Code, key.Code);
    EXPECT_EQ(keyParam->SideModifiers, 0x04u);
    EXPECT_EQ(keyParam->WasDown, 1u);
    EXPECT_EQ(keyParam->FromWindow, 1u);
    EXPECT_EQ(keyParam->Visited.GetCount(), 0u);
    EXPECT_EQ(keyParam->GetKeyCode(), key);
}

// Each pooled class hands a released block out again to the next Create of
// the same class, and only of that class.
template <class Param, class Make>
void ExpectPooled(Make make)
{
    // Counts are taken relative to what the pool holds now: earlier tests in
    // the same process may have left free blocks behind.
    auto& pool = Param::GetAllocator();
    auto first = make();
    const void* block = first.Get();
    const uint32_t blocks = pool.GetBlockCount();
    const uint32_t freeBefore = pool.GetFreeCount();
    first = nullptr;
    EXPECT_EQ(pool.GetFreeCount(), freeBefore + 1);
    const auto again = make();
    EXPECT_EQ(static_cast<const void*>(again.Get()), block);
    EXPECT_EQ(pool.GetBlockCount(), blocks);
    EXPECT_EQ(pool.GetFreeCount(), freeBefore);
}

TEST(InputParams, ReleasedParametersGoBackToTheirOwnPool)
{
    ExpectPooled<LMouseButtonParam>([] { return LMouseButtonParam::Create(1, PointL{}, 0, false, 1, 0); });
    ExpectPooled<LPointWithModifiersParam>([] { return LPointWithModifiersParam::Create(PointL{}, 0, 0); });
    ExpectPooled<LMouseWheelParam>([] { return LMouseWheelParam::Create(PointL{}, 0, 1); });

}

TEST(InputParams, PoolsGrowPastTheirFirstBlocksAndReuseAll)
{
    std::vector<RCPtr<LMouseWheelParam>> held;
    std::set<const void*> blocks;
    for (int i = 0; i < 9; ++i) {  // more than the pool's first four
        held.push_back(LMouseWheelParam::Create(PointL{i, i}, 0, 0));
        blocks.insert(held.back().Get());
    }
    EXPECT_EQ(blocks.size(), 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(held[i]->X, i);  // no block shared by two live objects
    held.clear();
    for (int i = 0; i < 9; ++i) {
        held.push_back(LMouseWheelParam::Create(PointL{}, 0, 0));
        EXPECT_EQ(blocks.count(held.back().Get()), 1u);
    }
}

class FakeKeyState final : public IApplicationServices
{
public:
    uint32_t downKeys[4] = {};
    QLRESULT GetKeyState(uint32_t virtualKey, bool& down, bool& toggled) const override
    {
        down = false;
        toggled = false;
        for (uint32_t k : downKeys)
            down = down || (k != 0 && k == virtualKey);
        return S_OK;
    }
};

TEST(GetKeyModifiers, MapsTheHeldModifierKeysToTheMouseMask)
{
    EXPECT_EQ(GetKeyModifiers(), 0u);  // the defaults: nothing held

    const struct {
        uint32_t keys[4];
        uint32_t mask;
    } cases[] = {
        {{0x11}, 0x01},
        {{0x10}, 0x08},
        {{0x12}, 0x40},
        {{0x10, 0x11, 0x12}, 0x49},
        {{0xA2, 0xA0, 0x41}, 0x00},  // side keys and letters are not asked
    };
    for (const auto& c : cases) {
        FakeKeyState state;
        std::copy(std::begin(c.keys), std::end(c.keys), state.downKeys);
        const IApplicationServices* previous = SetApplicationServices(&state);
        EXPECT_EQ(GetKeyModifiers(), c.mask);
        SetApplicationServices(previous);
    }
}

} // namespace
