// The window's status rules as tables: each row is one engine situation and
// what the window must then show. Texts come from the programs' own string
// tables, so a row also proves that the shipped table has the text.
#include "UI/StatusDisplay.h"
#include "TextHelpers.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace StatusDisplay;
using qltest::U8;

// One engine situation with the display expected for it. Rows are filled by position, so a new
// field must go where every braced row, in the table and inside the tests, still lines up. Tests
// that only need an input leave keys and shown empty, because MakeInput reads neither.
struct Row
{
    // Passed to SCOPED_TRACE, so a failing check names its row. It has no part in the rules.
    const char* name;
    // Copied by MakeInput to updateState, deviceState and fileState, in that order. The two
    // version texts are also derived from d and f.
    int32_t u, d, f;
    // These are separate inputs because they can differ: the row with the always-update flag has w
    // true and needed false, and still expects the success text.
    bool w, needed;
    int32_t r;
    bool s;
    // Expected: the key of each text that changes (label, key); the shown
    // children; everything else is hidden, except "EXIT" while idle.
    std::vector<std::pair<Child, const char*>> keys;
    // Child names as ChildName gives them. The whole set is compared, so a child shown by mistake
    // fails the row just as a missing one does, and the order in a row does not matter.
    std::set<std::string> shown;
};

// Turns a row into the input of the rules. It leaves backgroundScan and currentTexts as Input sets
// them up, so a test that needs those changes the result before it calls Derive.
Input MakeInput(const Row& row)
{
    Input in;
    in.updateState = row.u;
    in.deviceState = row.d;
    in.fileState = row.f;
    in.updateWanted = row.w;
    in.updateNeeded = row.needed;
    in.failureReason = row.r;
    in.updateStarted = row.s;
    in.deviceVersionReadable = row.d > 3;
    in.deviceVersion = in.deviceVersionReadable ? u"1.1.5.4" : u"N/A";
    // Only file state 3 carries a version. The rows with f = 0 or 1 therefore hand the rules "N/A"
    // and an unreadable flag.
    in.fileVersionReadable = row.f == 3;
    in.fileVersion = in.fileVersionReadable ? u"1.2.0" : u"N/A";
    return in;
}

// Collects the names of the children to show. A child the rules leave alone (no value) counts here
// the same as a hidden one, so CheckRow needs its own loop to tell the two apart.
std::set<std::string> Shown(const Display& display)
{
    std::set<std::string> shown;
    for (int32_t c = 0; c < ChildCount; ++c)
        if (display.visible[c].value_or(false))
            shown.insert(U8(ChildName(static_cast<Child>(c))));
    return shown;
}

// Derives the display for one row and checks it in four steps: the chosen keys and their texts,
// the exact set of shown children, which children got a decision at all, and that no placeholder
// is left over.
void CheckRow(const Row& row, const ProgramTexts& texts)
{
    SCOPED_TRACE(row.name);
    const Display display = Derive(MakeInput(row), texts.Lookup());
    for (const auto& [label, key] : row.keys) {
        // A label the rules left alone has a null key, which must not reach the comparisons below.
        // The ASSERT leaves only CheckRow, so the remaining rows of a table still run.
        ASSERT_NE(display.keys[label], nullptr) << U8(ChildName(label));
        EXPECT_EQ(U8(display.keys[label]), key) << U8(ChildName(label));
        // The expected text is looked up with the key the rules chose, in the label's own table.
        // This catches a right key paired with the wrong text.
        EXPECT_EQ(display.texts[label], texts.Text(label, display.keys[label])) << U8(ChildName(label));
    }
    // Labels missing from the row's keys are still covered here, since their visibility is part of
    // the set.
    EXPECT_EQ(Shown(display), row.shown);
    for (int32_t c = 0; c < ChildCount; ++c) {
        // The one child without a decision is "EXIT" while updateState is 0. In every other state
        // it needs an explicit true or false, as all other children do in each state.
        const bool leftAlone = c == ButtonExit && row.u == 0;
        EXPECT_EQ(display.visible[c].has_value(), !leftAlone) << U8(ChildName(static_cast<Child>(c)));
    }
    // No label ever shows an unfilled version format.
    for (int32_t label = 0; label < kLabelCount; ++label)
        EXPECT_EQ(display.texts[label].Find(QL::WString(u"%s")), -1) << U8(ChildName(static_cast<Child>(label)));
}

