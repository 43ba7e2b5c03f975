// Every text the window can show fits its place in the program's skin: laid
// out with the skin's own font, measured by the real renderer (DejaVu Sans),
// at the screen resolutions 96 and 144 dpi. Wrapped labels keep all their
// lines inside their box; one-line labels and buttons keep their text inside
// the box's width.
#include "TextHelpers.h"
#include "UiTestSupport.h"
#include "ControlHarness.h"

#include <ql/ControlDescriptor.h>
#include <ql/Font.h>
#include <ql/FontText.h>
#include <ql/LayoutDescriptor.h>
#include <ql/LookDescriptor.h>
#include <ql/SkinDescriptor.h>
#include <ql/StringTable.h>


#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qltest::U8;
using Descriptor = QL::ConstRCPtr<QL::LControlDescriptor>;

// Sizes are whole pixels, with the width rounded up, so a line that sticks out by part of a pixel
// still counts as too wide.
struct Fit
{
    int32_t lines = 0;
    int32_t width = 0;   // the widest line
    int32_t height = 0;  // all lines
};

// Lays the text out in the skin's font, then measures the result. The box only steers the layout;
// comparing the measured size with it is left to the caller.
Fit LayOut(const QL::WString& text, const QL::LSkinDescriptor& skin, bool wrap, int32_t boxWidth, int32_t boxHeight)
{
    const QL::RCPtr<QL::LFontText> laid =
        QL::LFontText::Create(text, QL::LFont::Create(skin.FontName, skin.FontSize, skin.FontStyle));
    // Wrap mode and box size are both set before anything is measured, because the line count and
    // line rectangles depend on them.
    laid->SetWrap(wrap);
    laid->SetBoxSize(boxWidth, boxHeight);
    Fit fit;
    fit.lines = static_cast<int32_t>(laid->GetLineCount());
    // Adding 0.99 before the cast rounds up: 41.2 becomes 42.19 and is stored as 42, while 41.0
    // stays 41.
    for (int32_t i = 0; i < fit.lines; ++i)
        fit.width = std::max(fit.width, static_cast<int32_t>(laid->GetLineRect(i).width + 0.99f));
    // Only the height is kept from this call; the local width is dropped because fit.width already
    // holds the widest single line.
    int32_t width = 0;
    laid->GetTextExtent(width, fit.height);
    return fit;
}

using qltest::MeasuringApplication;

// Each test gets a fresh fixture for one pair of program and dpi value, with that program's
// strings and skin loaded.
class SkinFit : public ::testing::TestWithParam<std::tuple<ProgramTexts::Program, int>>
{
protected:
    SkinFit() : app(std::get<1>(GetParam()))
    {
        const ProgramTexts::Program program = std::get<0>(GetParam());
        const std::string strings = ReadAll(ProgramTexts::TablePath(program));
        app.Factory()->LoadStringDocuments(strings.data(), strings.size(), nullptr, 0, 0x0409);
        const std::string skin = ReadAll(ProgramTexts::SkinPath(program));
        EXPECT_EQ(app.Factory()->LoadSkinDocument(skin.data(), skin.size()), S_OK);
        // A std::function is used because the lambda calls itself by name. Descriptors at every
        // depth land in one flat map, so if two share a name, the one visited later replaces the
        // earlier. The root itself is not stored.
        std::function<void(const Descriptor&)> walk = [&](const Descriptor& d) {
            for (uint32_t i = 0; i < d->Children.GetCount(); ++i) {
                all[U8(d->Children.GetAt(i)->Name)] = d->Children.GetAt(i);
                walk(d->Children.GetAt(i));
            }
        };
        walk(app.Factory()->GetCurrentSkinRoot());
    }

    // Every text of the control's table, with its key.
    std::map<std::string, QL::WString> TextsOf(const Descriptor& d) const
    {
        std::map<std::string, QL::WString> texts;
        // Tables are looked up by the parent's class and the control's own name, joined by a bar,
        // so the descriptor must have a parent.
        const QL::ConstRCPtr<QL::LStringTable> table =
            app.Factory()->FindStringTable(d->Parent->Class + u"|" + d->Name);
        // A control without a table yields an empty map, which makes CheckTexts return 0 instead
        // of failing; callers must check the count.
        if (!table)
            return texts;
        for (const char* key : kKeys) {
            QL::WString text;
            if (table->GetString(QL::WString(key), text))
                texts[key] = text;
        }
        return texts;
    }

