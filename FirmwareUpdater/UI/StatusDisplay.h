#pragma once
// What the updater's window shows, derived afresh from the engine's states:
// the text of its six status labels and which of its children are shown.
// The window keeps no display state of its own; it reads the states, asks
// this derivation and applies the answer to its children. Pure: no control,
// engine or string table is touched, so every rule is testable as a table.
#include <ql/StringT.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace StatusDisplay {

// The main control's children the display speaks of, in the skin's names.
enum Child : int32_t {
    LabelDeviceInformation,
    LabelFirmwareFileInformation,
    LabelUpdateProcessInformation,
    LabelDeviceFirmwareVersion,
    LabelFileFirmwareVersion,
    LabelDeviceCannotUpdateError,
    ProgressBar,
    ButtonUpdateFirmware,
    ButtonExit,
    ButtonReinitialize,
    ButtonScanForDevice,
    ButtonManualDeviceReadyForUpdate,
    ButtonManualDeviceHasUpdatedRescan,
    ButtonSelectFirmwareFile,
    ChildCount
};
// The first six children are the labels whose texts are derived.
inline constexpr int32_t kLabelCount = LabelDeviceCannotUpdateError + 1;

// The child's name in the skin ("labelDeviceInformation", ...).
const char16_t* ChildName(Child child);

// What one refresh reads (engine states as the engine numbers them).
struct Input
{
    int32_t updateState = 0;    // U
    int32_t deviceState = 0;    // D
    int32_t fileState = 0;      // F
    bool updateWanted = false;  // W: the always-update flag, or else the engine's "update needed"
    bool updateNeeded = false;  // the engine's own "update needed", without the always-update flag
    int32_t failureReason = 0;  // R: 0 unless D is 4
    bool updateStarted = false;  // S: this window started the update now being followed
    bool backgroundScan = false;  // the skin has no scan button
    // The versions as the engine gives them; on failure the engine's
    // stand-in text ("N/A").
    bool deviceVersionReadable = false;
    QL::WString deviceVersion;
    bool fileVersionReadable = false;
    QL::WString fileVersion;
    // The labels' present texts, for the rules that leave a text as it is.
    std::array<QL::WString, kLabelCount> currentTexts;
};

// A label's text for a key from the label's own string table: true and the
// text when the table has the key.
using TextLookup = std::function<bool(Child label, const char16_t* key, QL::WString& text)>;

struct Display
{
    // The string-table key each label's text came from; null when the text
    // is left as it is or is a filled version format.
    std::array<const char16_t*, kLabelCount> keys{};
    // Each label's text (a text left as it is is set again).
    std::array<QL::WString, kLabelCount> texts;
    // Each child's visibility; empty: left as it is.
    std::array<std::optional<bool>, ChildCount> visible;
};

Display Derive(const Input& input, const TextLookup& lookup);

// A version label's text: the first "%s" of the format replaced by the
// version, literally; any other '%' stays as written (the format comes from
// a file and is never handed to a formatting function). A format without
// "%s" is returned as it is.
QL::WString FillVersion(const QL::WString& format, const QL::WString& version);

} // namespace StatusDisplay