// U, D, F, W, needed, R, S.
const Row kVornickRows[] = {
    {"no device found, scan offered", 0, 1, 3, true, true, 0, false,
     {{LabelDeviceInformation, "LABEL_NO_DEVICE_FOUND"}, {LabelFirmwareFileInformation, "LABEL_FIRMARE_FILE_FOUND_VERSION_KNOWN"}},
     {"labelDeviceInformation", "labelFileFirmwareVersion", "buttonScanForDevice"}},
    {"several devices, none selected", 0, 3, 3, false, false, 0, false,
     {{LabelDeviceInformation, "LABEL_DEVICES_AVAILABLE_NONE_SELECTED"}},
     {"labelDeviceInformation", "labelFileFirmwareVersion", "buttonScanForDevice"}},
    {"no device defined", 0, 0, 3, false, false, 0, false,
     {{LabelDeviceInformation, "LABEL_NO_DEVICE_DEFINED"}},
     {"labelDeviceInformation", "labelFileFirmwareVersion"}},
    {"device older than the file: ready", 0, 5, 3, true, true, 0, false,
     {{LabelDeviceInformation, "LABEL_DEVICE_NOT_IN_UPDATE_MODE"}, {LabelUpdateProcessInformation, "LABEL_READY_FOR_UPDATE"}},
     {"labelDeviceInformation", "labelUpdateProcessInformation", "labelFileFirmwareVersion",
      "labelDeviceFirmwareVersion", "buttonUpdateFirmware"}},
    {"device as new as the file", 0, 5, 3, false, false, 0, false,
     {{LabelDeviceCannotUpdateError, "LABEL_UPDATE_NOT_NEEDED"}},
     {"labelFileFirmwareVersion", "labelDeviceFirmwareVersion", "labelDeviceCannotUpdateError"}},
    {"device already in update mode", 0, 7, 3, true, true, 0, false,
     {{LabelDeviceInformation, "LABEL_DEVICE_IN_UPDATE_MODE"}, {LabelUpdateProcessInformation, "LABEL_READY_FOR_UPDATE"}},
     {"labelDeviceInformation", "labelUpdateProcessInformation", "labelFileFirmwareVersion", "buttonUpdateFirmware"}},
    {"changing into update mode", 0, 6, 3, true, true, 0, false,
     {{LabelUpdateProcessInformation, "LABEL_UPDATE_TRANSITIONING_TO_UPDATE_MODE"}},
     {"labelDeviceInformation", "labelUpdateProcessInformation", "labelFileFirmwareVersion",
      "buttonManualDeviceReadyForUpdateButton"}},
    {"file missing, no device", 0, 1, 1, false, false, 0, false,
     {{LabelFirmwareFileInformation, "LABEL_FIRMARE_FILE_INVALID"}},
     {"labelFirmwareFileInformation", "buttonSelectFirmwareFile"}},
    {"no file defined", 0, 1, 0, false, false, 0, false,
     {{LabelFirmwareFileInformation, "LABEL_NO_FILE_DEFINED"}},
     {"labelFirmwareFileInformation", "buttonSelectFirmwareFile"}},
    // Whatever the device does, the window says why no update can start.
    {"file missing, device in update mode", 0, 7, 1, false, false, 0, false,
     {{LabelFirmwareFileInformation, "LABEL_FIRMARE_FILE_INVALID"}},
     {"labelDeviceInformation", "labelFirmwareFileInformation", "buttonSelectFirmwareFile"}},
    {"no file defined, device in update mode", 0, 7, 0, false, false, 0, false,
     {{LabelFirmwareFileInformation, "LABEL_NO_FILE_DEFINED"}},
     {"labelDeviceInformation", "labelFirmwareFileInformation", "buttonSelectFirmwareFile"}},
    {"file missing, device changing into update mode", 0, 6, 1, false, false, 0, false,
     {{LabelFirmwareFileInformation, "LABEL_FIRMARE_FILE_INVALID"}},
     {"labelDeviceInformation", "labelFirmwareFileInformation", "labelUpdateProcessInformation",
      "buttonManualDeviceReadyForUpdateButton", "buttonSelectFirmwareFile"}},
    {"file missing, device cannot be updated", 0, 4, 1, true, true, 2, false,
     {{LabelFirmwareFileInformation, "LABEL_FIRMARE_FILE_INVALID"}},
     {"labelFirmwareFileInformation", "labelDeviceCannotUpdateError", "buttonReinitialize",
      "buttonSelectFirmwareFile"}},
    {"cannot update, system failure", 0, 4, 3, true, true, 2, false,
     {{LabelDeviceCannotUpdateError, "LABEL_CANNOT_UPDATE_SYSTEM_FAILURE"}},
     {"labelFileFirmwareVersion", "labelDeviceCannotUpdateError", "buttonReinitialize"}},
    {"cannot update, no reason", 0, 4, 3, true, true, 0, false,
     {{LabelDeviceCannotUpdateError, "LABEL_DEVICE_CANNOT_BE_UPDATED_NO_REASON"}},
     {"labelFileFirmwareVersion", "labelDeviceCannotUpdateError", "buttonReinitialize"}},
    {"update running: only the bar, its text and the file version", 1, 8, 3, true, true, 0, true,
     {{LabelUpdateProcessInformation, "LABEL_UPDATE_IN_PROGRESS"}},
     {"labelUpdateProcessInformation", "labelFileFirmwareVersion", "progressBar"}},
    {"update failed: the reason, EXIT and RESTART", 2, 4, 3, true, true, 4, false,
     {{LabelDeviceCannotUpdateError, "LABEL_DEVICE_DEVICE_ACCESS_FAILURE"}},
     {"labelFirmwareFileInformation", "labelFileFirmwareVersion", "labelDeviceCannotUpdateError", "buttonExit",
      "buttonReinitialize"}},
    {"update failed on file access", 2, 4, 3, true, true, 3, false,
     {{LabelDeviceCannotUpdateError, "LABEL_CANNOT_UPDATE_FILE_ACCESS_FAILURE"}},
     {"labelFirmwareFileInformation", "labelFileFirmwareVersion", "labelDeviceCannotUpdateError", "buttonExit",
      "buttonReinitialize"}},
    {"update aborted", 3, 7, 3, true, true, 0, false,
     {{LabelUpdateProcessInformation, "LABEL_UPDATE_ABORTED"}},
     {"labelUpdateProcessInformation", "labelFileFirmwareVersion", "buttonExit", "buttonReinitialize"}},
    {"done, device not back, not started here: success unknown", 4, 4, 3, true, true, 0, false,
     {{LabelUpdateProcessInformation, "LABEL_UPDATE_SUCESS_UNKNOWN"}},
     {"labelUpdateProcessInformation", "labelFileFirmwareVersion", "buttonExit", "buttonReinitialize",
      "buttonManualDeviceHasUpdatedRescanButton"}},
    {"done, device still resetting, started here", 4, 7, 3, true, true, 0, true,
     {{LabelUpdateProcessInformation, "LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE"}},
     {"labelUpdateProcessInformation", "labelFileFirmwareVersion", "buttonExit",
      "buttonManualDeviceHasUpdatedRescanButton"}},
    {"done, device back with the new version", 4, 5, 3, false, false, 0, true,
     {{LabelUpdateProcessInformation, "LABEL_UPDATE_SUCCEEDED"}},
     {"labelUpdateProcessInformation", "labelFileFirmwareVersion", "labelDeviceFirmwareVersion", "buttonExit"}},
    {"done, device back with the new version, not started here", 4, 5, 3, false, false, 0, false,
     {{LabelUpdateProcessInformation, "LABEL_UPDATE_SUCCEEDED"}},
     {"labelUpdateProcessInformation", "labelFileFirmwareVersion", "labelDeviceFirmwareVersion", "buttonExit"}},
    // The text asks for "RESTART", so the button is there although the update
    // was started here (no dead end with only "EXIT").
    {"done, device back with its old version, started here", 4, 5, 3, true, true, 0, true,
     {{LabelUpdateProcessInformation, "LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL"}},
     {"labelUpdateProcessInformation", "labelFileFirmwareVersion", "labelDeviceFirmwareVersion", "buttonExit",
      "buttonReinitialize"}},
    {"done, device back with its old version, not started here", 4, 5, 3, true, true, 0, false,
     {{LabelUpdateProcessInformation, "LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL"}},
     {"labelUpdateProcessInformation", "labelFileFirmwareVersion", "labelDeviceFirmwareVersion", "buttonExit",
      "buttonReinitialize"}},
    // The always-update flag wants the update, the engine does not need it:
    // the text after the update follows the engine alone.
    {"done with the always-update flag, device up to date", 4, 5, 3, true, false, 0, true,
     {{LabelUpdateProcessInformation, "LABEL_UPDATE_SUCCEEDED"}},
     {"labelUpdateProcessInformation", "labelFileFirmwareVersion", "labelDeviceFirmwareVersion", "buttonExit"}},
};

