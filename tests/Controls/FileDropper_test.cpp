// The file dropper: a left press picks it up without any movement, a drop
// is offered to the control under the pointer, and accepted or not the
// dropper is hidden and gone from its parent at the next idle pass; other
// buttons pick nothing up.
#include "ControlsTestSupport.h"
#include "PlacedControls.h"

#include <ql/FileDropper.h>

namespace controls_test {
namespace {

// A control that takes drops (or refuses them) and logs what it was offered.
class DropTarget : public QL::LControl
{
public:
    // The skin refers to the class by this name, so it has to be the same as in the PLACED rows
    // and in the registration in SetUp.
    static constexpr char16_t kClassName[] = u"Test.DropTarget";
    DropTarget(const RCPtr<QL::LControl>& parent, const QL::WString& name) : QL::LControl(parent, name) {}

    // Read at the time of the drag, so a test can change it after the control has been created
    // from the skin.
    bool accepts = true;
    std::vector<std::string> log;

protected:
    // A refusal here also ends the other calls: the target gets neither OnDragEnter nor
    // AcceptDrop, which is why the log of "wall" stays empty.
    bool CanAcceptDrop(const RCPtr<QL::LControl>&) override { return accepts; }
    void OnDragEnter(const RCPtr<QL::LControl>& dragged) override { log.push_back("enter:" + U8(dragged->GetName())); }
    QLRESULT AcceptDrop(const RCPtr<QL::LControl>& dragged) override
    {
        log.push_back("drop:" + U8(dragged->GetName()));
        return S_OK;
    }
};

// The token covers 10 to 30 across and 20 to 40 down, so 20, 30 is its middle. The two targets lie
// well apart from it and from each other, with bare ground between them.
const char* const kDrop = "<SubControl Class=\"Test.Probe\" Name=\"top\"><Skin Name=\"grey\" LookList=\"grey\"/>"
    PLACED("Test.DropTarget", "bin", "dark", "200", "20", "80", "80")
    PLACED("Test.DropTarget", "wall", "blue", "200", "150", "80", "80")
    PLACED("Framework.FileDropper", "token", "green", "10", "20", "20", "20")
    "</SubControl>";

class FileDropperTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        // The factory has to know the class before Build creates the controls, or the name in the
        // skin could not be resolved.
        app.Factory()->RegisterControlCreateFunction(QL::WString(DropTarget::kClassName),
                                                     &QL::CreateControlOfType<DropTarget>);
        Build(kDrop);
        token = Find<QL::LFileDropper>("token");
        bin = Find<DropTarget>("bin");
        wall = Find<DropTarget>("wall");
        ASSERT_TRUE(token);
        ASSERT_TRUE(bin);
        ASSERT_TRUE(wall);
        wall->accepts = false;
    }

    RCPtr<QL::LFileDropper> token;
    RCPtr<DropTarget> bin, wall;
};

TEST_F(FileDropperTest, ShowsItselfAndNeverTakesTheFocus)
{
    EXPECT_TRUE(token->IsVisible(true));
    EXPECT_TRUE(token->IsNotFocusable());
    EXPECT_EQ(token->GetDragMode(), 0) << "nothing until pressed";
}

TEST_F(FileDropperTest, ALeftPressStartsADragWithoutAnyMovement)
{
    input.Press(1, 20, 30);
    EXPECT_EQ(token->GetDragMode(), 1);
    EXPECT_EQ(token->GetDragAxes(), 3);
    // With a threshold of 0 no distance has to be covered, so the drag flag is already set by the
    // press alone.
    EXPECT_EQ(token->GetDragThreshold(), 0);
    EXPECT_NE(token->GetConditions() & QL::kCondLeftDrag, 0u) << "dragging at the press itself";
    input.Release(1, 20, 30);
}

TEST_F(FileDropperTest, OnlyTheLeftButtonPicksItUp)
{
    for (uint32_t button : {2u, 4u}) {
        SCOPED_TRACE(button);
        input.Press(button, 20, 30);
        EXPECT_EQ(token->GetDragMode(), 0);
        EXPECT_EQ(token->GetConditions() & (QL::kCondLeftDrag | QL::kCondMiddleDrag | QL::kCondRightDrag), 0u);
        input.Release(button, 20, 30);
        // Removal happens in an idle pass, so one is run before the check. Without it the token
        // would still be a child even if it were wrongly marked for removal.
        input.Idle(33);
        EXPECT_TRUE(top->FindChild(W("token"))) << "no drop, no removal";
        EXPECT_TRUE(token->IsVisible(true));
    }
}

TEST_F(FileDropperTest, AcceptedOrRefusedTheDropperIsGoneAtTheNextIdlePass)
{
    struct Case
    {
        const char* target;
        QL::PointL at;
        std::vector<std::string> binLog, wallLog;
    };
    // The first two points are the middles of "bin" and "wall"; the third lies over neither. Each
    // round ends the same for the token and differs only in what the targets log.
    const Case cases[] = {
        {"bin", {240, 60}, {"enter:token", "drop:token"}, {}},
        {"wall", {240, 190}, {}, {}},
        {"nowhere", {100, 250}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // In the first round this detaches the controls built by SetUp. Later rounds find top
        // null, because the loop's end has already let it go.
        if (top)
            top->Detach();
        Build(kDrop);
        token = Find<QL::LFileDropper>("token");
        bin = Find<DropTarget>("bin");
        wall = Find<DropTarget>("wall");
        wall->accepts = false;
        // The path leads over 100, 40, where no target lies, so the drag has begun before the
        // pointer reaches its goal and "bin" logs one enter.
        input.Drag({{20, 30}, {100, 40}, c.at}, 20);
        EXPECT_EQ(bin->log, c.binLog);
        EXPECT_EQ(wall->log, c.wallLog);
        EXPECT_FALSE(token->IsVisible(false)) << "hidden at once";
        EXPECT_TRUE(top->FindChild(W("token"))) << "still a child until the idle pass";
        input.Idle(33);
        EXPECT_FALSE(top->FindChild(W("token")));
        // The test's own reference keeps the token alive after its removal, so its parent can
        // still be asked for.
        EXPECT_FALSE(token->GetParent());
        top->Detach();
        // Cleared so that neither the next round nor the fixture's destructor detaches the same
        // control again.
        top = nullptr;
    }
}

} // namespace
} // namespace controls_test
