// Controls made from skins through the factory: creation order, create
// parameters, texts from string tables, fonts and skin changes.
#include "ControlTestFixture.h"

#include <ql/ControlFactory.h>
#include <ql/Exception.h>

#include <algorithm>

namespace control_test {
namespace {

using QL::ConstRCPtr;
using QL::RCPtr;
using qlharness::MainSkin;

// Gives access to probe-only members such as the log on a control the factory hands out as a plain
// LControl. Use it only for controls whose skin class is Test.Probe, because that is the class
// registered to create a ProbeControl.
RCPtr<ProbeControl> Probe(const RCPtr<QL::LControl>& c)
{
    return RCPtr<ProbeControl>(c);
}

// The set-up steps of a log, without the layout passes between them.
std::vector<std::string> Steps(const std::vector<std::string>& log)
{
    // Order and repeated entries are kept, so a test can compare the result with an exact sequence
    // however many layout passes ran in between.
    std::vector<std::string> steps;
    for (const std::string& entry : log)
        if (entry != "UpdateLayout")
            steps.push_back(entry);
    return steps;
}

class SkinTest : public ControlTest
{
protected:
    RCPtr<ProbeControl> Create(const char* name)
    {
        // Load a fixture before calling this. The name must belong to a top-level control of the
        // skin; for another name the factory returns null, so callers assert the result before
        // using it.
        return Probe(app.Factory()->CreateControlByName(W(name), window));
    }
};

// The deferral flag is read with surrounding white space and letter case ignored, but the word
// must match as a whole. " TRUE" with a line break therefore defers "later", while "truest" does
// not defer "second", whose child "inner" is built as usual.
TEST_F(SkinTest, CreationRunsDescriptorChildrenInitializeAndBindingInOrderAndSkipsDeferredChildren)
{
    ASSERT_EQ(qlharness::LoadFixture(app, MainSkin(R"(
<SubControl Class="Test.Probe" Name="top">
  <SubControl Class="Test.Probe" Name="first"/>
  <SubControl Class="Test.Probe" Name="later"><CreateParamList>
    <CreateParam ID="DEFER_CREATE"> TRUE
</CreateParam></CreateParamList></SubControl>
  <SubControl Class="Framework.Panel" Name="second"><CreateParamList>
    <CreateParam ID="DEFER_CREATE">truest</CreateParam></CreateParamList>
    <SubControl Class="Test.Probe" Name="inner"/>
  </SubControl>
</SubControl>)")),
              S_OK);
    const RCPtr<ProbeControl> top = Create("top");
    ASSERT_TRUE(top);
    // Children exist before Initialize runs, so a control may look them up there.
    // OnDescriptorApplied comes last, when both the children and the control's own set-up are in
    // place.
    EXPECT_EQ(Steps(top->log), (std::vector<std::string>{"ApplyDescriptor", "CreateChildren", "Initialize",
                                                         "OnDescriptorApplied"}));
    EXPECT_TRUE(top->IsSkinned());
    EXPECT_EQ(Names(*top, 0), (std::vector<std::string>{"first", "second"}));
    // "inner" sits below the panel "second", not directly under top, so this also shows that a
    // child level built inside another class still gets its descriptor and the window.
    const RCPtr<ProbeControl> inner = Probe(top->FindDescendant(W("inner")));
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->IsSkinned());
    EXPECT_EQ(U8(inner->GetDescriptor()->Name), "inner");
    // The parent was attached after the whole tree was built.
    EXPECT_EQ(inner->GetRootWindow().Get(), window.Get());
}

TEST_F(SkinTest, CreateParametersSetValueFocusabilityToolTipInheritanceAndTab)
{
    struct Case
    {
        const char* params;  // CreateParam elements
        // Written to the TabStop attribute. Without a NOT_FOCUSABLE parameter a negative value
        // makes the control not focusable, as -3 does. A given parameter decides instead: "yes"
        // does not count as true, so the control with -1 stays focusable, and "TrUe" blocks focus
        // despite a tab stop of 4.
        int32_t tabStop;
        // The expected value after INITIAL_VALUE is limited to the range 0 to 1: 0.25 is kept, 7
        // becomes 1, and both "nan" and "-inf" end as 0.
        double value;
        bool notFocusable;
        // Only the word true sets this flag, with case and surrounding white space ignored; "1"
        // leaves it off.
        bool useParentToolTip;
        bool wantsTab;
    };
    const Case cases[] = {
        {"", 0, 0.0, false, false, false},
        {"", -3, 0.0, true, false, false},
        {R"(<CreateParam ID="NOT_FOCUSABLE"> TrUe	</CreateParam>)", 4, 0.0, true, false, false},
        {R"(<CreateParam ID="NOT_FOCUSABLE">yes</CreateParam>)", -1, 0.0, false, false, false},
        {R"(<CreateParam ID="INITIAL_VALUE">0.25</CreateParam>)", 0, 0.25, false, false, false},
        {R"(<CreateParam ID="INITIAL_VALUE">7</CreateParam>)", 0, 1.0, false, false, false},
        {R"(<CreateParam ID="INITIAL_VALUE">nan</CreateParam>)", 0, 0.0, false, false, false},
        {R"(<CreateParam ID="INITIAL_VALUE">-inf</CreateParam>)", 0, 0.0, false, false, false},
        {R"(<CreateParam ID="USE_PARENT_TOOLTIP">
true </CreateParam><CreateParam ID="WANTS_TAB">TRUE</CreateParam>)",
         0, 0.0, false, true, true},
        {R"(<CreateParam ID="USE_PARENT_TOOLTIP">1</CreateParam><CreateParam ID="WANTS_TAB">false</CreateParam>)", 0,
         0.0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        // A fresh application for each case keeps skins and parse errors of an earlier row from
        // affecting the next one.
        qlharness::TestApplication local;
        // The tab stop and the parameters are spliced between raw string pieces. For the second
        // row the child reads TabStop="-3" with an empty CreateParamList, which must also load
        // without error.
        const std::string skin = MainSkin(R"(<SubControl Class="Test.Probe" Name="top">
  <SubControl Class="Test.Probe" Name="c" TabStop=")" + std::to_string(c.tabStop) +
                                          R"("><CreateParamList>)" + c.params + R"(</CreateParamList></SubControl>
</SubControl>)");
        ASSERT_EQ(qlharness::LoadFixture(local, skin), S_OK) << U8(local.Factory()->GetParseErrorText());
        // No window is passed, so these parameters must take effect while the tree is built,
        // without being attached to anything.
        const RCPtr<QL::LControl> top = local.Factory()->CreateControlByName(W("top"), nullptr);
        ASSERT_TRUE(top);
        const RCPtr<QL::LControl> child = top->FindChild(W("c"));
        ASSERT_TRUE(child);
        // Exact comparison is fine here because 0, 0.25 and 1 have exact binary forms. A NaN that
        // slipped through would fail, since it equals nothing.
        EXPECT_EQ(child->GetValue(), c.value);
        EXPECT_EQ(child->IsNotFocusable(), c.notFocusable);
        EXPECT_EQ(child->GetUseParentToolTip(), c.useParentToolTip);
        EXPECT_EQ(child->GetWantsTab(), c.wantsTab);
    }
}

TEST_F(SkinTest, TextsComeFromTheTableOfTheOwnersClassAndTheControlsName)
{
    // Each key is the owner's class, a bar and the control's name. The owner is the parent
    // control, or "App" for a top-level control, so "leaf" is found under Framework.Panel although
    // its own class is Test.Probe.
    const qlharness::StringTables tables = {
        {"App|top", {{"LABEL", "Main window"}, {"TOOLTIP", "top tip"}}},
        {"Test.Probe|child", {{"LABEL", "Child label"}, {"TOOLTIP", "child tip"}, {"LHK.Ctrl+S.Save", "Ctrl+S"}}},
        {"Framework.Panel|leaf", {{"LABEL", "Leaf label"}}},
        // Keys of the wrong owner are never read.
        {"Test.Probe|leaf", {{"LABEL", "wrong"}}},
        {"App|child", {{"LABEL", "wrong"}}},
    };
    ASSERT_EQ(qlharness::LoadFixture(app, MainSkin(R"(
<SubControl Class="Test.Probe" Name="top">
  <SubControl Class="Test.Probe" Name="child"/>
  <SubControl Class="Framework.Panel" Name="panel"><SubControl Class="Test.Probe" Name="leaf"/></SubControl>
  <SubControl Class="Test.Probe" Name="plain"/>
</SubControl>)"),
                                     tables),
              S_OK);
    const RCPtr<QL::LControl> top = app.Factory()->CreateControlByName(W("top"), window);
    ASSERT_TRUE(top);
    struct Case
    {
        const char* name;
        const char* label;
        const char* toolTip;
    };
    const Case cases[] = {
        {"top", "Main window", "top tip"},
        {"child", "Child label", "child tip"},
        {"leaf", "Leaf label", ""},
        {"plain", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Names are compared through std::string because comparing two char pointers would test
        // addresses, not text.
        const RCPtr<QL::LControl> control = c.name == std::string("top") ? top : top->FindDescendant(W(c.name));
        ASSERT_TRUE(control);
        EXPECT_EQ(U8(control->GetText()), c.label);
        EXPECT_EQ(U8(control->GetToolTipText()), c.toolTip);
        // A control without a table gives an empty string here, as the "plain" row expects, so
        // callers need no check for a missing table first.
        EXPECT_EQ(U8(control->GetLocalizedString(W("LABEL"))), c.label);
    }
    EXPECT_FALSE(top->FindDescendant(W("plain"))->GetStringTable());
    const RCPtr<QL::LControl> child = top->FindChild(W("child"));
    // The command comes from the table entry "LHK.Ctrl+S.Save": the last part of the key is the
    // command name and the entry's text is the key combination.
    EXPECT_TRUE(child->GetLocalHotKeys().HasCommand(W("Save")));
    // Local hot keys are offered through the parent and handed in directly.
    EXPECT_TRUE(child->GetNotificationHandler()->IsRegistered(top, QL::nid::kSiblingKey));
    EXPECT_TRUE(child->GetNotificationHandler()->IsRegistered(nullptr, QL::nid::kSiblingKey));
    EXPECT_TRUE(child->IsRegisteredWith(top.Get()));
    // "plain" has no string table and so no hot keys, and a control without them does not register
    // with its parent.
    EXPECT_FALSE(top->FindChild(W("plain"))->IsRegisteredWith(top.Get()));
    // The top-level label names the window.
    EXPECT_EQ(services.GetTitle(), "Main window");
}

TEST_F(SkinTest, FactoryFindsAControlsTableByItsParentsClassOrTheApplicationName)
{
    // The skin holds no control called "child". The table lookup needs only a parent and a name,
    // so a table can be found before its control exists.
    ASSERT_EQ(qlharness::LoadFixture(app, MainSkin(R"(
<SubControl Class="Test.Probe" Name="top">
  <SubControl Class="Framework.Panel" Name="panel"/>
</SubControl>)"),
                                     {
                                         {"App|top", {{"LABEL", "top"}}},
                                         {"App|child", {{"LABEL", "no parent"}}},
                                         {"Test.Probe|child", {{"LABEL", "under the probe"}}},
                                         {"Framework.Panel|child", {{"LABEL", "under the panel"}}},
                                     }),
              S_OK);
    const RCPtr<QL::LControl> top = app.Factory()->CreateControlByName(W("top"), window);
    ASSERT_TRUE(top);
    const RCPtr<QL::LControl> panel = top->FindChild(W("panel"));
    ASSERT_TRUE(panel);
    struct Case
    {
        // Null stands for a top-level control and selects the "App" tables. Otherwise the class of
        // this control forms the key: top with "child" gives "Test.Probe|child", while top with
        // "top" gives "Test.Probe|top", which is not loaded.
        const QL::LControl* parent;
        const char* name;
        const char* label;  // null: no table
    };
    const Case cases[] = {
        {nullptr, "top", "top"},
        {nullptr, "child", "no parent"},
        {top.Get(), "child", "under the probe"},
        {panel.Get(), "child", "under the panel"},
        // The parent's class, never the application's table of that name.
        {top.Get(), "top", nullptr},
        {nullptr, "nothing", nullptr},
        {panel.Get(), "nothing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parent ? U8(c.parent->GetName()) : "null") + " / " + c.name);
        const ConstRCPtr<QL::LStringTable> table = app.Factory()->FindStringTable(c.parent, W(c.name));
        // Compares presence first, so a table found where none is expected fails as well as a
        // missing one. Rows that expect no table then have no label to read.
        ASSERT_EQ(static_cast<bool>(table), c.label != nullptr);
        if (!table)
            continue;
        QL::WString label;
        EXPECT_TRUE(table->GetString(W("LABEL"), label));
        EXPECT_EQ(U8(label), c.label);
    }
}

TEST_F(SkinTest, FactoryKeepsTheFirstRegistrationAndRefusesUnknownClasses)
{
    QL::LControlFactory& factory = *app.Factory();
    qlharness::RegisterFixtureClasses(factory);
    // Registering a name again reports S_OK but changes nothing, even with a null function. The
    // lookup below must still return the create function for ProbeControl.
    EXPECT_EQ(factory.RegisterControlCreateFunction(W("Test.Probe"), nullptr), S_OK);
    QL::ControlCreateFunction function = nullptr;
    EXPECT_EQ(factory.GetControlCreateFunction(W("Test.Probe"), function), S_OK);
    EXPECT_EQ(function, &QL::CreateControlOfType<ProbeControl>);
    // The second name differs from the registered one only in letter case, which shows that class
    // names are matched exactly.
    for (const char* name : {"Test.Unknown", "test.probe"}) {
        try {
            // An unknown class is reported by an exception, not by a failure code, so the next
            // statement is reached only if the lookup wrongly succeeds.
            factory.GetControlCreateFunction(W(name), function);
            ADD_FAILURE() << name;
        } catch (const std::exception& e) {
            // The whole message is compared, including its location part, so moving or rewording
            // the throwing code means updating this text.
            EXPECT_EQ(std::string(e.what()),
                      "Runtime Error : QL::LControlFactory::GetControlCreateFunction : ControlBase\\ControlFactory : "
                      "Line 51");
        }
    }
}

TEST_F(SkinTest, CreateByNameFindsTheLastTopLevelOfThatNameMakesItVisibleAndAttachesIt)
{
    // The two "dup" entries differ only in Z_Order, which tells them apart later. The unregistered
    // class of "odd" does not stop the skin from loading; it matters only when that control is
    // created.
    ASSERT_EQ(qlharness::LoadFixture(app, MainSkin(R"(
<SubControl Class="Test.Probe" Name="dup" Z_Order="1"/>
<SubControl Class="Test.Probe" Name="hidden" IsVisible="False"><SubControl Class="Test.Probe" Name="kid"/></SubControl>
<SubControl Class="Test.Probe" Name="dup" Z_Order="2"/>
<SubControl Class="Test.Unregistered" Name="odd"/>)")),
              S_OK);
    QL::LControlFactory& factory = *app.Factory();
    EXPECT_FALSE(factory.CreateControlByName(W("kid"), window));  // only top-level controls
    EXPECT_FALSE(factory.CreateControlByName(W("missing"), window));
    EXPECT_EQ(factory.FindControlDescriptor(W("dup"))->Layout->ZOrder, 2);

    // The reader already ignores "IsVisible" on a top-level control: a
    // descriptor hidden after reading shows that creation makes it visible.
    const ConstRCPtr<QL::LControlDescriptor> hiddenDescriptor = factory.FindControlDescriptor(W("hidden"));
    ASSERT_TRUE(hiddenDescriptor && hiddenDescriptor->Layout);
    // The layout is changed on a copy, which then replaces the one in the descriptor the factory
    // holds. The cast is needed because the factory gives out descriptors as const.
    const RCPtr<QL::LLayoutDescriptor> invisible = hiddenDescriptor->Layout->Clone();
    invisible->IsVisible = false;
    const_cast<QL::LControlDescriptor*>(hiddenDescriptor.Get())->SetLayout(invisible);
    const RCPtr<QL::LControl> hidden = factory.CreateControlByName(W("hidden"), window);
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->GetLayout()->IsVisible);
    EXPECT_EQ(hidden->GetRootWindow().Get(), window.Get());
    EXPECT_EQ(hidden->FindChild(W("kid"))->GetRootWindow().Get(), window.Get());
    // After creation the descriptor carries the create function registered for its class.
    EXPECT_EQ(factory.FindControlDescriptor(W("hidden"))->CreateFunction, &QL::CreateControlOfType<ProbeControl>);
    // A name that is not found gives null, but a descriptor whose class has no create function
    // throws, so callers must be ready for both.
    EXPECT_THROW(factory.CreateControlByName(W("odd"), window), std::exception);

    // From a descriptor: a child under the given parent.
    const RCPtr<QL::LControl> made =
        factory.CreateControlFromDescriptor(factory.FindControlDescriptor(W("dup")), hidden);
    ASSERT_TRUE(made);
    // The second argument becomes the parent, in contrast to CreateControlByName, which takes a
    // window. The descriptor used is again the last "dup", hence the order of 2.
    EXPECT_EQ(made->GetParent().Get(), hidden.Get());
    EXPECT_EQ(made->GetLayout()->ZOrder, 2);
    hidden->SetRootWindow(nullptr);
}

TEST_F(SkinTest, ApplySkinToControlFindsTheDescriptorByNameAndChangesTheSkinKeepingNamedChildren)
{
    // Both skins define "top", with orders 1 and 7, so the layout shows which one is in force. The
    // second drops "b", adds "new" and lists "c" before "a".
    ASSERT_EQ(qlharness::LoadFixture(app, qlharness::SkinDocument(R"(<Skins>
<Skin Name="One">
  <SubControl Class="Test.Probe" Name="top" Z_Order="1">
    <SubControl Class="Test.Probe" Name="a"/><SubControl Class="Test.Probe" Name="b"/>
    <SubControl Class="Test.Probe" Name="c"/>
  </SubControl>
</Skin>
<Skin Name="Two">
  <SubControl Class="Test.Probe" Name="top" Z_Order="7">
    <SubControl Class="Test.Probe" Name="c" Z_Order="3"/><SubControl Class="Test.Probe" Name="a"/>
    <SubControl Class="Test.Probe" Name="new"/>
  </SubControl>
</Skin></Skins>)")),
              S_OK);
    QL::LControlFactory& factory = *app.Factory();
    const RCPtr<QL::LControl> top = factory.CreateControlByName(W("top"), window);
    ASSERT_TRUE(top);
    const RCPtr<QL::LControl> a = top->FindChild(W("a"));
    const RCPtr<QL::LControl> b = top->FindChild(W("b"));
    const RCPtr<QL::LControl> c = top->FindChild(W("c"));
    // Neither skin mentions the enabled state, so a false value after the change can only come
    // from this call.
    a->SetEnabled(false);

    // A null control and a control whose name has no descriptor in the skin both give E_FAIL;
    // neither case throws.
    EXPECT_EQ(factory.ApplySkinToControl(nullptr), E_FAIL);
    const RCPtr<ProbeControl> stranger = Make(nullptr, u"stranger");
    EXPECT_EQ(factory.ApplySkinToControl(stranger), E_FAIL);

    // Skin indexes start at 0, so 1 selects "Two". ApplySkinToControl then looks up "top" by name
    // in that skin.
    factory.SetCurrentSkinIndex(1);
    EXPECT_EQ(factory.ApplySkinToControl(top), S_OK);
    EXPECT_EQ(top->GetLayout()->ZOrder, 7);
    // The same objects, in the new skin's order, with their new descriptors;
    // a child the new skin does not name leaves, a new one is not created.
    EXPECT_EQ(Names(*top, 0), (std::vector<std::string>{"c", "a"}));
    // Pointers are compared, not names: a child rebuilt under the same name would lose its program
    // state and fail here.
    EXPECT_EQ(top->FindChild(W("c")).Get(), c.Get());
    EXPECT_EQ(c->GetLayout()->ZOrder, 3);
    EXPECT_FALSE(b->GetParent());
    // What the program set survives the skin change.
    EXPECT_FALSE(a->GetLayout()->IsEnabled);
    const std::vector<std::string> steps = Steps(Probe(top)->log);
    // The skin change ends by letting the control bind its parts again.
    const auto change = std::find(steps.rbegin(), steps.rend(), "ApplyDescriptor");
    // The search runs backwards, so it finds the latest ApplyDescriptor, the one from the skin
    // change. Without a match the count below would run over the whole log.
    ASSERT_NE(change, steps.rend());
    // Counts only the entries after that ApplyDescriptor, so the OnDescriptorApplied logged at
    // creation is left out and exactly one must remain.
    EXPECT_EQ(std::count(steps.rbegin(), change, "OnDescriptorApplied"), 1);
    EXPECT_EQ(steps.back(), "OnDescriptorApplied");
}

TEST_F(SkinTest, FontsComeFromTheSkinOrTheDefaultAndFollowTheParentWhenInherited)
{
    // "plain" names no font and does not inherit, so this default is what it must show, both
    // before and after the parent's font changes.
    app.SetDefaultFont(W("Default Sans"), 10.0f, 0);
    ASSERT_EQ(qlharness::LoadFixture(app, MainSkin(R"(
<SubControl Class="Test.Probe" Name="top" FontName="Serif" FontSize="12" FontStyle="1">
  <Skin Name="topSkin"/>
  <SubControl Class="Test.Probe" Name="scaled" FontInheritsFromParent="True" FontSize="1.5" FontSizeIsRelative="True">
    <Skin Name="s"/>
    <SubControl Class="Test.Probe" Name="deep" FontInheritsFromParent="True"><Skin Name="d"/></SubControl>
  </SubControl>
  <SubControl Class="Test.Probe" Name="own" FontInheritsFromParent="True" FontName="Mono" FontSize="9">
    <Skin Name="o"/></SubControl>
  <SubControl Class="Test.Probe" Name="plain"/>
</SubControl>)")),
              S_OK);
    const RCPtr<QL::LControl> top = app.Factory()->CreateControlByName(W("top"), window);
    ASSERT_TRUE(top);
    struct Expect
    {
        const char* name;
        const char* font;
        float size;
        int32_t style;
    };
    // A failed ASSERT leaves only this lambda, so the test itself goes on after the call.
    const auto check = [&](std::initializer_list<Expect> expects) {
        for (const Expect& e : expects) {
            SCOPED_TRACE(e.name);
            const RCPtr<QL::LControl> c = e.name == std::string("top") ? top : top->FindDescendant(W(e.name));
            ASSERT_TRUE(c && c->GetFont());
            EXPECT_EQ(U8(c->GetFont()->GetName()), e.font);
            EXPECT_FLOAT_EQ(c->GetFont()->GetSize(), e.size);
            EXPECT_EQ(c->GetFont()->GetStyle(), e.style);
        }
    };
    // The relative size multiplies the parent's: 12 times 1.5 gives 18. "deep" sets no size and
    // takes 18 as it is, without scaling again. "own" replaces name and size but still inherits
    // style 1.
    check({{"top", "Serif", 12.0f, 1},
           {"scaled", "Serif", 18.0f, 1},
           {"deep", "Serif", 18.0f, 1},
           {"own", "Mono", 9.0f, 1},
           {"plain", "Default Sans", 10.0f, 0}});

    // A new parent font reaches every inherited item, and nothing else.
    EXPECT_EQ(top->SetFont(QL::LFont::Create(W("Other"), 20.0f, 2)), S_OK);
    // The factor is applied to the new parent size, not to the earlier result: 20 times 1.5 gives
    // 30. "own" keeps Mono and 9 but follows the style to 2.
    check({{"top", "Other", 20.0f, 2},
           {"scaled", "Other", 30.0f, 2},
           {"deep", "Other", 30.0f, 2},
           {"own", "Mono", 9.0f, 2},
           {"plain", "Default Sans", 10.0f, 0}});
    // Setting the font already in use reports S_FALSE, and null is refused, so a font cannot be
    // removed through SetFont.
    EXPECT_EQ(top->SetFont(top->GetFont()), S_FALSE);
    EXPECT_EQ(top->SetFont(nullptr), E_INVALIDARG);
}

TEST_F(SkinTest, SetTextReportsChangesAndAnEqualTextDoesNothing)
{
    const RCPtr<ProbeControl> top = Make(nullptr, u"top");
    // The control must be the window's root for its text to become the window title checked below.
    window->SetRootControl(top);
    Place(top, 0, 0, 50, 20);
    // Drops whatever the set-up invalidated, so that the areas found after SetText come from that
    // call alone.
    services.ClearInvalidated();
    EXPECT_EQ(top->SetText(W("Hello")), S_OK);
    EXPECT_EQ(U8(top->GetText()), "Hello");
    EXPECT_EQ(services.GetTitle(), "Hello");
    EXPECT_FALSE(services.GetInvalidated().empty());

    services.ClearInvalidated();
    top->log.clear();
    // S_FALSE tells the caller that nothing changed. Both records were emptied just before, so any
    // repaint or logged step would come from this second call.
    EXPECT_EQ(top->SetText(W("Hello")), S_FALSE);
    EXPECT_TRUE(services.GetInvalidated().empty());
    EXPECT_TRUE(top->log.empty());
}

TEST_F(SkinTest, PerformEditMustBeOverridden)
{
    const RCPtr<ProbeControl> c = Make(nullptr, u"c");
    try {
        // ProbeControl does not override PerformEdit, so the call reaches the base method, which
        // throws. A control that supports editing has to supply its own.
        c->PerformEdit(1);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Logic Error : LControl::PerformEdit must be overridden : QL::LControl::PerformEdit : "
                  "ControlBase\\Control : Line 580");
    }
    // The failed call leaves no edit target behind.
    EXPECT_FALSE(c->GetEditTarget());
}

} // namespace
} // namespace control_test
