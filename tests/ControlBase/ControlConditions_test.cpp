// Condition bits, their notification sequences, enabling, idle requests and
// values.
#include "ControlTestFixture.h"

#include <cmath>
#include <limits>

namespace control_test {
namespace {

using QL::PointD;
using QL::RCPtr;
using qlharness::NotificationRecorder;

constexpr uint32_t kShown = QL::kCondEnabled | QL::kCondVisible;

class ConditionsTest : public ControlTest
{
protected:
    ConditionsTest()
    {
        window->SetRootControl(top);
        Place(top, 0, 0, 100, 100);
        Place(child, 0, 0, 50, 50);
        Place(grandchild, 0, 0, 10, 10);
        top->UpdateConditions();
        child->UpdateConditions();
        grandchild->UpdateConditions();
        recorder->ListenToControl(top);
        recorder->ListenToControl(child);
        recorder->ListenToControl(grandchild);
        top->log.clear();
        child->log.clear();
        grandchild->log.clear();
    }

    RCPtr<ProbeControl> top = Make(nullptr, u"top");
    RCPtr<ProbeControl> child = Make(top, u"child");
    RCPtr<ProbeControl> grandchild = Make(child, u"grandchild");
    RCPtr<NotificationRecorder> recorder = NotificationRecorder::Create();
};

TEST_F(ConditionsTest, BitsComeFromTheConditionBytesAndTheAncestors)
{
    struct Case
    {
        const char* what;
        void (*set)(ProbeControl&);
        uint32_t bits;
    };
    const Case cases[] = {
        {"nothing", [](ProbeControl&) {}, kShown},
        {"focus and contains focus", [](ProbeControl& c) { c.SetFocusFlags(true, true); }, kShown | 0x3},
        {"hover", [](ProbeControl& c) { c.SetHover(true); }, kShown | QL::kCondHover | QL::kCondHoverOrHighlighted},
        {"highlighted", [](ProbeControl& c) { c.SetHighlighted(true); }, kShown | QL::kCondHoverOrHighlighted},
        {"capture and left press", [](ProbeControl& c) { c.SetCaptureFlag(true), c.SetPressed(true); },
         kShown | QL::kCondCapture | QL::kCondLeftPressed},
        {"disabled", [](ProbeControl& c) { c.GetLayout()->IsEnabled = false; }, QL::kCondVisible},
        {"parent disabled", [](ProbeControl& c) { c.GetParent()->GetLayout()->IsEnabled = false; },
         QL::kCondVisible},
        {"top disabled", [](ProbeControl& c) { c.GetTopLevelControl()->GetLayout()->IsEnabled = false; },
         QL::kCondVisible},
        {"parent without width", [](ProbeControl& c) { Place(c.GetParent(), 0, 0, 0, 50); }, QL::kCondEnabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RCPtr<ProbeControl> t = Make(nullptr, u"t");
        const RCPtr<ProbeControl> p = Make(t, u"p");
        const RCPtr<ProbeControl> k = Make(p, u"k");
        Place(t, 0, 0, 10, 10);
        Place(p, 0, 0, 10, 10);
        Place(k, 0, 0, 10, 10);
        c.set(*k);
        EXPECT_EQ(k->GetConditions(), c.bits);
    }
}

TEST_F(ConditionsTest, HighlightSendsTheGeneralThenTheHoverNotificationWithCopiedBits)
{
    child->SetHighlighted(true);
    child->SetHighlighted(true);  // no change: nothing more
    child->SetHighlighted(false);
    ASSERT_EQ(recorder->Ids(),
              (std::vector<std::string>{"NID_CONDITION_CHANGE", "NID_HOVER_CONDITION_CHANGE", "NID_CONDITION_CHANGE",
                                        "NID_HOVER_CONDITION_CHANGE"}));
    const auto& r = recorder->Records();
    EXPECT_EQ(r[0].sender, "child");
    EXPECT_EQ(r[0].previous, kShown);
    EXPECT_EQ(r[0].current, kShown | QL::kCondHoverOrHighlighted);
    EXPECT_EQ(r[2].previous, kShown | QL::kCondHoverOrHighlighted);
    EXPECT_EQ(r[2].current, kShown);
    // The control's hook runs before its listeners hear of the change.
    EXPECT_EQ(child->log, (std::vector<std::string>{"OnConditionsChanged:" + std::to_string(kShown | 0x1000),
                                                    "OnConditionsChanged:" + std::to_string(kShown)}));
}

TEST_F(ConditionsTest, GroupsAreAnnouncedInTheirFixedOrder)
{
    child->SetFocusFlags(true, true);
    child->SetHover(true);
    child->SetCaptureFlag(true);
    child->SetPressed(true);
    child->UpdateConditions();
    EXPECT_EQ(recorder->Ids(),
              (std::vector<std::string>{"NID_CONDITION_CHANGE", "NID_HAS_FOCUS_CONDITION_CHANGE",
                                        "NID_CONTAINS_FOCUS_CONDITION_CHANGE", "NID_HOVER_CONDITION_CHANGE",
                                        "NID_CAPTURE_CONDITION_CHANGE", "NID_LEFT_DRAG_CONDITION_CHANGE"}));
    recorder->Clear();
    // Losing the capture clears capture and pressed flags together.
    EXPECT_EQ(child->OnCaptureLost(), S_OK);
    EXPECT_EQ(recorder->Ids(), (std::vector<std::string>{"NID_CONDITION_CHANGE", "NID_CAPTURE_CONDITION_CHANGE",
                                                         "NID_LEFT_DRAG_CONDITION_CHANGE"}));
    EXPECT_EQ(child->OnCaptureLost(), S_FALSE);
}

TEST_F(ConditionsTest, DisablingAParentChangesTheEnabledBitOfEveryDescendant)
{
    EXPECT_EQ(top->SetEnabled(false), S_OK);
    EXPECT_EQ(top->SetEnabled(false), S_FALSE);
    const std::vector<std::string> once{"NID_CONDITION_CHANGE", "NID_ENABLED_CONDITION_CHANGE"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(recorder->Ids(), expected);
    std::vector<std::string> senders;
    for (const auto& r : recorder->Records())
        senders.push_back(r.sender);
    EXPECT_EQ(senders, (std::vector<std::string>{"top", "top", "child", "child", "grandchild", "grandchild"}));
    EXPECT_EQ(grandchild->GetConditions(), QL::kCondVisible);
    EXPECT_FALSE(grandchild->IsEnabled(true));
    EXPECT_TRUE(grandchild->IsEnabled(false));
}

TEST_F(ConditionsTest, HidingAnnouncesVisibilityForTheSubtree)
{
    child->SetVisible(false);
    EXPECT_EQ(recorder->Ids(),
              (std::vector<std::string>{"NID_CONDITION_CHANGE", "NID_VISIBLITY_CONDITION_CHANGE",
                                        "NID_CONDITION_CHANGE", "NID_VISIBLITY_CONDITION_CHANGE"}));
    EXPECT_EQ(recorder->Records()[2].sender, "grandchild");
}

TEST_F(ConditionsTest, NotificationsReachAControlOnlyOnceItIsSetUp)
{
    struct Listener : ProbeControl
    {
        using ProbeControl::ProbeControl;
        int32_t heard = 0;
        int32_t OnHeard(const RCPtr<QL::LNotificationDistributor>&, const RCPtr<QL::LNotification>&)
        {
            ++heard;
            return 1;
        }
    };
    const RCPtr<Listener> listener(new Listener(nullptr, W("listener")));
    listener->Initialize();
    ASSERT_EQ(listener->GetNotificationHandler()->AddHandler(
                  static_cast<QL::LNotificationHandler<QL::LControl>::Callback>(&Listener::OnHeard), child,
                  QL::nid::kValueChange),
              S_OK);
    child->SetValue(0.5);
    EXPECT_EQ(listener->heard, 0);
    listener->SetSkinned(true);
    child->SetValue(0.75);
    EXPECT_EQ(listener->heard, 1);
    // Unsubscribing removes both the table entry and the registration.
    EXPECT_EQ(listener->UnregisterForNotification(child, QL::nid::kValueChange), S_OK);
    child->SetValue(0.1);
    EXPECT_EQ(listener->heard, 1);
    EXPECT_EQ(listener->GetNotificationHandler()->GetEntryCount(), 0);
}

// --- Idle requests -----------------------------------------------------------------------

TEST_F(ConditionsTest, IdleRequestsAreCountedFlooredAndRegisteredWhileAttached)
{
    const auto idle = [&] { window->DistributeNotification(QL::LNotification::Create(QL::nid::kIdle)); };
    EXPECT_EQ(child->StartIdleNotifications(), S_OK);
    EXPECT_EQ(child->StartIdleNotifications(), S_OK);
    EXPECT_EQ(child->StopIdleNotifications(), S_OK);
    idle();
    EXPECT_EQ(child->log, (std::vector<std::string>{"OnIdle"}));
    EXPECT_EQ(child->StopIdleNotifications(), S_OK);
    child->log.clear();
    idle();
    EXPECT_TRUE(child->log.empty());
    EXPECT_EQ(window->GetRegistrationCount(), 0);

    // An unmatched stop changes nothing, so the next start registers again.
    EXPECT_EQ(child->StopIdleNotifications(), S_FALSE);
    EXPECT_EQ(child->GetIdleRequestCount(), 0);
    EXPECT_EQ(child->StartIdleNotifications(), S_OK);
    idle();
    EXPECT_EQ(child->log, (std::vector<std::string>{"OnIdle"}));

    // Detaching closes every request and ends.
    child->StartIdleNotifications();
    EXPECT_EQ(child->Detach(), S_OK);
    EXPECT_EQ(child->GetIdleRequestCount(), 0);
    EXPECT_EQ(window->GetRegistrationCount(), 0);
}

TEST_F(ConditionsTest, RequestsMadeBeforeAttachmentRegisterWhenTheTreeReachesAWindow)
{
    const RCPtr<ProbeControl> loose = Make(nullptr, u"loose");
    const RCPtr<ProbeControl> inner = Make(loose, u"inner");
    EXPECT_EQ(inner->StartIdleNotifications(), S_OK);
    EXPECT_EQ(window->GetRegistrationCount(), 0);

    qlharness::FakeWindowServices otherServices;
    const RCPtr<QL::LRootWindow> other = QL::LRootWindow::Create(&otherServices);
    EXPECT_EQ(loose->SetRootWindow(other), S_OK);
    EXPECT_EQ(other->GetRegistrationCount(), 1);
    other->DistributeNotification(QL::LNotification::Create(QL::nid::kIdle));
    EXPECT_EQ(inner->log, (std::vector<std::string>{"OnIdle"}));
    EXPECT_EQ(inner->SetRootWindow(other), E_FAIL);  // only a top-level control attaches
    // Leaving the window with its tree, the request stays counted and is
    // registered with the next window the tree reaches.
    EXPECT_EQ(loose->SetRootWindow(nullptr), S_OK);
    EXPECT_EQ(other->GetRegistrationCount(), 0);
    EXPECT_EQ(inner->GetIdleRequestCount(), 1);
    EXPECT_EQ(loose->SetRootWindow(other), S_OK);
    EXPECT_EQ(other->GetRegistrationCount(), 1);
    inner->Detach();
    EXPECT_EQ(other->GetRegistrationCount(), 0);
    loose->SetRootWindow(nullptr);

    // A control that cannot register (never initialised) keeps no count.
    const RCPtr<ProbeControl> bare(new ProbeControl(nullptr, W("bare")));
    window->SetRootControl(bare);
    EXPECT_EQ(bare->StartIdleNotifications(), E_FAIL);
    EXPECT_EQ(bare->GetIdleRequestCount(), 0);
}

// --- Values ---------------------------------------------------------------------------------

TEST_F(ConditionsTest, ValuesAreClampedAnnouncedOnceAndNeverNotANumber)
{
    child->SetValueRange(0, 200, QL::kMappingLinear);
    struct Step
    {
        double asked;
        double stored;
        bool announced;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Step steps[] = {
        {1.7, 1.0, true}, {1.0, 1.0, false}, {-3, 0.0, true},  {0.25, 0.25, true},
        {nan, 0.25, false}, {inf, 1.0, true}, {inf, 1.0, false}, {-inf, 0.0, true}, {nan, 0.0, false},
        {0.25, 0.25, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.asked);
        recorder->Clear();
        child->log.clear();
        EXPECT_EQ(child->SetValue(s.asked), s.stored);
        EXPECT_EQ(child->GetValue(), s.stored);
        if (!s.announced) {
            EXPECT_TRUE(recorder->Records().empty());
            EXPECT_TRUE(child->log.empty());
            continue;
        }
        ASSERT_EQ(recorder->Ids(), (std::vector<std::string>{"NID_VALUE_CHANGE"}));
        EXPECT_EQ(recorder->Records()[0].normalized, s.stored);
        EXPECT_EQ(recorder->Records()[0].mapped, 200 * s.stored);
        EXPECT_EQ(child->log, (std::vector<std::string>{"OnValueChanged"}));
    }
}

// Notes, as its value changes, the value it then holds and how many
// notifications its listeners have heard so far.
class ValueWatcher : public ProbeControl
{
public:
    ValueWatcher(const RCPtr<QL::LControl>& parent, const QL::WString& name) : ProbeControl(parent, name) {}
    const NotificationRecorder* heard = nullptr;
    void OnValueChanged() override
    {
        log.push_back("OnValueChanged " + std::to_string(GetValue()) + " heard " +
                      std::to_string(heard->Records().size()));
    }
};

TEST_F(ConditionsTest, TheValueHookSeesTheNewValueBeforeTheListenersHearIt)
{
    const RCPtr<ValueWatcher> watcher(new ValueWatcher(top, W("watcher")));
    watcher->Initialize();
    watcher->SetSkinned(true);
    watcher->heard = recorder.Get();
    recorder->ListenToControl(watcher);
    recorder->Clear();
    watcher->log.clear();
    watcher->SetValue(0.5);
    EXPECT_EQ(watcher->log, (std::vector<std::string>{"OnValueChanged 0.500000 heard 0"}));
    EXPECT_EQ(recorder->Ids(), (std::vector<std::string>{"NID_VALUE_CHANGE"}));
}

TEST_F(ConditionsTest, RangesMapLinearlyOrLogarithmicallyBothWays)
{
    struct Case
    {
        double minimum;
        double maximum;
        int32_t mapping;
        double normalized;
        double mapped;
    };
    const Case cases[] = {
        {0, 0, 0, 0.7, 0},
        {0, 100, 0, 0.25, 25},
        {10, 0, 0, 0.25, 7.5},
        {-50, 50, 0, 1.0, 50},
        {20, 20000, 1, 0.5, 632.4555320336758},
        {20, 20000, 1, 0.0, 20},
        {20, 20000, 1, 1.0, 20000},
        {1, 100, 1, 0.5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " mapping " << c.mapping);
        ASSERT_EQ(child->SetValueRange(c.minimum, c.maximum, c.mapping), S_OK);
        EXPECT_NEAR(child->NormalizedToValue(c.normalized), c.mapped, 1e-9);
        const double back = c.minimum == c.maximum ? 0.0 : c.normalized;
        EXPECT_NEAR(child->ValueToNormalized(c.mapped), back, 1e-12);
    }
    // Values outside the range are clamped to its bounds first.
    child->SetValueRange(10, 0, 0);
    EXPECT_EQ(child->ValueToNormalized(12), 0.0);
    EXPECT_EQ(child->ValueToNormalized(-5), 1.0);
    EXPECT_EQ(child->ValueToNormalized(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST_F(ConditionsTest, InvalidRangesChangeNothingAndValidOnesAnnounceNothing)
{
    child->SetValue(0.5);
    ASSERT_EQ(child->SetValueRange(0, 10, 0), S_OK);
    recorder->Clear();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double minimum;
        double maximum;
        int32_t mapping;
    };
    for (const Case& c : {Case{0, 100, 1}, Case{1, 100, 2}, Case{-1, 100, 1}, Case{1, -100, 1}, Case{nan, 1, 0},
                          Case{0, std::numeric_limits<double>::infinity(), 0}, Case{1, 2, -1},
                          Case{-1e308, 1e308, 0}, Case{1e-300, 1e300, 1}}) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " mapping " << c.mapping);
        EXPECT_EQ(child->SetValueRange(c.minimum, c.maximum, c.mapping), E_INVALIDARG);
        EXPECT_EQ(child->GetMinimum(), 0);
        EXPECT_EQ(child->GetMaximum(), 10);
        EXPECT_EQ(child->GetValueMapping(), 0);
    }
    EXPECT_EQ(child->SetValueRange(2, 8, 1), S_OK);
    EXPECT_EQ(child->GetValue(), 0.5);
    EXPECT_NEAR(child->NormalizedToValue(child->GetValue()), 4, 1e-12);
    EXPECT_TRUE(recorder->Records().empty());
}

} // namespace
} // namespace control_test
