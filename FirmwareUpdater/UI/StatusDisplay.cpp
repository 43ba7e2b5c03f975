#include "UI/StatusDisplay.h"

namespace StatusDisplay {

namespace {

constexpr const char16_t* kChildNames[ChildCount] = {
    u"labelDeviceInformation",
    u"labelFirmwareFileInformation",
    u"labelUpdateProcessInformation",
    u"labelDeviceFirmwareVersion",
    u"labelFileFirmwareVersion",
    u"labelDeviceCannotUpdateError",
    u"progressBar",
    u"buttonUpdateFirmware",
    u"buttonExit",
    u"buttonReinitialize",
    u"buttonScanForDevice",
    u"buttonManualDeviceReadyForUpdateButton",
    u"buttonManualDeviceHasUpdatedRescanButton",
    u"buttonSelectFirmwareFile",
};

// What a version label shows when the engine cannot read the version and
// gave no text of its own: the text the engine and the log use.
constexpr char16_t kUnknownVersion[] = u"N/A";

const char16_t* DeviceKey(int32_t d)
{
    switch (d) {
    case 0: return u"LABEL_NO_DEVICE_DEFINED";
    case 1: return u"LABEL_NO_DEVICE_FOUND";
    case 2: return u"LABEL_SCANNING_FOR_DEVICE";
    case 3: return u"LABEL_DEVICES_AVAILABLE_NONE_SELECTED";
    case 5: return u"LABEL_DEVICE_NOT_IN_UPDATE_MODE";
    case 7: return u"LABEL_DEVICE_IN_UPDATE_MODE";
    default: return nullptr;  // 4, 6, 8: the text stays
    }
}

const char16_t* FileKey(int32_t f)
{
    switch (f) {
    case 0: return u"LABEL_NO_FILE_DEFINED";
    case 1:
    case 2: return u"LABEL_FIRMARE_FILE_INVALID";
    case 3: return u"LABEL_FIRMARE_FILE_FOUND_VERSION_KNOWN";
    default: return nullptr;
    }
}

const char16_t* ProcessKey(const Input& in, bool hasTransitioningAfterUpdate)
{
    switch (in.updateState) {
    case 0:
        return in.deviceState == 6 ? u"LABEL_UPDATE_TRANSITIONING_TO_UPDATE_MODE" : u"LABEL_READY_FOR_UPDATE";
    case 1: return u"LABEL_UPDATE_IN_PROGRESS";
    case 3: return u"LABEL_UPDATE_ABORTED";
    case 4:
        if (in.deviceState == 5)
            return in.updateNeeded ? u"LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL" : u"LABEL_UPDATE_SUCCEEDED";
        if (!in.updateStarted)
            return u"LABEL_UPDATE_SUCESS_UNKNOWN";
        return hasTransitioningAfterUpdate ? u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE" : u"LABEL_UPDATE_IN_PROGRESS";
    default: return nullptr;  // 2: the text stays
    }
}

const char16_t* FailureKey(const Input& in)
{
    if (!in.updateWanted)
        return in.failureReason == 1 ? u"LABEL_DRIVER_IS_TOO_OLD" : u"LABEL_UPDATE_NOT_NEEDED";
    switch (in.failureReason) {
    case 1: return u"LABEL_DRIVER_IS_TOO_OLD";
    case 2: return u"LABEL_CANNOT_UPDATE_SYSTEM_FAILURE";
    case 3: return u"LABEL_CANNOT_UPDATE_FILE_ACCESS_FAILURE";
    case 4: return u"LABEL_DEVICE_DEVICE_ACCESS_FAILURE";
    default: return u"LABEL_DEVICE_CANNOT_BE_UPDATED_NO_REASON";
    }
}

void IdleVisibility(const Input& in, Display& out)
{
    const int32_t d = in.deviceState;
    const bool fileKnown = in.fileState == 3;
    const bool w = in.updateWanted;
    const bool updateButton = fileKnown && w && (d == 5 || d == 7);
    out.visible[LabelDeviceInformation] = (d <= 3 && fileKnown) || (d == 5 && fileKnown && w) ||
                                          (d >= 6 && d <= 8 && (!fileKnown || w));
    // Whatever the device does, a file that cannot be used is said: without
    // it a mixer waiting in update mode would leave only the title and EXIT.
    out.visible[LabelFirmwareFileInformation] = !fileKnown;
    out.visible[LabelUpdateProcessInformation] = updateButton || d == 6;
    out.visible[LabelFileFirmwareVersion] = fileKnown;
    out.visible[LabelDeviceCannotUpdateError] = d == 4 || (d >= 5 && fileKnown && !w);
    out.visible[ProgressBar] = false;
    out.visible[ButtonUpdateFirmware] = updateButton;
    out.visible[ButtonReinitialize] = d == 4;
    out.visible[ButtonScanForDevice] = fileKnown && (d == 1 || d == 3) && !in.backgroundScan;
    out.visible[ButtonManualDeviceReadyForUpdate] = d == 6;
    out.visible[ButtonManualDeviceHasUpdatedRescan] = false;
    // "EXIT" stays as it is while idle.
}

void UpdateVisibility(const Input& in, Display& out)
{
    const int32_t u = in.updateState;
    const int32_t d = in.deviceState;
    out.visible[LabelDeviceInformation] = false;
    out.visible[LabelFirmwareFileInformation] = u == 2 || in.fileState != 3;
    out.visible[LabelUpdateProcessInformation] = u != 2;
    out.visible[LabelFileFirmwareVersion] = true;
    out.visible[LabelDeviceCannotUpdateError] = u == 2;
    out.visible[ProgressBar] = u == 1;
    out.visible[ButtonUpdateFirmware] = false;
    out.visible[ButtonExit] = u != 1;
    if (u == 4)
        out.visible[ButtonReinitialize] = !in.updateStarted && (d != 5 || in.updateNeeded);
    else
        out.visible[ButtonReinitialize] = u == 2 || u == 3;
    out.visible[ButtonScanForDevice] = false;
    out.visible[ButtonManualDeviceReadyForUpdate] = false;
    out.visible[ButtonManualDeviceHasUpdatedRescan] = u == 4 && d != 5;
}

} // namespace

const char16_t* ChildName(Child child)
{
    return child >= 0 && child < ChildCount ? kChildNames[child] : u"";
}

QL::WString FillVersion(const QL::WString& format, const QL::WString& version)
{
    const int32_t at = format.Find(QL::WString(u"%s"));
    if (at < 0)
        return format;
    return format.Left(at) + version + format.Mid(at + 2);
}

Display Derive(const Input& in, const TextLookup& lookup)
{
    Display out;
    const auto text = [&](Child label, const char16_t* key) {
        QL::WString value;  // a key the table lacks gives an empty text
        if (key != nullptr && lookup)
            lookup(label, key, value);
        return value;
    };
    const auto setKey = [&](Child label, const char16_t* key) {
        out.keys[label] = key;
        out.texts[label] = key != nullptr ? text(label, key) : in.currentTexts[label];
    };

    setKey(LabelDeviceInformation, DeviceKey(in.deviceState));
    setKey(LabelFirmwareFileInformation, FileKey(in.fileState));
    QL::WString unused;
    const bool hasAfterUpdate =
        lookup && lookup(LabelUpdateProcessInformation, u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE", unused);
    setKey(LabelUpdateProcessInformation, ProcessKey(in, hasAfterUpdate));

    // A version label never shows its format unfilled: a version that cannot
    // be read shows the engine's text for that ("N/A").
    const auto version = [](bool readable, const QL::WString& given) {
        return readable || !given.IsEmpty() ? given : QL::WString(kUnknownVersion);
    };
    out.texts[LabelDeviceFirmwareVersion] = FillVersion(text(LabelDeviceFirmwareVersion, u"LABEL"),
                                                        version(in.deviceVersionReadable, in.deviceVersion));
    out.texts[LabelFileFirmwareVersion] =
        FillVersion(text(LabelFileFirmwareVersion, u"LABEL"), version(in.fileVersionReadable, in.fileVersion));

    setKey(LabelDeviceCannotUpdateError, FailureKey(in));

    if (in.updateState == 0)
        IdleVisibility(in, out);
    else
        UpdateVisibility(in, out);
    // The device version label follows its idle rule whatever the update does.
    out.visible[LabelDeviceFirmwareVersion] =
        in.deviceVersionReadable && !in.deviceVersion.IsEmpty() && in.deviceState == 5 && in.fileState == 3;
    out.visible[ButtonSelectFirmwareFile] = in.fileState != 3;

    // A shown text that asks the user to press "RESTART" always has that
    // button beside it, so the window never leaves the user at a dead end.
    const QL::WString restart = text(ButtonReinitialize, u"LABEL");
    if (!restart.IsEmpty())
        for (int32_t label = 0; label < kLabelCount; ++label)
            if (out.visible[label].value_or(false) && out.texts[label].Find(restart) >= 0)
                out.visible[ButtonReinitialize] = true;
    return out;
}

} // namespace StatusDisplay