// Runs the whole table against one set of loaded texts. Rows do not affect each other, because
// each builds its own Input.
TEST(StatusRules, VornickRows)
{
    const ProgramTexts texts(ProgramTexts::Vornick);
    for (const Row& row : kVornickRows)
        CheckRow(row, texts);
}

// Zellary's own situations, with its own texts.
TEST(StatusRules, ZellaryDriverTooOldAtStart)
{
    const ProgramTexts texts(ProgramTexts::Zellary);
    // The processor stopped early: no file yet, the driver check failed.
    CheckRow({"driver too old", 0, 4, 0, false, false, 1, false,
              {{LabelDeviceCannotUpdateError, "LABEL_DRIVER_IS_TOO_OLD"}},
              {"labelFirmwareFileInformation", "labelDeviceCannotUpdateError", "buttonReinitialize",
               "buttonSelectFirmwareFile"}},
             texts);
    // CheckRow hands nothing back, so the display is derived again from the same values to look at
    // the text itself.
    const Display display = Derive(MakeInput({"", 0, 4, 0, false, false, 1, false, {}, {}}), texts.Lookup());
    // CheckRow only proves that the text equals the table's entry, whatever that says. This pins
    // the part of the wording that names the required driver version.
    EXPECT_NE(U8(display.texts[LabelDeviceCannotUpdateError]).find("driver with version number 1.0.3"),
              std::string::npos);
}