    // Checks every text in the control's box; the number of texts checked.
    int CheckTexts(const std::string& name, const std::map<std::string, QL::WString>& texts)
    {
        // An unknown control name makes at() throw, which fails the test instead of skipping the
        // control.
        const Descriptor& d = all.at(name);
        const QL::LLayoutDescriptor& layout = *d->Layout;
        const auto w = static_cast<float>(layout.XSize.SizeAbs);
        const auto h = static_cast<float>(layout.YSize.SizeAbs);
        const bool wrap = layout.TextOverflowXType == QL::OverflowWrap;
        int checked = 0;
        // Every look the control can show (each button state has its own box).
        for (uint32_t look = 0; look < d->Skin->LookList->GetCount(); ++look) {
            const QL::RectF box = d->Skin->LookList->GetAt(look)->GetTextRect(w, h);
            for (const auto& [key, text] : texts) {
                // The layout gets the box cut to whole pixels, while the checks below use the
                // exact size: a box 120.6 wide is laid out at 120 and compared with 120.6.
                const Fit fit = LayOut(text, *d->Skin, wrap, static_cast<int32_t>(box.width),
                                       static_cast<int32_t>(box.height));
                EXPECT_LE(fit.width, box.width) << name << " " << key << ": " << U8(text);
                EXPECT_LE(fit.height, box.height) << name << " " << key << " (" << fit.lines << " lines)";
                // The height check alone would miss a second line in a box tall enough for two.
                if (!wrap) {
                    EXPECT_EQ(fit.lines, 1) << name << " " << key;
                }
                ++checked;
            }
        }
        return checked;
    }

    // Only keys listed here are tested, so a new status text needs its key added. The spelling
    // must match the string tables exactly, or the text silently drops out.
    static constexpr const char* kKeys[] = {
        "LABEL",
        "LABEL_SCANNING_FOR_DEVICE",
        "LABEL_NO_DEVICE_FOUND",
        "LABEL_NO_FILE_DEFINED",
        "LABEL_FIRMARE_FILE_INVALID",
        "LABEL_READY_FOR_UPDATE",
        "LABEL_UPDATE_IN_PROGRESS",
        "LABEL_UPDATE_ABORTED",
        "LABEL_UPDATE_SUCCEEDED",
        "LABEL_UPDATE_SUCESS_UNKNOWN",
        "LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL",
        "LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE",
        "LABEL_UPDATE_TRANSITIONING_TO_UPDATE_MODE",
        "LABEL_UPDATE_NOT_NEEDED",
        "LABEL_UPDATE_FAILED",
        "LABEL_DEVICE_CANNOT_BE_UPDATED_NO_REASON",
        "LABEL_DRIVER_IS_TOO_OLD",
        "LABEL_CANNOT_UPDATE_SYSTEM_FAILURE",
        "LABEL_CANNOT_UPDATE_FILE_ACCESS_FAILURE",
        "LABEL_DEVICE_DEVICE_ACCESS_FAILURE",
    };

    // Declared before the map, so the application is built first and destroyed last, after the
    // descriptors have been released.
    MeasuringApplication app;
    std::map<std::string, Descriptor> all;
};

TEST_P(SkinFit, EveryStatusTextFitsItsLabel)
{
    int checked = 0;
    for (const char* name : {"labelDeviceInformation", "labelFirmwareFileInformation", "labelUpdateProcessInformation",
                             "labelDeviceCannotUpdateError", "labelTitle"})
        checked += CheckTexts(name, TextsOf(all.at(name)));
    // Guards against an empty pass: with missing tables the loop would check nothing and still
    // succeed. The total counts looks as well as texts.
    EXPECT_GT(checked, 20);
}

TEST_P(SkinFit, VersionsFitOnOneLine)
{
    for (const char* name : {"labelDeviceFirmwareVersion", "labelFileFirmwareVersion"}) {
        // The format is copied because the map returned by TextsOf is gone at the end of this
        // statement.
        const QL::WString format = TextsOf(all.at(name)).at("LABEL");
        // The longest versions the engines write: four numbers of up to three digits.
        CheckTexts(name, {{"long", StatusDisplay::FillVersion(format, u"255.255.255.255")},
                          {"unknown", StatusDisplay::FillVersion(format, u"N/A")}});
    }
}

TEST_P(SkinFit, ButtonLabelsFitInEveryState)
{
    for (const auto& [name, d] : all) {
        // The window's buttons (a menu row's check box has no text).
        if (d->Class == u"Framework.Button" && U8(d->Parent->Name) == "mainControl") {
            // A count of 0 means the button has no text under the known keys, or no looks, and
            // fails here.
            EXPECT_GT(CheckTexts(name, TextsOf(d)), 0) << name;
        }
    }
}

TEST_P(SkinFit, TheProgressTextsFit)
{
    // These texts are passed in directly instead of being read from a string table; the map key
    // only labels a failure message.
    CheckTexts("percentCompleteLabel", {{"full", QL::WString(u"100")}});
    CheckTexts("timeRemainingLabel", {{"longest", QL::WString(u"23 Hours 59 Minutes 59 Seconds Remaining")}});
}

// Two programs times two dpi values run every test above four times.
INSTANTIATE_TEST_SUITE_P(BothProgramsTwoResolutions, SkinFit,
                         ::testing::Combine(::testing::Values(ProgramTexts::Vornick, ProgramTexts::Zellary),
                                            ::testing::Values(96, 144)));

} // namespace
