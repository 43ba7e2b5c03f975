// The framework's control types as a skin names them: each class name
// creates its class through the factory, rows stay in the order of their
// failure lines, and names match with their letter case.
#include "ControlsTestSupport.h"

#include <ql/Button.h>
#include <ql/Label.h>
#include <ql/Panel.h>
#include <ql/ProgressBar.h>
#include <ql/Scrollbar.h>
#include <ql/ToolTip.h>

#include <functional>
#include <set>

namespace controls_test {
namespace {

TEST(ControlTypes, RowsKeepTheOrderOfTheirLinesAndNameEachClassOnce)
{
    const std::vector<QL::FrameworkControlType>& types = QL::FrameworkControlTypes();
    std::set<std::string> names;
    for (size_t i = 0; i < types.size(); ++i) {
        // insert reports false in its second member when the name is already in the set, so a
        // repeated row fails here with its name as the message.
        EXPECT_TRUE(names.insert(U8(QL::WString(types[i].name))).second) << U8(QL::WString(types[i].name));
        // The comparison is strict, so two rows cannot share a line either. The first row has no
        // predecessor and is skipped.
        if (i > 0)
            EXPECT_LT(types[i - 1].line, types[i].line);
    }
}

using ControlTypesTest = ControlsTest;

TEST_F(ControlTypesTest, EachNameCreatesItsClassWithItsLine)
{
    // The class is checked with a function because dynamic_cast needs its type at compile time.
    // The cast also succeeds for a derived class, so a row proves "is a", not the exact type.
    struct Case
    {
        const char* name;
        int32_t line;
        std::function<bool(QL::LControl*)> isClass;
    };
    const Case cases[] = {
        {"Framework.Button", 93, [](QL::LControl* c) { return dynamic_cast<QL::LButton*>(c) != nullptr; }},
        {"Framework.ScrollBar", 105, [](QL::LControl* c) { return dynamic_cast<QL::LScrollbar*>(c) != nullptr; }},
        {"Framework.ScrollChannel", 106, [](QL::LControl* c) { return dynamic_cast<QL::LPanel*>(c) != nullptr; }},
        {"Framework.Label", 116, [](QL::LControl* c) { return dynamic_cast<QL::LLabel*>(c) != nullptr; }},
        {"Framework.Panel", 119, [](QL::LControl* c) { return dynamic_cast<QL::LPanel*>(c) != nullptr; }},
        {"Framework.ToolTip", 120, [](QL::LControl* c) { return dynamic_cast<QL::LToolTip*>(c) != nullptr; }},
        {"Framework.ProgressBar", 130, [](QL::LControl* c) { return dynamic_cast<QL::LProgressBar*>(c) != nullptr; }},
    };
    std::string skin = "<SubControl Class=\"Test.Probe\" Name=\"top\">";
    // The index becomes part of the name, so cases[3] is found again as "c3" after loading,
    // whatever class it has.
    for (size_t i = 0; i < std::size(cases); ++i)
        skin += std::string("<SubControl Class=\"") + cases[i].name + "\" Name=\"c" + std::to_string(i) + "\"/>";
    skin += "</SubControl>";
    Build(skin);
    ASSERT_TRUE(top);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const RCPtr<QL::LControl> control = Find(("c" + std::to_string(i)).c_str());
        ASSERT_TRUE(control);
        EXPECT_TRUE(c.isClass(control.Get()));
        EXPECT_TRUE(control->IsSkinned());
        // The line is compared only when a row with the name turns up. Without this flag a name
        // absent from the table would pass unnoticed.
        bool listed = false;
        for (const QL::FrameworkControlType& type : QL::FrameworkControlTypes())
            if (U8(QL::WString(type.name)) == c.name) {
                listed = true;
                EXPECT_EQ(type.line, c.line);
            }
        EXPECT_TRUE(listed);
    }
    // An unknown name is answered with an exception and not with a result code, so the misspelt
    // name needs EXPECT_THROW while the right one returns S_OK.
    QL::ControlCreateFunction function = nullptr;
    EXPECT_THROW(app.Factory()->GetControlCreateFunction(W("Framework.button"), function), std::exception)
        << "the letter case counts";
    EXPECT_EQ(app.Factory()->GetControlCreateFunction(W("Framework.Button"), function), S_OK);
}

} // namespace
} // namespace controls_test
