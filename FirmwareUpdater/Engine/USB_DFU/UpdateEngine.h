#pragma once
// The USB updater's engine. It finds the mixer on USB under either of its
// identities (runtime: an audio device served by the maker's driver; update
// mode: a DFU device with another product id), tells one physical mixer
// across both by its port (the location, which survives re-enumeration),
// reads the firmware version from the release number, asks the driver to
// restart the mixer into update mode and waits for it there.
//
// Threads: everything runs on the calling thread (the UI thread) except
// PerformUpdate and the refresh at its end, which run on the job thread. The
// engine's lock guards the found devices and the private USB state; records
// are copied out under it, and the platform is never called with it held.
#include "Engine/FoundDevices.h"
#include "Engine/UpdateEngineInterface.h"

#include <ql/Array.h>
#include <ql/Mutex.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/StringT.h>

#include <cstdint>

class LFirmwareImage;
class WinUsbDevice;

class LUpdateEngine : public LUpdateEngineInterface
{
public:
    // One found device: the definition that found it and what was found.
    struct DeviceDefinitionEx
    {
        DeviceDefinitionEx() = default;
        explicit DeviceDefinitionEx(const DeviceDefinition& source) : definition(source) {}
        DeviceDefinitionEx(const DeviceDefinitionEx&) = default;
        DeviceDefinitionEx& operator=(const DeviceDefinitionEx&) = default;
        virtual ~DeviceDefinitionEx() = default;

        DeviceDefinition definition;
        FirmwareVersion version;
        bool inUpdateMode = false;
        FailureReason failureReason = NoReason;
        QL::WString location;            // the port; kept across probes
        QL::WString audioInterfacePath;  // the driver's interface (runtime identity)
        QL::WString usbDevicePath;       // the DFU device (update-mode identity)
    };

    class PlatformSpecificMemberData;

    // Whether a "DisplayVersion" text is 1.0.3 or later (parts compared as
    // numbers from the left, a missing part counting as 0).
    static bool IsDriverVersionText(const QL::WString& version);
    static bool IsDriverVersionSufficient();
    // Whether the process runs under WOW64: never on Linux; tests replace
    // the probe to reach the 64-bit view.
    using Wow64Probe = bool (*)();
    static void SetWow64Probe(Wow64Probe probe);

    static QL::RCPtr<LUpdateEngine> Create();

    // LUpdateEngineInterface
    // Returns 10 (device state 4) when the audio driver is missing or too old.
    QLRESULT Initialize(const QL::WString& commandLine) override;
    QLRESULT GetFoundDevices(QL::IArray<DeviceDefinition>& out) override;
    QLRESULT RefreshSelectedDeviceState() override;
    // 1 in device state 7, E_FAIL unless 5; E_FAIL (state 4, reason 3) when
    // the image file cannot be downloaded, the mixer left as it is; else
    // restarts the mixer into update mode and waits for it: 0 (state 7) or
    // E_FAIL (state 4, reason 4).
    QLRESULT EnterUpdateMode() override;
    QLRESULT AbortUpdate() override;
    QLRESULT EnumerateDevices() override;
    uint32_t GetFoundDeviceCount() override;
    bool IsDeviceInUpdateMode(int32_t index) override;
    QLRESULT GetDeviceErrorReason(int32_t index, FailureReason& reason) override;
    QLRESULT GetDeviceFirmwareVersion(int32_t index, FirmwareVersion& version) override;
    // The download, on the job thread: 0 (update state 4), E_FAIL (2) or
    // E_ABORT (3).
    QLRESULT PerformUpdate() override;
    // The device changes identity by itself: the window polls for it.
    int32_t GetUpdateModeEntryKind() override;

    // A copy of a found device; false for an index outside the array.
    bool GetFoundDevice(int32_t index, DeviceDefinitionEx& record) const;
    // The private USB state (for tests: its request settings).
    const PlatformSpecificMemberData& GetPlatformData() const { return *m_platformData; }

protected:
    LUpdateEngine();
    ~LUpdateEngine() override;

    // The version of the image file: 1.0.0.
    FirmwareVersion GetFixedFirmwareVersion() const override;

private:
    // Sends the update-mode request for the current device: 1 when it is in
    // update mode already, 0 when the driver took it, E_FAIL otherwise.
    QLRESULT RequestUpdateMode(const DeviceDefinitionEx& device);
    // The log line of an image the download cannot take.
    void LogUnusableImage(const QL::WString& path);
    // Ends a failed download: update state 2, the reason, device state 4.
    QLRESULT FailUpdate(int32_t index, FailureReason reason);
    // The block loop; false on an error (a failed request, a device that
    // never gets ready).
    bool DownloadBlocks(LFirmwareImage& image, WinUsbDevice& device);
    // The empty download and its status; false when the device reports an
    // error or a state other than those of a manifesting device.
    bool FinishDownload(WinUsbDevice& device);

    mutable QL::Mutex m_lock;
    LFoundDevices<DeviceDefinitionEx> m_foundDevices{m_lock};
    PlatformSpecificMemberData* m_platformData;
};
