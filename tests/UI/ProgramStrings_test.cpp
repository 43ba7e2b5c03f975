// The programs' string tables as shipped: the texts the window relies on,
// spelled exactly, in both programs.
#include "TextHelpers.h"
#include "UiTestSupport.h"

#include <ql/StringTable.h>

#include <gtest/gtest.h>

namespace {

using qltest::U8;
using StatusDisplay::Child;

// Reads a text from the table that belongs to the whole application, not to one control. A missing
// table or key fails the calling test with the key's name in the message, and the call then
// returns an empty text instead of stopping the test.
std::string AppText(const ProgramTexts& texts, const char16_t* key)
{
    const QL::ConstRCPtr<QL::LStringTable> table = texts.Factory()->GetApplicationStringTable();
    QL::WString text;
    EXPECT_TRUE(table && table->GetString(QL::WString(key), text)) << U8(QL::WString(key));
    return U8(text);
}

// Runs the checks on wording that both programs share; wording of their own is tested further
// down, outside this fixture.
class ProgramStrings : public ::testing::TestWithParam<ProgramTexts::Program>
{
};

// The file dialog's filter ends with its last pattern (no stray quote after
// it) and its default extension is a bare extension, as the chooser wants.
TEST_P(ProgramStrings, ApplicationTexts)
{
    const ProgramTexts texts(GetParam());
    EXPECT_EQ(AppText(texts, u"SELECT_FIRMWARE_FILE_DIALOG_TITLE"), "Select Firmware File");
    // The filter is a list of label and pattern pairs, all separated by bars: two pairs here, so
    // four fields. The pattern inside the brackets is part of the label.
    EXPECT_EQ(AppText(texts, u"SELECT_FIRMWARE_FILE_DIALOG_FILE_FILTER"), "Firmware Files (*.bin)|*.bin|All files (*.*)|*.*");
    EXPECT_EQ(AppText(texts, u"SELECT_FIRMWARE_FILE_DEFAULT_FILE_EXTENSION"), "bin");
    EXPECT_EQ(AppText(texts, u"WAITING_FOR_DEVICE_TO_ENTER_UPDATE_MODE_CURSOR_TITLE"), "Putting Device in Update Mode...");
}

TEST_P(ProgramStrings, ButtonsAndVersionFormats)
{
    const ProgramTexts texts(GetParam());
    EXPECT_EQ(U8(texts.Text(StatusDisplay::ButtonExit, u"LABEL")), "EXIT");
    EXPECT_EQ(U8(texts.Text(StatusDisplay::ButtonUpdateFirmware, u"LABEL")), "UPDATE FIRMWARE");
    EXPECT_EQ(U8(texts.Text(StatusDisplay::ButtonScanForDevice, u"LABEL")), "SCAN FOR DEVICE");
    EXPECT_EQ(U8(texts.Text(StatusDisplay::ButtonReinitialize, u"LABEL")), "RESTART");
    // The %s marks the place of the version and has to survive any rewording, here and in the next
    // text.
    EXPECT_EQ(U8(texts.Text(StatusDisplay::LabelDeviceFirmwareVersion, u"LABEL")), "Device's current firmware version: %s");
    EXPECT_EQ(U8(texts.Text(StatusDisplay::LabelFileFirmwareVersion, u"LABEL")), "Updater firmware version: %s");
    // Two spaces, not an empty text; the next one has three. The comparison is exact, so trimming
    // the tables would fail both.
    EXPECT_EQ(U8(texts.Text(StatusDisplay::LabelDeviceInformation, u"LABEL")), "  ");
    // The key is spelled this way in the table as well. Correcting it here alone would make the
    // lookup miss.
    EXPECT_EQ(U8(texts.Text(StatusDisplay::LabelFirmwareFileInformation, u"LABEL_FIRMARE_FILE_FOUND_VERSION_KNOWN")), "   ");
    // The menu's texts are in a table of their own, found by the main control's class and the
    // child's name joined with a bar.
    const QL::ConstRCPtr<QL::LStringTable> menu =
        texts.Factory()->FindStringTable(QL::WString(u"FirmwareUpdater.MainControl|mainMenu"));
    ASSERT_TRUE(menu);
    QL::WString text;
    EXPECT_TRUE(menu->GetString(QL::WString(u"CONTEXT_MENU0.00.NID_MENU_FILE_ITEM_1"), text));
    // The same wording as the title of the dialog in ApplicationTexts.
    EXPECT_EQ(U8(text), "Select Firmware File");
}

// Two test bodies times two programs give four test cases.
INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramStrings, ::testing::Values(ProgramTexts::Vornick, ProgramTexts::Zellary));

