#include "Engine/USB_DFU/UpdateEngine.h"

#include "Engine/USB_DFU/PlatformSpecificMemberData.h"
#include "Engine/USB_DFU/RegistryKey.h"

#include <ql/DebugOutput.h>

#include <platform/audiodriver/AudioDriverApi.h>
#include <platform/clock/Clock.h>
#include <platform/usb/UsbApi.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <string>

using QL::RCPtr;
using QL::WString;
using Data = LUpdateEngine::PlatformSpecificMemberData;

namespace {

constexpr int32_t kLocalMachine = 2;
constexpr QLRESULT kDriverTooOld = 10;

// Entering update mode.
constexpr int kModeRequestAttempts = 50;
constexpr uint32_t kAfterRequestMs = 250;
constexpr uint32_t kAbsentPollMs = 500;
constexpr int kAbsentPolls = 20;

// The DFU states the download starts from.
constexpr uint8_t kDfuIdle = 2;
constexpr uint8_t kDfuError = 10;

// The driver's property that restarts the device into update mode: its set
// {55A8C0F3-67A0-4AF8-9C0D-EC86AE3F6789}, id 11, flags 2 (set).
constexpr uint8_t kUpdateModeProperty[24] = {0xF3, 0xC0, 0xA8, 0x55, 0xA0, 0x67, 0xF8, 0x4A, 0x9C, 0x0D, 0xEC, 0x86,
                                             0xAE, 0x3F, 0x67, 0x89, 0x0B, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};

bool NotWow64()
{
    return false;
}

std::atomic<LUpdateEngine::Wow64Probe> g_wow64Probe{&NotWow64};

// The leading digits of a version part, saturating; 0 when there are none.
uint32_t PartValue(const WString& part)
{
    uint64_t value = 0;
    for (int32_t i = 0; i < part.GetLength(); ++i) {
        const char16_t c = part.GetAt(i);
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + static_cast<uint64_t>(c - u'0');
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

QL::LockedDebugStream<std::ostream> Log()
{
    return QL::LDebugOutput::Get().Narrow();
}

// The parts of a line, written one after the other.
template <class... Parts>
std::string Line(const Parts&... parts)
{
    std::ostringstream text;
    (text << ... << parts);
    return text.str();
}

} // namespace

// ----- creation and the driver check -----

RCPtr<LUpdateEngine> LUpdateEngine::Create()
{
    return RCPtr<LUpdateEngine>(new LUpdateEngine());
}

LUpdateEngine::LUpdateEngine() : m_platformData(new PlatformSpecificMemberData())
{
    // The simulated mixer, when asked for, is chosen before anything asks
    // the registry or the driver.
    platform::usb::SelectBackendsFromEnvironment();
}

LUpdateEngine::~LUpdateEngine()
{
    delete m_platformData;
}

void LUpdateEngine::SetWow64Probe(Wow64Probe probe)
{
    g_wow64Probe.store(probe != nullptr ? probe : &NotWow64);
}

bool LUpdateEngine::IsDriverVersionText(const WString& version)
{
    static const uint32_t required[] = {1, 0, 3};
    const QL::StringArrayT<char16_t, char> parts = version.Split(u".");
    const uint32_t count = parts.GetCount() > 3 ? parts.GetCount() : 3;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t have = i < parts.GetCount() ? PartValue(parts.GetAt(i)) : 0;
        const uint32_t need = i < 3 ? required[i] : 0;
        if (have != need)
            return have > need;
    }
    return true;
}

bool LUpdateEngine::IsDriverVersionSufficient()
{
    QL::VariantEx productCode;
    const RCPtr<QL::LRegistryKey> driverKey = QL::LRegistryKey::Create(kLocalMachine, WString(kDriverKeyPath), false);
    if (QL::Failed(driverKey->GetValue(WString(u"ProductCode"), productCode)) ||
        productCode.GetType() == QL::Variant::TypeEmpty) {
        Log() << "LUpdateEngine: the mixer's audio driver is not installed" << std::endl;
        return false;
    }
    const bool wow64 = g_wow64Probe.load()();
    const RCPtr<QL::LRegistryKey> uninstallKey = QL::LRegistryKey::Create(
        kLocalMachine, WString(kUninstallKeyPath) + WString(u"\\") + productCode.ToString(), wow64);
    QL::VariantEx displayVersion;
    if (QL::Failed(uninstallKey->GetValue(WString(u"DisplayVersion"), displayVersion)) ||
        displayVersion.GetType() == QL::Variant::TypeEmpty) {
        Log() << "LUpdateEngine: the audio driver's version is not recorded" << std::endl;
        return false;
    }
    const bool sufficient = IsDriverVersionText(displayVersion.ToString());
    Log() << "LUpdateEngine: audio driver version " << QL::ToUTF8String(displayVersion.ToString())
          << (sufficient ? "" : " is too old (1.0.3 or later needed)") << std::endl;
    return sufficient;
}

QLRESULT LUpdateEngine::Initialize(const WString& commandLine)
{
    LUpdateEngineInterface::Initialize(commandLine);
    {
        QL::MutexLock lock(m_lock);
        m_platformData->requestFlag = false;
        m_platformData->requestValue = Data::kDefaultRequestValue;
    }
    if (!IsDriverVersionSufficient()) {
        SetDeviceState(CannotBeUpdated);
        return kDriverTooOld;
    }
    return S_OK;
}

// ----- found devices -----

QLRESULT LUpdateEngine::EnumerateDevices()
{
    {
        QL::MutexLock lock(m_lock);
        m_foundDevices.RemoveAll();
        m_platformData->currentDevice = -1;
    }
    Data::DeviceSet set;
    if (!Data::OpenDeviceSet(set))
        return E_FAIL;
    const QL::Array<DeviceDefinition>& definitions = GetDeviceDefinitions();
    for (uint32_t i = 0; i < definitions.GetCount(); ++i) {
        DeviceDefinitionEx record(definitions.GetAt(i));
        if (QL::Succeeded(m_platformData->FindDevice(record, &set))) {
            Log() << "LUpdateEngine: found the device at port " << QL::ToUTF8String(record.location)
                  << (record.inUpdateMode ? " in update mode" : ", firmware version ")
                  << (record.inUpdateMode ? "" : QL::ToUTF8String(record.version.text)) << std::endl;
            m_foundDevices.Add(record);
        }
    }
    return S_OK;
}

QLRESULT LUpdateEngine::GetFoundDevices(QL::IArray<DeviceDefinition>& out)
{
    m_foundDevices.GetDefinitions(out);
    return S_OK;
}

uint32_t LUpdateEngine::GetFoundDeviceCount()
{
    return m_foundDevices.GetCount();
}

bool LUpdateEngine::GetFoundDevice(int32_t index, DeviceDefinitionEx& record) const
{
    return m_foundDevices.Get(index, record);
}

bool LUpdateEngine::IsDeviceInUpdateMode(int32_t index)
{
    return m_foundDevices.IsInUpdateMode(index);
}

QLRESULT LUpdateEngine::GetDeviceErrorReason(int32_t index, FailureReason& reason)
{
    if (m_foundDevices.GetReason(index, reason))
        return S_OK;
    // No device to ask: in state 4 that is the driver check's verdict.
    if (GetDeviceState() == CannotBeUpdated) {
        reason = DriverTooOld;
        return S_OK;
    }
    return E_FAIL;
}

QLRESULT LUpdateEngine::GetDeviceFirmwareVersion(int32_t index, FirmwareVersion& version)
{
    return m_foundDevices.GetVersion(index, version) ? S_OK : E_FAIL;
}

QLRESULT LUpdateEngine::RefreshSelectedDeviceState()
{
    const int32_t index = GetSelectedDeviceIndex();
    DeviceDefinitionEx record;
    if (GetDeviceState() <= DevicesAvailableNoneSelected || !GetFoundDevice(index, record))
        return E_FAIL;
    if (QL::Failed(m_platformData->FindDevice(record, nullptr))) {
        record.failureReason = DeviceAccessFailure;
        m_foundDevices.Store(index, record);
        SetDeviceState(CannotBeUpdated);
        return S_OK;
    }
    m_foundDevices.Store(index, record);
    SetDeviceState(record.inUpdateMode ? InUpdateMode : NotInUpdateMode);
    return S_OK;
}

// ----- entering update mode -----

QLRESULT LUpdateEngine::RequestUpdateMode(const DeviceDefinitionEx& device)
{
    if (device.inUpdateMode)
        return S_FALSE;
    Data::SuppressAutomaticFirmwareUpdates(true);
    uint8_t payload[4];
    {
        QL::MutexLock lock(m_lock);
        const auto value = static_cast<uint16_t>(m_platformData->requestValue);
        payload[0] = m_platformData->requestFlag ? 1 : 0;
        payload[1] = 0;
        payload[2] = static_cast<uint8_t>(value);
        payload[3] = static_cast<uint8_t>(value >> 8);
    }
    const std::unique_ptr<platform::audiodriver::DriverHandle> handle =
        platform::audiodriver::CurrentAudioDriver()->Open(QL::ToUTF8String(device.audioInterfacePath));
    if (!handle)
        return E_FAIL;
    return handle->SetProperty(kUpdateModeProperty, sizeof kUpdateModeProperty, payload, sizeof payload) ? S_OK
                                                                                                          : E_FAIL;
}

QLRESULT LUpdateEngine::EnterUpdateMode()
{
    const DeviceState state = GetDeviceState();
    if (state == InUpdateMode)
        return S_FALSE;
    if (state != NotInUpdateMode)
        return E_FAIL;
    const int32_t index = GetSelectedDeviceIndex();
    DeviceDefinitionEx device;
    if (!GetFoundDevice(index, device))
        return E_FAIL;
    // An image the download could not take is found before the mixer is
    // asked to change: it stays as it is, in its runtime identity.
    WString path;
    GetFirmwareFilePath(path);
    RCPtr<LFirmwareImage> image;
    if (QL::Failed(Data::LoadFirmwareImage(path, image))) {
        LogUnusableImage(path);
        device.failureReason = FileAccessFailure;
        m_foundDevices.Store(index, device);
        SetDeviceState(CannotBeUpdated);
        return E_FAIL;
    }
    SetDeviceState(TransitioningToUpdateMode);
    {
        QL::MutexLock lock(m_lock);
        m_platformData->currentDevice = index;
    }
    Report("LUpdateEngine: asking the driver to restart the device into update mode");

    bool entered = false;
    bool gaveUp = false;
    for (int attempt = 0; attempt < kModeRequestAttempts && !entered && !gaveUp; ++attempt) {
        RequestUpdateMode(device);
        platform::clock::SleepMs(kAfterRequestMs);
        int absentPolls = 0;
        for (;;) {
            if (QL::Succeeded(m_platformData->FindDfuDevice(device))) {
                entered = true;
                break;
            }
            if (QL::Succeeded(m_platformData->FindAudioDeviceInterface(device, device.location)))
                break;  // still in its runtime identity: ask again
            if (absentPolls == kAbsentPolls) {
                gaveUp = true;  // gone with neither identity for too long
                break;
            }
            platform::clock::SleepMs(kAbsentPollMs);
            ++absentPolls;
        }
    }

    if (entered) {
        device.inUpdateMode = true;
        m_foundDevices.Store(index, device);
        Report("LUpdateEngine: the device is in update mode");
        SetDeviceState(InUpdateMode);
        return S_OK;
    }
    // The requests switched the driver's own updates off; nothing will run
    // that would switch them on again.
    Data::SuppressAutomaticFirmwareUpdates(false);
    device.failureReason = DeviceAccessFailure;
    m_foundDevices.Store(index, device);
    Report("LUpdateEngine: the device did not enter update mode");
    SetDeviceState(CannotBeUpdated);
    return E_FAIL;
}

QLRESULT LUpdateEngine::AbortUpdate()
{
    return LUpdateEngineInterface::AbortUpdate();
}

// ----- the download -----

int32_t LUpdateEngine::GetUpdateModeEntryKind()
{
    return 4;
}

LUpdateEngineInterface::FirmwareVersion LUpdateEngine::GetFixedFirmwareVersion() const
{
    return FirmwareVersion(1, 0, 0, 0, u"1.0.0");
}

void LUpdateEngine::LogUnusableImage(const WString& path)
{
    Report(Line("LUpdateEngine: the firmware image ", QL::ToUTF8String(path),
                " cannot be used (unreadable, empty, or more than ", LFirmwareImage::kMaxBlockCount, " blocks of ",
                Data::kBlockSize, " bytes)"));
}

QLRESULT LUpdateEngine::FailUpdate(int32_t index, FailureReason reason)
{
    SetUpdateState(Failed);
    m_foundDevices.SetReason(index, reason);
    SetDeviceState(CannotBeUpdated);
    return E_FAIL;
}

bool LUpdateEngine::DownloadBlocks(LFirmwareImage& image, WinUsbDevice& device)
{
    const uint32_t count = image.GetBlockCount();
    for (uint32_t block = 0; block < count && !IsAbortRequested(); ++block) {
        PostUpdateProgress(0, static_cast<double>(block) / count, true, -1, false);
        uint8_t buffer[Data::kBlockSize] = {};
        uint16_t bytes = 0;
        if (image.GetBlock(static_cast<uint16_t>(block), sizeof buffer, buffer, bytes) != S_OK ||
            bytes > sizeof buffer) {
            Report(Line("LUpdateEngine: block ", block, " cannot be read from the image"));
            return false;
        }
        uint8_t status = 0;
        uint8_t state = 0;
        uint32_t waitMs = 0;
        if (device.DfuDownload(buffer, bytes, static_cast<uint16_t>(block)) != 0 ||
            device.DfuGetStatus(status, waitMs, state) != 0) {
            Report(Line("LUpdateEngine: block ", block, " was not taken (error ", device.GetLastError(), ")"));
            return false;
        }
        if (state == 4) {
            platform::clock::SleepMs(waitMs);
            device.DfuGetStatus(status, waitMs, state);  // a failure shows as a state that is not 5
        }
        // Up to 20 more status requests, 80 ms apart, for dfuDNLOAD-IDLE.
        int polls = 0;
        bool requestFailed = false;
        while (state != 5 && polls < 20 && !requestFailed) {
            platform::clock::SleepMs(80);
            ++polls;
            requestFailed = device.DfuGetStatus(status, waitMs, state) != 0;
        }
        if (state != 5 || requestFailed) {
            Report(Line("LUpdateEngine: the device did not get ready after block ", block, " (state ",
                        static_cast<int>(state), ", status ", static_cast<int>(status), ")"));
            return false;
        }
    }
    return true;
}

bool LUpdateEngine::FinishDownload(WinUsbDevice& device)
{
    uint8_t status = 0;
    uint8_t state = 0;
    uint32_t waitMs = 0;
    if (device.DfuDownload(nullptr, 0, 0) != 0 || device.DfuGetStatus(status, waitMs, state) != 0) {
        Report(Line("LUpdateEngine: the end of the download was not taken (error ", device.GetLastError(), ")"));
        return false;
    }
    // A device that reports an error while it manifests has not taken the
    // image, however well the requests went.
    if (status != 0 || (state != 2 && state != 6 && state != 7 && state != 8)) {
        Report(Line("LUpdateEngine: the device refused the image (status ", static_cast<int>(status), ", state ",
                    static_cast<int>(state), ")"));
        return false;
    }
    return true;
}

QLRESULT LUpdateEngine::PerformUpdate()
{
    if (GetDeviceState() != Updating || GetFirmwareFileState() < FileFoundVersionUnknown)
        return E_FAIL;
    const int32_t index = GetSelectedDeviceIndex();
    DeviceDefinitionEx device;
    if (!GetFoundDevice(index, device))
        return FailUpdate(index, DeviceAccessFailure);
    {
        QL::MutexLock lock(m_lock);
        m_platformData->currentDevice = index;
    }
    SetUpdateState(InProgress);

    // The image and the connection belong to the job thread.
    Data& data = *m_platformData;
    WString path;
    GetFirmwareFilePath(path);
    // Read whole before the first block: exactly these bytes are sent, however
    // the file changes meanwhile.
    if (QL::Failed(data.OpenFirmwareImage(path))) {
        LogUnusableImage(path);
        Data::SuppressAutomaticFirmwareUpdates(false);
        return FailUpdate(index, FileAccessFailure);
    }
    const RCPtr<LFirmwareImage> image = data.firmwareImage;
    WinUsbDevice& usb = data.winUsbDevice;
    usb.Open(device.usbDevicePath);  // a closed connection fails the first request

    uint8_t status = 0;
    uint8_t state = 0;
    uint32_t waitMs = 0;
    bool idle = usb.DfuGetStatus(status, waitMs, state) == 0;
    if (idle && state != kDfuIdle) {
        // Clearing the status is for the error state only; a device left in
        // the middle of a download (an interrupted run) leaves it with an
        // abort.
        const int32_t sent = state == kDfuError ? usb.DfuClearStatus() : usb.DfuAbort();
        idle = sent == 0 && usb.DfuGetStatus(status, waitMs, state) == 0 && state == kDfuIdle;
    }
    if (!idle) {
        Report(Line("LUpdateEngine: the device cannot be made ready for the download (state ", static_cast<int>(state),
                    ", error ", usb.GetLastError(), ")"));
        // The request into update mode switched the driver's updates off.
        Data::SuppressAutomaticFirmwareUpdates(false);
        return FailUpdate(index, DeviceAccessFailure);
    }
    Report(Line("LUpdateEngine: downloading ", image->GetDataLength(), " bytes in ", image->GetBlockCount(), " blocks"));

    Data::SuppressAutomaticFirmwareUpdates(true);
    bool failed = !DownloadBlocks(*image, usb);
    const bool aborted = !failed && IsAbortRequested();
    if (!failed && !aborted) {
        failed = !FinishDownload(usb);
        if (!failed) {
            PostUpdateProgress(0, 1.0, true, -1, false);
            usb.SendResetRequest();  // the device leaves the bus as it restarts
        }
    }
    Data::SuppressAutomaticFirmwareUpdates(false);

    if (failed)
        return FailUpdate(index, DeviceAccessFailure);
    if (aborted) {
        usb.DfuAbort();
        SetUpdateState(Aborted);
        SetDeviceState(InUpdateMode);
        Report("LUpdateEngine: the download was cancelled");
        return E_ABORT;
    }
    Report("LUpdateEngine: the image was downloaded; the device restarts");
    RefreshSelectedDeviceState();
    SetUpdateState(Finished);
    return S_OK;
}