// The same situation as the Vornick row for a device still resetting, with the same children
// expected. What differs is the table, which must have its own entry for the key.
TEST(StatusRules, ZellaryDoneWhileResetting)
{
    const ProgramTexts texts(ProgramTexts::Zellary);
    CheckRow({"resetting", 4, 7, 3, true, true, 0, true,
              {{LabelUpdateProcessInformation, "LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE"}},
              {"labelUpdateProcessInformation", "labelFileFirmwareVersion", "buttonExit",
               "buttonManualDeviceHasUpdatedRescanButton"}},
             texts);
}

TEST(StatusRules, WithoutTheAfterUpdateTextTheProgressTextStays)
{
    // A table without "LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE".
    const ProgramTexts vornick(ProgramTexts::Vornick);
    // Passes every request on to the real table except for one key, which it reports as missing
    // without touching the text. It refers to vornick, so it must not outlive it.
    const TextLookup lookup = [&](Child label, const char16_t* key, QL::WString& text) {
        // Wrapping the key in a WString compares the characters; two char16_t pointers would
        // compare as addresses.
        if (QL::WString(key) == u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE")
            return false;
        return vornick.Lookup()(label, key, text);
    };
    // State 4 with device state 7, started here: with the full table this chooses the after-update
    // text.
    const Display display = Derive(MakeInput({"", 4, 7, 3, true, true, 0, true, {}, {}}), lookup);
    EXPECT_EQ(U8(display.keys[LabelUpdateProcessInformation]), "LABEL_UPDATE_IN_PROGRESS");
}

// Uses the input of the first Vornick row, where the scan button is expected to be shown, so the
// background scan is the only thing that can hide it.
TEST(StatusRules, BackgroundScanHidesTheScanButton)
{
    const ProgramTexts texts(ProgramTexts::Vornick);
    Input in = MakeInput({"", 0, 1, 3, true, true, 0, false, {}, {}});
    in.backgroundScan = true;
    // value() throws when there is no decision, so this demands an explicit "hidden" and not
    // merely a button left alone.
    EXPECT_FALSE(Derive(in, texts.Lookup()).visible[ButtonScanForDevice].value());
}

// When the rules choose no text for a label, its key stays null but its text is filled from
// currentTexts. A caller can then set every label's text without wiping what is on screen.
TEST(StatusRules, TextsTheRulesLeaveAloneAreSetAgain)
{
    const ProgramTexts texts(ProgramTexts::Vornick);
    // After a failed update (state 2) these three device states choose neither a device text nor a
    // process text.
    for (const int32_t d : {4, 6, 8}) {
        Input in = MakeInput({"", 2, d, 3, true, true, 0, false, {}, {}});
        in.currentTexts[LabelDeviceInformation] = u"earlier device text";
        in.currentTexts[LabelUpdateProcessInformation] = u"earlier process text";
        const Display display = Derive(in, texts.Lookup());
        // The null key shows that the text below was carried over and not chosen in this call.
        EXPECT_EQ(display.keys[LabelDeviceInformation], nullptr) << d;
        EXPECT_EQ(U8(display.texts[LabelDeviceInformation]), "earlier device text") << d;
        EXPECT_EQ(U8(display.texts[LabelUpdateProcessInformation]), "earlier process text") << d;
    }
}

// A shown text that holds a stale "RESTART" (left from before) still brings
// the button: the rule reads what is on screen, not only what was chosen now.
TEST(StatusRules, ALeftAloneTextAskingForRestartShowsTheButton)
{
    const ProgramTexts texts(ProgramTexts::Vornick);
    Input in = MakeInput({"", 0, 8, 1, false, false, 0, false, {}, {}});
    // Borrows the process label's sentence that mentions "RESTART" and places it in the device
    // label, where this situation chooses no new text.
    in.currentTexts[LabelDeviceInformation] = texts.Text(LabelUpdateProcessInformation, u"LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL");
    const Display display = Derive(in, texts.Lookup());
    // The rule counts only texts that are shown. If this label were hidden, the check on the
    // button would prove nothing about it, so the test stops here.
    ASSERT_TRUE(display.visible[LabelDeviceInformation].value());
    EXPECT_TRUE(display.visible[ButtonReinitialize].value());
}

// One file situation and the filled text expected for the file version label.
struct VersionRow
{
    const char* name;
    int32_t u, f;
    // Given separately from f, because the test overwrites the values MakeInput derives from the
    // file state.
    bool readable;
    const char* expected;
};

// The file version label is shown during every update; its text is always a
// filled format, with "N/A" when the file's version cannot be read.
TEST(StatusRules, VersionLabelsAreAlwaysFilled)
{
    const ProgramTexts texts(ProgramTexts::Vornick);
    const VersionRow rows[] = {
        {"known file, idle", 0, 3, true, "Updater firmware version: 1.2.0"},
        {"known file, running", 1, 3, true, "Updater firmware version: 1.2.0"},
        {"file gone while running", 1, 1, false, "Updater firmware version: N/A"},
        {"version unknown after the update", 4, 2, false, "Updater firmware version: N/A"},
    };
    for (const VersionRow& row : rows) {
        SCOPED_TRACE(row.name);
        Input in = MakeInput({"", row.u, 8, row.f, true, true, 0, true, {}, {}});
        in.fileVersionReadable = row.readable;
        // An unreadable version is passed as an empty string, not as the "N/A" MakeInput would
        // give. The expected "N/A" must therefore come from the rules.
        in.fileVersion = row.readable ? u"1.2.0" : u"";
        const Display display = Derive(in, texts.Lookup());
        EXPECT_EQ(U8(display.texts[LabelFileFirmwareVersion]), row.expected);
        // The idle row checks only the text; the label must be visible in the states during and
        // after an update.
        if (row.u != 0) {
            EXPECT_TRUE(display.visible[LabelFileFirmwareVersion].value());
        }
    }
    // The device version label follows a different rule: with an unreadable version its text is
    // still filled, but the label is hidden.
    Input in = MakeInput({"", 0, 5, 3, true, true, 0, false, {}, {}});
    EXPECT_EQ(U8(Derive(in, texts.Lookup()).texts[LabelDeviceFirmwareVersion]),
              "Device's current firmware version: 1.1.5.4");
    in.deviceVersionReadable = false;
    in.deviceVersion = u"N/A";
    const Display unreadable = Derive(in, texts.Lookup());
    EXPECT_EQ(U8(unreadable.texts[LabelDeviceFirmwareVersion]), "Device's current firmware version: N/A");
    EXPECT_FALSE(unreadable.visible[LabelDeviceFirmwareVersion].value());
}

TEST(StatusRules, AnEmptyDeviceVersionHidesItsLabel)
{
    const ProgramTexts texts(ProgramTexts::Vornick);
    Input in = MakeInput({"", 0, 5, 3, true, true, 0, false, {}, {}});
    // The version still counts as readable, so the empty text alone must hide a label that the
    // ready row shows.
    in.deviceVersion = u"";
    EXPECT_FALSE(Derive(in, texts.Lookup()).visible[LabelDeviceFirmwareVersion].value());
}

// The format is not run through printf. Only the first "%s" is replaced: in "%d%% %n then %s" the
// earlier percent signs stay and the result ends in "2.0".
TEST(FillVersion, ReplacesTheFirstPlaceholderLiterally)
{
    struct Case
    {
        // Format and version are plain texts. A version of "%s%n%d" must come out unchanged, so
        // inserted text is not searched for placeholders again.
        const char16_t* format;
        const char16_t* version;
        const char* expected;
    };
    const Case cases[] = {
        {u"Version: %s", u"1.0.3", "Version: 1.0.3"},
        {u"%s and %s", u"1", "1 and %s"},
        {u"%d%% %n then %s", u"2.0", "%d%% %n then 2.0"},
        {u"no placeholder", u"2.0", "no placeholder"},
        {u"Version: %s", u"%s%n%d", "Version: %s%n%d"},
        {u"%", u"1", "%"},
        {u"ends in %", u"1", "ends in %"},
        {u"", u"1", ""},
    };
    // The format is added to the message, since the cases have no names. An empty format and a
    // lone "%" at the end must come back as they are.
    for (const Case& c : cases)
        EXPECT_EQ(U8(FillVersion(c.format, c.version)), c.expected) << U8(QL::WString(c.format));
}

} // namespace