// A plain test, because these texts name Vornick's device and its manual steps and would not hold
// for Zellary.
TEST(ProgramStringsVornick, OwnWording)
{
    const ProgramTexts texts(ProgramTexts::Vornick);
    EXPECT_EQ(U8(texts.Text(StatusDisplay::LabelDeviceInformation, u"LABEL_NO_DEVICE_FOUND")),
              "T4500 device not found.\nPlug in the T4500 and click the \"SCAN FOR DEVICE\" button.");
    // The three spaces before "Press" belong to the shipped text.
    EXPECT_EQ(U8(texts.Text(StatusDisplay::LabelDeviceCannotUpdateError, u"LABEL_DEVICE_CANNOT_BE_UPDATED_NO_REASON")),
              "The device can not be updated because of an unknown error.   Press the \"RESTART\" button to attempt "
              "restart the update process.");
    // Kept in a variable because it is checked three ways: its beginning, one phrase inside it,
    // and its equality with a second key.
    const std::string steps = U8(texts.Text(StatusDisplay::LabelUpdateProcessInformation, u"LABEL"));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(steps.rfind("1. Power OFF the T4500.\n2. Connect", 0), 0u);
    // The quotes around NEXT are curly ones, unlike the straight quotes in the texts above.
    EXPECT_NE(steps.find("click \u201cNEXT\u201d in this application to send the update."), std::string::npos);
    // Both keys must hold the same steps, so the instructions do not change while the device goes
    // into update mode. Edit the two entries together.
    EXPECT_EQ(steps, U8(texts.Text(StatusDisplay::LabelUpdateProcessInformation, u"LABEL_UPDATE_TRANSITIONING_TO_UPDATE_MODE")));
    EXPECT_EQ(U8(texts.Text(StatusDisplay::ButtonManualDeviceReadyForUpdate, u"LABEL")), "NEXT");
    EXPECT_EQ(U8(texts.Text(StatusDisplay::ButtonManualDeviceHasUpdatedRescan, u"LABEL")), "NEXT");
    // Not in the table: the window shows nothing for it.
    QL::WString none;
    // Asks through Lookup, whose return value tells whether the key exists, since absence is the
    // expected result here.
    EXPECT_FALSE(texts.Lookup()(StatusDisplay::LabelDeviceInformation, u"LABEL_NO_DEVICE_DEFINED", none));
}

// Zellary's counterpart: its own device name and line breaks, and a text for an update that was
// sent without success.
TEST(ProgramStringsZellary, OwnWording)
{
    const ProgramTexts texts(ProgramTexts::Zellary);
    EXPECT_EQ(U8(texts.Text(StatusDisplay::LabelDeviceInformation, u"LABEL_NO_DEVICE_FOUND")),
              "No T4500 Crest device was found.\n\nTurn on and connect your T4500 Crest and click the \"SCAN FOR DEVICE\" "
              "button.");
    EXPECT_EQ(U8(texts.Text(StatusDisplay::LabelUpdateProcessInformation, u"LABEL")), "");
    EXPECT_EQ(U8(texts.Text(StatusDisplay::LabelUpdateProcessInformation, u"LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL")),
              "The update does not appear to have been successful. Click the \"RESTART\" button to try again.");
    // Zellary's skin has no manual buttons, so its table has no texts for them.
    QL::WString none;
    // The same key gives "NEXT" in Vornick's table.
    EXPECT_FALSE(texts.Lookup()(StatusDisplay::ButtonManualDeviceReadyForUpdate, u"LABEL", none));
}

} // namespace
