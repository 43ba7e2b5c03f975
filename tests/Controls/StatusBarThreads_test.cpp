// Texts posted to a status bar from other threads while the window's thread
// shows what arrived at its idle passes (run under the thread sanitizer).
#include "ControlsTestSupport.h"
#include "PlacedControls.h"

#include <ql/StatusBar.h>

#include <thread>
#include <vector>

namespace controls_test {
namespace {

const char* const kStatus = "<SubControl Class=\"Test.Probe\" Name=\"top\"><Skin Name=\"grey\" LookList=\"grey\"/>"
    PLACED_OPEN("Framework.StatusBar", "status", "dark", "0", "270", "400", "30")
      PLACED("Framework.Label", "label1", "label", "4", "4", "392", "22")
    "</SubControl></SubControl>";

using StatusBarThreadsTest = ControlsTest;

TEST_F(StatusBarThreadsTest, TextsPostedFromOtherThreadsShowAtTheIdlePasses)
{
    Build(kStatus);
    const RCPtr<QL::LStatusBar> bar = Find<QL::LStatusBar>("status");
    ASSERT_TRUE(bar);
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([bar, t] {
            for (int i = 0; i < 200; ++i)
                bar->PostText(QL::WString(u"thread ") + QL::WString::FromFixedPoint(t, 0));
        });
    // The window's thread keeps showing what has arrived meanwhile.
    for (int pass = 0; pass < 50; ++pass)
        input.Idle(33);
    for (std::thread& poster : posters)
        poster.join();
    input.Idle(33);
    const std::string shown = U8(bar->GetShownText());
    EXPECT_EQ(shown.rfind("thread ", 0), 0u) << shown;
    // Once the posters are done, one more text shows at the next pass.
    bar->PostText(W("done"));
    input.Idle(33);
    EXPECT_EQ(U8(bar->GetShownText()), "done");
}

} // namespace
} // namespace controls_test
